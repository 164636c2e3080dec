#!/usr/bin/env python3
"""Out of sight in a moment, on X11: while another program has the focus, Ctrl+Alt+Shift+H
takes qirt off the screen and the task bar, and auto-advance rests; the key again brings it
back where it was, on the same line, and auto-advance goes on. After qirt ends, the key is the
other program's again. Then the line shown only while the pointer is over the bar."""
import os
import subprocess
import tempfile
import time

import harness

KEY = "ctrl+alt+shift+h"
# How long the bar is watched for a tick while hidden: no event tells that none comes, so it
# is watched for ten ticks' time at the speed set.
RESTING = 1.0


def mapped(desktop: harness.Desktop, window: str) -> bool:
    info = subprocess.run(["xwininfo", "-id", window], env=desktop.env, capture_output=True,
                          text=True).stdout
    return "IsViewable" in info


def managed(desktop: harness.Desktop, window: str) -> bool:
    listed = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], env=desktop.env,
                            capture_output=True, text=True).stdout
    return f"{int(window):#x}" in listed


def colours_in(desktop: harness.Desktop, x: int, y: int, w: int, h: int) -> int:
    """How many colours the screen shows in the rectangle: one where no text is painted."""
    shot = os.path.join(desktop.tmp, "hide.png")
    desktop.screenshot(shot)
    out = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "-format", "%k", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return int(out.strip())


class OtherProgram:
    """xev: a window of another program that tells each key it gets."""

    def __init__(self, desktop: harness.Desktop):
        self.desktop = desktop
        self.output = os.path.join(desktop.tmp, "xev.txt")
        with open(self.output, "w") as out:
            # Line by line, so that each key shows as it comes.
            self.process = desktop.start(["stdbuf", "-oL", "xev", "-name", "other program",
                                          "-geometry", "300x200+700+400", "-event", "keyboard"],
                                         stdout=out)
        self.x, self.y, self.w, self.h = harness.wait_for(
            lambda: desktop.visible("^other program$"), "the other program's window")

    def focus(self) -> None:
        """A click in it, as a reader who works there."""
        self.desktop.move(self.x + self.w // 2, self.y + self.h // 2)
        self.desktop.xdotool("click", "1")
        harness.wait_for(lambda: self.desktop.xdotool("getwindowfocus", "-f").strip() in self.windows(),
                         lambda: f"the other program ({self.windows()}) to have the focus, not "
                                 f"{self.desktop.xdotool('getwindowfocus', '-f', check=False)}")

    def got_the_key(self) -> bool:
        with open(self.output, encoding="utf-8", errors="replace") as f:
            return "keysym 0x68, h" in f.read()

    def windows(self):
        return self.desktop.xdotool("search", "--name", "^other program$", check=False).split()

    def close(self) -> None:
        self.process.kill()
        self.process.wait()


def shown(desktop: harness.Desktop, qirt: harness.Qirt) -> bool:
    return mapped(desktop, qirt.window) and managed(desktop, qirt.window)


def hidden(desktop: harness.Desktop, qirt: harness.Qirt) -> bool:
    return not mapped(desktop, qirt.window) and not managed(desktop, qirt.window)


def presses_each_toggle(desktop: harness.Desktop, qirt: harness.Qirt, other: OtherProgram) -> None:
    """Every press hides or shows: with the focus left where the window manager put it after
    a show (on qirt), with another program focused, and with Caps Lock on."""
    said = []

    def press(focus_other: bool, expect_shown: bool, why: str, *locks: str) -> None:
        if focus_other:
            other.focus()
        for lock in locks:
            desktop.xdotool("key", lock)
        desktop.xdotool("key", KEY)
        for lock in locks:
            desktop.xdotool("key", lock)
        state = shown if expect_shown else hidden
        said.append(("shown" if expect_shown else "hidden") + f" ({why})")
        harness.wait_for(lambda: state(desktop, qirt),
                         lambda: f"press {len(said)} to leave qirt {said[-1]}; presses so far: "
                                 f"{said}", give_up=qirt.seen)

    harness.wait_for(lambda: shown(desktop, qirt), "qirt shown before the presses")
    press(False, False, "the focus on qirt after a show")
    press(False, True, "the focus where the window manager left it")
    press(False, False, "the focus on qirt after a show")
    press(True, True, "another program focused")
    press(True, False, "another program focused")
    press(True, True, "another program focused")
    press(False, False, "Caps Lock on", "Caps_Lock")
    press(False, True, "Caps Lock and Num Lock on", "Caps_Lock", "Num_Lock")


def test(desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = tempfile.mkdtemp(prefix="qirt-hide-")
    lines = [f"line {i}" for i in range(1, 400)]
    path = harness.write(os.path.join(tmp, "lines.txt"), ("\n".join(lines) + "\n").encode())
    qirt.drop([path])
    qirt.wait_title("line 1")
    qirt.start_auto_advance(fastest=True)
    desktop.xdotool("windowmove", qirt.window, "250", "300")
    harness.wait_for(lambda: qirt.geometry()[:2] == (250, 300), "qirt to move to 250,300")
    where = qirt.geometry()

    other = OtherProgram(desktop)
    other.focus()
    desktop.xdotool("key", KEY)
    harness.wait_for(lambda: not mapped(desktop, qirt.window) and not managed(desktop, qirt.window),
                     "qirt to leave the screen and the window list", give_up=qirt.seen)
    resting = qirt.title()
    rest_ends = time.monotonic() + RESTING
    while time.monotonic() < rest_ends:
        if qirt.title() != resting:
            harness.fail(f"auto-advance went on while hidden: {resting!r}, then {qirt.title()!r}")
    if other.got_the_key():
        harness.fail("the key reached the other program while qirt held it")

    # With Num Lock on, as many keyboards start: the same key.
    events = desktop.events
    events.mark()
    desktop.xdotool("key", "Num_Lock")
    desktop.xdotool("key", KEY)
    desktop.xdotool("key", "Num_Lock")
    harness.wait_for(lambda: mapped(desktop, qirt.window) and managed(desktop, qirt.window),
                     "qirt to come back", give_up=qirt.seen)
    harness.wait_for(lambda: qirt.geometry() == where,
                     lambda: f"qirt back at {where}, not {qirt.geometry()}")
    # Back on the line it rested on: auto-advance goes on from there at once, ten lines a
    # second, so under load a few ticks may come before this look; the bar goes on from that
    # line, and skips none.
    harness.wait_for(lambda: events.titles(), "auto-advance to go on after coming back")
    after = events.titles()
    while after and after[0] == resting:
        after.pop(0)
    start = lines.index(resting)
    from_rest = [lines[(start + k) % len(lines)] for k in range(1, len(after) + 1)]
    if after != from_rest:
        harness.fail(f"qirt came back on another line: it rested on {resting!r}, and then the "
                     f"bar showed {after[:5]!r}")

    presses_each_toggle(desktop, qirt, other)

    # The line only under the pointer: chosen in the popup menu, by keys, as any item.
    x, y, w, h = qirt.geometry()
    text_area = (x + 40, y + 4, 600, 19)
    desktop.move(x + 700, y + 55)
    events.mark()
    desktop.xdotool("click", "3")
    events.wait_showing("popup menu")
    for _ in range(3):
        desktop.xdotool("key", "Down")
    events.wait_focus("menu item", "ポインターが乗っている間だけ表示")
    desktop.xdotool("key", "Return")
    desktop.move(x + 300, y + 400)
    harness.wait_for(lambda: colours_in(desktop, *text_area) == 1,
                     "the bar without its line, the pointer away", interval=0.2)
    moving = qirt.title()
    harness.wait_for(lambda: qirt.title() != moving, "auto-advance to go on, the line unseen")
    desktop.move(x + 300, y + 13)
    harness.wait_for(lambda: colours_in(desktop, *text_area) > 1,
                     "the line on the bar, the pointer over it", interval=0.2)

    code = qirt.close_by_button()
    if code != 0:
        harness.fail(f"exit code {code}")
    other.focus()
    desktop.xdotool("key", KEY)
    harness.wait_for(other.got_the_key, "the key to reach the other program after qirt ended")
    other.close()


if __name__ == "__main__":
    harness.run(test)
