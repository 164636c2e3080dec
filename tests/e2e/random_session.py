#!/usr/bin/env python3
"""A reader's session of random actions, seeded and replayable: drops of files of every kind
(small, Shift-JIS with long lines, UTF-16, mapped, indexed while read), the wheel both ways, the
slider's keys, auto-advance on and off, find both ways, F3, go-to, the window's width, and
other programs writing the file shown. qirt must never end, and must end cleanly at the close.

Not part of CI; run by hand, as long as you like (the sanitizer build too):
    bash tests/e2e/run.sh tests/e2e/random_session.py build/window/qirt [SECONDS [SEED]]
A failure prints the seed and the last actions; the same seed replays the same actions."""
import os
import random
import sys
import tempfile
import threading
import time

import harness


def make_files(folder: str):
    """The files a session drops, one of each shape that takes another path in qirt."""
    long_sjis = ("長い行" * 60 + "0\n").encode("shift_jis")
    files = {
        "small": "".join(f"line {i} 0\n" for i in range(300)).encode(),
        "sjis": b"".join(long_sjis if i % 3 == 2 else f"{i}行目\n".encode("shift_jis")
                         for i in range(40)),
        "utf16": "\ufeff".encode("utf-16-le") + "".join(
            f"{i}番目の行 0\r\n" for i in range(200)).encode("utf-16-le"),
        "mapped": b"".join(b"mapped line %d 0\n" % i for i in range(120_000)),
        "big": b"".join(b"big line %d\n" % i for i in range(2_000_000)),
        "oneline": b"x" * (3 << 20),
        # Past the size from which the rest is indexed while read: its end is found on the job.
        "oneline_indexed": b"y" * (24 << 20),
    }
    return {name: harness.write(os.path.join(folder, name + ".txt"), data)
            for name, data in files.items()}


class Session:
    def __init__(self, desktop: harness.Desktop, qirt: harness.Qirt, seed: int, folder: str):
        self.desktop, self.qirt = desktop, qirt
        self.rng = random.Random(seed)
        self.seed = seed
        self.files = make_files(folder)
        self.shown = None
        self.done = []
        self.writers = []

    def key(self, *keys: str) -> None:
        self.desktop.xdotool("key", *keys)

    def focus(self) -> None:
        """A click below the bar, away from the sliders: the window active, as a reader's."""
        x, y, w, h = self.qirt.geometry()
        if h >= 60:
            self.desktop.move(x + w - 10, y + h - 5)
            self.desktop.xdotool("click", "1")

    @staticmethod
    def active() -> bool:
        import pyatspi
        window = harness.find_accessible(
            lambda n: n.getRoleName() == "filler" and n.name == "qirt")
        return window is not None and window.getState().contains(pyatspi.STATE_ACTIVE)

    # The actions, each as a reader takes it.
    def drop(self) -> None:
        name = self.rng.choice(list(self.files))
        self.qirt.drop([self.files[name]])
        self.shown = name
        self.done[-1] += f" {name}"

    def wheel(self) -> None:
        button, times = self.rng.choice([4, 5]), self.rng.randint(1, 12)
        self.qirt.wheel(button, times)
        self.done[-1] += f" {'away' if button == 4 else 'toward'} x{times}"

    def slider_keys(self) -> None:
        self.focus()
        keys = [self.rng.choice(["Down", "Up", "Next", "Prior", "Home", "End"])
                for _ in range(self.rng.randint(1, 4))]
        self.key(*keys)
        self.done[-1] += " " + " ".join(keys)

    def auto_advance(self) -> None:
        # Right after a drop the drag's source may still hold the pointer's focus: the reader
        # comes back to qirt first, and the menu opens at the next right-click. Not by a click on
        # the bar, which starts a move of the window: a slow build takes the press after its
        # release, and the window manager's move then takes the next click.
        events = self.desktop.events
        x, y, w, h = self.qirt.geometry()
        self.desktop.move(x + w - 10, y + h - 5)  # below the bar, at any width
        self.desktop.xdotool("click", "1")
        harness.wait_for(self.active, "qirt to be the active window", give_up=events.last)
        events.mark()
        self.desktop.xdotool("click", "3")

        # A writer's lost file may open its box meanwhile, which takes the click: the reader
        # closes it, and auto-advance stays as it was.
        def menu_or_box():
            shown = any(e.get("type", "").endswith("showing") and e.get("on") == 1
                        and e.get("role") == "popup menu" for e in events.since())
            return "menu" if shown else "box" if harness.error_box_text() is not None else None

        shown = harness.wait_for(menu_or_box, "the popup menu or an error box",
                                 give_up=events.last)
        if shown == "box":
            self.done[-1] += " (a box came first)"
            return
        self.key("Down")
        events.wait_focus("menu item", "タイマー")
        self.key("Return")

    def find(self) -> None:
        self.focus()
        text = self.rng.choice(["0", "line", "行", "zz", "長い"])
        self.key("ctrl+f")
        self.desktop.xdotool("type", text)
        self.key(self.rng.choice(["Return", "shift+Return"]))
        if self.rng.random() < 0.5:
            self.key("Escape")
        self.done[-1] += f" {text!r}"

    def find_again(self) -> None:
        self.focus()
        self.key(self.rng.choice(["F3", "shift+F3"]))

    def go_to(self) -> None:
        self.focus()
        where = self.rng.choice(["1", "50%", "100%", "12", "999999"])
        self.key("ctrl+g")
        self.desktop.xdotool("type", where)
        self.key("Return", "Escape")
        self.done[-1] += f" {where}"

    def width(self) -> None:
        # Never narrower than where a drop and the wheel point, 300 pixels in.
        w = self.rng.choice([400, 600, 800, 1100])
        self.desktop.xdotool("windowsize", self.qirt.window, str(w), "80")
        self.done[-1] += f" {w}"

    def writer(self) -> None:
        """Another program writes the file shown, on a thread of its own: it may wait for qirt
        to let the file go, as any writer does."""
        if self.shown is None:
            return
        path, how = self.files[self.shown], self.rng.choice(["append", "rewrite", "truncate"])

        def write() -> None:
            if how == "append":
                with open(path, "ab") as f:
                    f.write(b"appended 0\n")
            elif how == "rewrite":
                data = open(path, "rb").read()
                with open(path, "wb") as f:
                    f.write(data)
            else:
                os.truncate(path, os.path.getsize(path) // 2)

        thread = threading.Thread(target=write, daemon=True)
        thread.start()
        self.writers.append(thread)
        self.done[-1] += f" {how} {self.shown}"

    def step(self) -> None:
        actions = [(self.drop, 2), (self.wheel, 6), (self.slider_keys, 3), (self.auto_advance, 1),
                   (self.find, 3), (self.find_again, 2), (self.go_to, 2), (self.width, 1),
                   (self.writer, 1)]
        action = self.rng.choices([a for a, _ in actions], [w for _, w in actions])[0]
        self.done.append(action.__name__)
        action()

    def check(self) -> None:
        if self.qirt.process.poll() is not None:
            harness.fail(f"qirt ended with {self.qirt.process.returncode} (seed {self.seed}); "
                         f"the last actions: {self.done[-15:]}" + self.qirt.seen())
        # A box for a file that was cut or lost is the reader's to close.
        if harness.error_box_text() is not None:
            self.done.append("box")
            self.qirt.dismiss_error_box()


def main_test(seconds: float, seed: int):
    def test(desktop: harness.Desktop, qirt: harness.Qirt) -> None:
        folder = tempfile.mkdtemp(prefix="qirt-random-")
        session = Session(desktop, qirt, seed, folder)
        print(f"seed {seed}, {seconds:.0f} s", flush=True)
        qirt.drop([session.files["small"]])
        qirt.wait_title("line 0 0")
        qirt.start_auto_advance()
        ends = time.monotonic() + seconds
        try:
            while time.monotonic() < ends:
                session.step()
                time.sleep(session.rng.uniform(0, 0.3))
                session.check()
        except SystemExit:
            print(f"seed {seed}; the last actions: {session.done[-15:]}", flush=True)
            raise
        for writer in session.writers:
            writer.join(timeout=harness.PATIENCE)
        session.check()
        print(f"{len(session.done)} actions", flush=True)
        code = qirt.close_by_button()
        if code != 0:
            harness.fail(f"exit code {code} at the close (seed {seed})")
    return test


if __name__ == "__main__":
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 1200.0
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.randrange(1 << 30)
    del sys.argv[2:]
    harness.run(main_test(seconds, seed))
