#!/usr/bin/env python3
"""qirt on Wayland as a user meets it: under a headless sway, with a virtual pointer that sway
takes as a real mouse. A file dragged from a GTK Wayland client loads, the wheel over the bar
steps, a right click below the bar opens the popup menu whose "タイマー" starts auto-advance, a
drag on the bar moves the window, and the close button ends the run with exit code 0.

sway refuses to run as root, so it runs as the user nobody, in a runtime folder of its own.
Usage: sway_test.py QIRT VIRTUALPOINTER"""
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

import harness

WIDTH, HEIGHT = 1280, 800
APP_ID = os.environ["QIRT_APP_ID"]

CONFIG = f"""\
xwayland {{xwayland}}
output HEADLESS-1 resolution {WIDTH}x{HEIGHT} position 0 0
floating_minimum_size 1 x 1
for_window [app_id="{APP_ID}"] floating enable
for_window [title="drag source"] floating enable
default_border none
default_floating_border none
focus_follows_mouse no
"""


class Sway(harness.Session):
    """A headless sway as the user nobody. With xwayland, it runs X11 programs too, as the
    desktops that screen-reader users run do, and env names its display."""

    def __init__(self, xwayland: bool = False):
        self.dir = tempfile.mkdtemp(prefix="qirt-sway-")
        os.chmod(self.dir, 0o755)
        self.runtime = os.path.join(self.dir, "runtime")
        os.mkdir(self.runtime, 0o700)
        shutil.chown(self.runtime, "nobody", "nogroup")
        config = os.path.join(self.dir, "config")
        with open(config, "w") as f:
            f.write(CONFIG.format(xwayland="force" if xwayland else "disable"))
        os.chmod(config, 0o644)
        user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if os.geteuid() == 0 else []
        env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.errors = harness.error_output()
        self.process = subprocess.Popen([*user, "sway", "-c", config], env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.errors)
        try:
            harness.wait_for(lambda: os.path.exists(os.path.join(self.runtime, "wayland-1")),
                             "sway")
        except BaseException:
            print("sway said:\n" + harness.read_errors(self.errors)[-3000:], flush=True)
            raise
        self.ipc = harness.wait_for(self._ipc_socket, "sway's IPC socket")
        self.events = None
        # Every client of this sway, qirt included, lives in this test's D-Bus session.
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY="wayland-1",
                        QT_QPA_PLATFORM="wayland", GDK_BACKEND="wayland",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", NO_AT_BRIDGE="0")
        self.env.pop("DISPLAY", None)
        self.children = []
        if xwayland:
            self.env["DISPLAY"] = harness.wait_for(self._xwayland_display, "Xwayland")
            # Xwayland lets in its own user only; this test's programs run as this one.
            subprocess.run([*user, "xhost", f"+si:localuser:{pwd.getpwuid(os.geteuid()).pw_name}"],
                           env=self.env, check=True, capture_output=True)

    def record_events(self) -> harness.Events:
        """Starts recording what assistive technologies are told. Not before a drag: while
        the recorder listens, a drag from GTK to Qt under sway never ends."""
        self.events = harness.Events(dict(os.environ), self.dir)
        return self.events

    def _xwayland_display(self):
        """The display of sway's Xwayland, as sway gives it to the programs it starts."""
        out = os.path.join(self.runtime, "display")  # sway runs as nobody, who may write there
        subprocess.run(["swaymsg", "-s", self.ipc, "exec", f'printenv DISPLAY > {out}.tmp && mv {out}.tmp {out}'],
                       capture_output=True)
        time.sleep(0.2)
        try:
            with open(out) as f:
                return f.read().strip() or None
        except OSError:
            return None

    def _ipc_socket(self):
        for name in os.listdir(self.runtime):
            if name.startswith("sway-ipc."):
                return os.path.join(self.runtime, name)
        return None

    def msg(self, *args) -> str:
        result = subprocess.run(["swaymsg", "-s", self.ipc, *args], capture_output=True, text=True)
        if result.returncode != 0:
            harness.fail(f"swaymsg {' '.join(args)}: {result.stdout}{result.stderr}")
        return result.stdout

    def rect(self, predicate):
        """The rectangle of the first window for which predicate(node) holds, or None."""
        stack = [json.loads(self.msg("-t", "get_tree"))]
        while stack:
            node = stack.pop()
            if node.get("type") in ("con", "floating_con") and predicate(node):
                r = node["rect"]
                return r["x"], r["y"], r["width"], r["height"]
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return None

    def close(self):
        self.end_programs()
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class Pointer:
    """The virtual pointer: one for the whole test, as sway would have one mouse."""

    def __init__(self, sway: Sway, binary: str):
        self.process = sway.start([binary, str(WIDTH), str(HEIGHT)], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            harness.fail("the virtual pointer did not start")

    def do(self, command: str) -> None:
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        if self.process.stdout.readline().strip() != "ok":
            harness.fail(f"the virtual pointer did not take {command!r}")

    def move(self, x: int, y: int) -> None:
        self.do(f"move {x} {y}")
        time.sleep(0.02)

    def glide(self, start, end, steps: int = 12) -> None:
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(0.03)

    def click(self, x: int, y: int, button: str = "") -> None:
        self.move(x, y)
        self.do(button + "down")
        time.sleep(0.05)
        self.do(button + "up")


class Keyboard:
    """The virtual keyboard: one for the whole test, plugged in before qirt starts, as a real
    keyboard stays. Its keymap has printable ASCII, the usual named keys, and the characters
    given."""

    def __init__(self, sway: Sway, binary: str, characters: str = ""):
        self.process = sway.start([binary, *([characters] if characters else [])],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            harness.fail("the virtual keyboard did not start")

    def do(self, command: str) -> None:
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            harness.fail(f"the virtual keyboard did not take {command!r}: {answer!r}")

    def type(self, text: str) -> None:
        self.do(f"type {text}")

    def key(self, name: str) -> None:
        self.do(f"key {name}")

    def ctrl(self, character: str) -> None:
        self.do(f"ctrl {character}")


def main() -> None:
    binary, pointer_binary = sys.argv[1], sys.argv[2]
    sway = Sway()
    try:
        errors = harness.error_output()
        # Under the sanitizers: Mesa's EGL driver, which Qt's Wayland plugin sets up, leaks from
        # a module that is unloaded before the leak check. Only the full unwinder walks through
        # it to the Wayland libraries that the suppressions name; it is slow, so it is asked for
        # here only.
        env = dict(sway.env)
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        qirt_process = sway.start([binary], stdout=subprocess.DEVNULL, stderr=errors, env=env)
        # The window is matched to its menu entry by the application id.
        qirt_rect = lambda: sway.rect(lambda n: n.get("app_id") == APP_ID)  # noqa: E731
        harness.wait_for(qirt_rect, f"a window with the app id {APP_ID}")
        bar = harness.wait_for(harness.accessible_bar, "the bar over AT-SPI", interval=0.2)
        sway.msg(f'[app_id="{APP_ID}"]', "move", "position", "100", "100")
        harness.wait_for(lambda: qirt_rect()[:2] == (100, 100), "qirt at 100,100")
        if qirt_rect()[2:] != (800, 27):
            harness.fail(f"the window is {qirt_rect()[2:]}, not 800x27")
        pointer = Pointer(sway, pointer_binary)

        # A drag from a GTK Wayland client.
        tmp = tempfile.mkdtemp(prefix="qirt-wayland-")
        path = harness.write(os.path.join(tmp, "three.txt"), "first line\nsecond line\nthird line\n".encode())
        source = sway.start(["/usr/bin/python3", os.path.join(harness.HERE, "dragsource.py"), "0", "0",
                             os.fsencode(path).hex()], stdout=subprocess.PIPE, text=True)
        said = harness.Lines(source.stdout, "the drag source")
        said.expect("ready")
        source_rect = lambda: sway.rect(lambda n: n.get("name") == "drag source")  # noqa: E731
        harness.wait_for(source_rect, "the drag source in sway's tree")
        sway.msg('[title="drag source"]', "move", "position", "700", "500")
        harness.wait_for(lambda: source_rect() and source_rect()[:2] == (700, 500), "the drag source in place")
        sx, sy, sw, sh = source_rect()
        start = (sx + sw // 2, sy + sh // 2)
        target = (100 + 300, 100 + 13)
        pointer.move(*start)
        pointer.do("down")
        pointer.glide(start, target)
        # GTK's drag source on Wayland is not told when the target takes the drop, as it is on
        # X11: a pause over the bar, as a user makes.
        time.sleep(0.3)
        pointer.do("up")
        said.expect("dropped", passing=("accepted",))
        harness.wait_for(lambda: bar.name == "first line", lambda: f"the dropped file's first line, last {bar.name!r}")
        events = sway.record_events()

        # The wheel over the bar: toward the user, the next line; away from line 0, the last.
        pointer.move(*target)
        pointer.do("wheel 1")
        harness.wait_for(lambda: bar.name == "second line", lambda: f"the next line, last {bar.name!r}")
        pointer.do("wheel -1")
        pointer.do("wheel -1")
        harness.wait_for(lambda: bar.name == "first line" or bar.name == "third line", "a step back")

        # A drag on the bar moves the window.
        grab = (100 + 400, 100 + 13)
        pointer.move(*grab)
        pointer.do("down")
        pointer.glide(grab, (grab[0] + 100, grab[1] + 150))
        pointer.do("up")
        harness.wait_for(lambda: qirt_rect()[:2] != (100, 100), "the window to move")
        x, y, _, _ = qirt_rect()
        if abs(x - 200) > 20 or abs(y - 250) > 20:
            harness.fail(f"the window moved to {x},{y}, not by about 100,150")

        # Taller, then a right click below the bar: the popup menu, and its one item.
        sway.msg(f'[app_id="{APP_ID}"]', "resize", "set", "800", "90")
        harness.wait_for(lambda: qirt_rect()[3] == 90 and harness.own_height() == 90,
                         lambda: f"the window to grow to 90, qirt's own height {harness.own_height()}")
        x, y, _, _ = qirt_rect()
        events.mark()
        pointer.click(x + 700, y + 60, "r")
        events.wait_showing("popup menu")
        # sway lends no key to the whole desktop, and no portal runs here: hiding is not
        # offered, and the menu says why.
        menu = next(e for e in events.since() if e.get("role") == "popup menu" and "items" in e)
        if ["隠す: 全体のキーに非対応（Esc で最小化）", False] not in menu["items"]:
            harness.fail(f"hiding offered under sway: the menu holds {menu['items']!r}")
        # "タイマー", the first item, lit under the pointer. Qt says that the menu shows before
        # sway has mapped it, and a pointer that stays still meanwhile never enters it: the
        # pointer moves over the item, as a user's hand does, until the item is lit.
        item = (x + 700 + 30, y + 60 + 12)
        wiggle = iter(range(1 << 30))

        def lit():
            pointer.move(item[0] + next(wiggle) % 2 * 2, item[1])
            return any(e.get("type", "").endswith("focused") and e.get("on") == 1
                       and e.get("name") == "タイマー" for e in events.since())

        harness.wait_for(lit, "the focus on the menu item 'タイマー'", interval=0.1, give_up=events.last)
        events.mark()
        pointer.do("down")
        pointer.do("up")
        events.wait_showing("slider", "速度")  # shown with auto-advance on
        # The bar goes on by itself, line by line, round to the first line.
        harness.wait_for(lambda: len(events.titles()) >= 3,
                         lambda: f"auto-advance to go on by itself; the bar showed {events.titles()!r}",
                         give_up=events.last)

        # The close button ends the run.
        x, y, w, _ = qirt_rect()
        pointer.click(x + w - 15, y + 13)
        try:
            code = qirt_process.wait(timeout=harness.PATIENCE)
        except subprocess.TimeoutExpired:
            harness.fail(f"qirt did not end after the close button at {x + w - 15},{y + 13}; its "
                         f"window is at {qirt_rect()}" + events.last()
                         + "; qirt's error output ends:\n" + harness.read_errors(errors)[-2000:]
                         + harness.stacks(qirt_process.pid))
        if code != 0:
            harness.fail(f"exit code {code}: {harness.read_errors(errors)}")
    finally:
        sway.close()
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
