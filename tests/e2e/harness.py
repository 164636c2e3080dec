"""End-to-end harness: a real X server (Xvfb), a window manager (openbox), the real qirt
binary, input from xdotool, and the bar's text read back over AT-SPI.

Each test script runs inside its own D-Bus session (dbus-run-session), so that the
accessibility bus is its own too.

Every wait here is for an event: a window mapped, a line shown, a menu opened, a word spoken.
A wait returns the moment its event comes; only a test that is failing waits out its budget.
"""
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# The one budget of every wait, in seconds. It costs a passing test nothing, so it is sized for
# the slowest place where the suite runs: the sanitizer build with leak detection, two
# end-to-end tests side by side, and every core kept busy by other work (tests/e2e/under-load).
# A wait that takes more than SLOW_WAIT seconds says so in the test's output and in the file
# that QIRT_WAIT_LOG names, where under-load lists the longest: the budget stays many times
# above them.
PATIENCE = 60
SLOW_WAIT = 3


def fail(message: str) -> None:
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def within(predicate, timeout: float, interval: float = 0.05):
    """The first true value of predicate within timeout seconds, or its last false one: for a
    wait with a way on when the event does not come."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def wait_for(predicate, what, interval: float = 0.05, give_up=lambda: "", timeout: float = PATIENCE):
    """The first true value of predicate; a failure after timeout seconds that names what was
    awaited (what, or what() when it is a function, for what was last seen) and what give_up()
    adds."""
    started = time.monotonic()
    value = within(predicate, timeout, interval)
    if not value:
        fail(f"timed out after {timeout:.0f} s waiting for "
             + (what() if callable(what) else what) + give_up())
    waited = time.monotonic() - started
    if waited > SLOW_WAIT:
        said = f"slow wait: {waited:.1f} s for " + (what() if callable(what) else what)
        print(said, flush=True)
        if os.environ.get("QIRT_WAIT_LOG"):
            with open(os.environ["QIRT_WAIT_LOG"], "a", encoding="utf-8") as log:
                log.write(f"{said[:200]} ({os.path.basename(sys.argv[0])})\n")
    return value


class Lines:
    """The lines that a helper process prints, read on a thread of their own, so that a wait
    for the next one has a deadline however the process behaves."""

    def __init__(self, stream, name: str):
        self.name = name
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream) -> None:
        for line in stream:
            self.lines.put(line.strip())
        self.lines.put(None)

    def expect(self, word: str, passing=()) -> None:
        """Waits for the next line but those in passing, which must be word."""
        line = None
        try:
            line = self.lines.get(timeout=PATIENCE)
            while line in passing:
                line = self.lines.get(timeout=PATIENCE)
        except queue.Empty:
            fail(f"timed out after {PATIENCE} s waiting for {self.name} to say {word!r}")
        if line != word:
            fail(f"{self.name} said {line!r}, not {word!r}" if line is not None
                 else f"{self.name} ended before it said {word!r}")


def is_bar_text(event) -> bool:
    return event.get("type", "").endswith("accessible-name") and event.get("description") == "現在の行"


class Events:
    """What assistive technologies are told, in order, as tests/e2e/atspievents.py records it:
    the bar's text at each change, the focus, menus and controls shown and hidden. Started
    before qirt, so that qirt knows of it from its start."""

    def __init__(self, env, folder: str):
        self.path = os.path.join(folder, "atspi-events.jsonl")
        self.file = open(self.path, "w+", encoding="utf-8")
        self.process = subprocess.Popen([sys.executable, os.path.join(HERE, "atspievents.py")], env=env,
                                        stdout=self.file, stderr=subprocess.DEVNULL)
        self.start = 0
        wait_for(lambda: self._all() or self.process.poll() is not None, "the AT-SPI event recorder")
        if self.process.poll() is not None:
            fail(f"the AT-SPI event recorder ended with exit code {self.process.returncode}")

    def _all(self):
        with open(self.path, encoding="utf-8") as f:
            text = f.read()
        return [json.loads(line) for line in text.split("\n")[:-1]]

    def mark(self) -> None:
        """Forgets what was told so far."""
        self.start = len(self._all())

    def since(self):
        """What was told since the last mark."""
        return self._all()[self.start:]

    def titles(self):
        """The bar's texts since the last mark, in order, each once where it was read twice
        in a row."""
        texts = []
        for e in self.since():
            if is_bar_text(e) and (not texts or texts[-1] != e["name"]):
                texts.append(e["name"])
        return texts

    def last(self, count: int = 8) -> str:
        """The last events, as a failure shows them."""
        shown = [f"{e['type']} {e.get('role', '')} {e.get('name', '')!r}".strip()
                 for e in self._all() if "type" in e][-count:]
        return "; the last AT-SPI events: " + (", ".join(shown) or "none")

    def wait(self, predicate, what: str):
        """The first event since the mark for which predicate holds."""
        return wait_for(lambda: next((e for e in self.since() if predicate(e)), None), what,
                        give_up=self.last)

    def wait_showing(self, role: str, name: str = None):
        return self.wait(lambda e: e.get("type", "").endswith("showing") and e.get("on") == 1
                         and e.get("role") == role and (name is None or e.get("name") == name),
                         f"a {role} {name or ''} to show".replace("  ", " "))

    def wait_focus(self, role: str, name: str = None):
        return self.wait(lambda e: e.get("type", "").endswith("focused") and e.get("on") == 1
                         and e.get("role") == role and (name is None or e.get("name") == name),
                         f"the focus on the {role} {name!r}" if name else f"the focus on a {role}")

    def close(self) -> None:
        self.process.kill()
        self.process.wait()
        self.file.close()


class Session:
    """What a display server started for a test: its programs, ended with it, the last first,
    and the recorder of its accessibility events. Each subclass sets env, and children and
    events before it starts a program."""

    children: list
    events: "Events | None"
    env: dict

    def start(self, argv, **kwargs):
        kwargs.setdefault("env", self.env)
        process = subprocess.Popen(argv, **kwargs)
        self.children.append(process)
        return process

    def end_programs(self) -> None:
        for p in reversed(self.children):
            if p.poll() is None:
                p.kill()
                p.wait()
        if self.events is not None:
            self.events.close()


class Desktop(Session):
    """Xvfb with openbox on a display of its own."""

    def __init__(self, width: int = 1280, height: int = 800):
        read_fd, write_fd = os.pipe()
        self.xvfb_errors = error_output()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=self.xvfb_errors)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            display = f.readline().strip()
        if not display:
            fail("Xvfb did not start")
        self.display = ":" + display
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "NO_AT_BRIDGE": "0",
        })
        self.env.pop("WAYLAND_DISPLAY", None)
        self.tmp = tempfile.mkdtemp(prefix="qirt-e2e-")
        # The runtime folder of this test's own D-Bus session (run.sh), where the
        # accessibility bus lives.
        self.env.setdefault("XDG_RUNTIME_DIR", self.tmp)
        os.environ["DISPLAY"] = self.display
        self.wm_errors = error_output()
        self.wm_starts = 0
        self._start_window_manager()
        self.children = []
        self.events = None
        # A desktop that does not come up is taken down before the failure.
        try:
            wait_for(self._window_manager_ready, "openbox to manage the screen")
            self._window_manager_maps()
            self.events = Events(self.env, self.tmp)
        except SystemExit:
            self.close()
            raise

    def _start_window_manager(self) -> None:
        self.wm_starts += 1
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=self.wm_errors)

    def _window_manager_ready(self) -> bool:
        """Whether a window manager has said on the root window that it runs (EWMH).

        Under load, openbox sometimes ends with exit code 1 as it starts, saying nothing, on a
        display where nothing else runs yet (3 desktops in 440 under tests/e2e/under-load; the
        cause is not known). Before qirt starts, that is no fault of qirt's: openbox is started
        once more, and the test's output says so, with what Xvfb said."""
        if self.wm.poll() is not None:
            server = subprocess.run(["xdpyinfo"], env=self.env, capture_output=True, text=True)
            said = (f"openbox ended with exit code {self.wm.returncode} as it started; it said:\n"
                    + read_errors(self.wm_errors)[-2000:]
                    + f"\nXvfb on {self.display} " + ("runs" if self.xvfb.poll() is None
                                                      else f"ended with exit code {self.xvfb.returncode}")
                    + f"; xdpyinfo: exit code {server.returncode}, {server.stderr.strip()[:300]}"
                    + "; Xvfb said:\n" + read_errors(self.xvfb_errors)[-2000:])
            if self.wm_starts > 1:
                fail(said)
            print("openbox started again: " + said, flush=True)
            self._start_window_manager()
            return False
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                capture_output=True, text=True)
        return result.returncode == 0 and "window id" in result.stdout

    def _window_manager_maps(self) -> None:
        """Waits until openbox has mapped a window of another program. openbox says that it
        runs before it has finished starting, and a window that asks to be shown meanwhile is
        never shown: openbox goes idle with the window unmapped and unmanaged (seen under
        load, for qirt's window too). So a probe window asks, and asks again while it is not
        shown, until openbox shows it; from then on openbox takes every window asked for."""
        probe = subprocess.Popen(["xmessage", "-title", "qirt-wm-probe", "probe"], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def shown():
            if self.xdotool("search", "--onlyvisible", "--name", "^qirt-wm-probe$", check=False):
                return True
            for window in (self.xdotool("search", "--name", "^qirt-wm-probe$", check=False) or "").split():
                self.xdotool("windowmap", window, check=False)
            return False

        try:
            wait_for(shown, "openbox to map a first window", interval=0.5, give_up=self.window_manager_seen)
        finally:
            probe.kill()
            probe.wait()

    def window_manager_seen(self) -> str:
        """What a failed wait saw of openbox: whether it runs and where it waits, the windows
        it manages, and what it said."""
        said = []
        if self.wm.poll() is None:
            try:
                with open(f"/proc/{self.wm.pid}/wchan") as f:
                    wchan = f.read().strip()
                with open(f"/proc/{self.wm.pid}/status") as f:
                    state = next(line.split(":", 1)[1].strip() for line in f if line.startswith("State"))
            except OSError:
                wchan = state = "unknown"
            said.append(f"openbox runs, {state}, in {wchan or 'user space'}")
        else:
            said.append(f"openbox ended with exit code {self.wm.returncode}")
        managed = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], env=self.env,
                                 capture_output=True, text=True).stdout.strip()
        said.append(f"it manages {managed or 'nothing'}")
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True,
                              text=True).stdout
        said.append("the windows: " + " | ".join(line.strip() for line in tree.splitlines()
                                                  if "0x" in line)[:1500])
        return "; " + "; ".join(said) + "; openbox said:\n" + read_errors(self.wm_errors)[-2000:]

    def xdotool(self, *args, check: bool = True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if result.returncode != 0:
            if check:
                fail("xdotool " + " ".join(args) + ": " + result.stderr.strip())
            return None
        return result.stdout

    def move(self, x: int, y: int) -> None:
        """Moves the pointer and waits until it is there (xdotool's --sync hangs when it is
        there already)."""
        self.xdotool("mousemove", str(x), str(y))

        def there():
            out = self.xdotool("getmouselocation", "--shell")
            values = dict(line.split("=", 1) for line in out.split())
            return int(values["X"]) == x and int(values["Y"]) == y

        wait_for(there, f"the pointer at {x},{y}", interval=0.01)

    def visible(self, name: str):
        """The rectangle (x, y, width, height) of a shown window named name, or None."""
        out = self.xdotool("search", "--onlyvisible", "--name", name, check=False)
        for window in (out or "").split():
            geometry = self.xdotool("getwindowgeometry", "--shell", window, check=False) or ""
            values = dict(line.split("=", 1) for line in geometry.split())
            if "WIDTH" in values:
                return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        return None

    def screenshot(self, path: str) -> None:
        subprocess.run(["import", "-window", "root", path], env=self.env, check=False)

    def close(self) -> None:
        self.end_programs()
        for p in (self.wm, self.xvfb):
            p.kill()
            p.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def error_output():
    """Where a program's error output goes: a file, read at the end. A pipe that nobody reads
    while it runs would fill (Qt 6.8 warns of every accessibility query about a closed
    dialog's controls) and then stop the program at its next write."""
    return tempfile.TemporaryFile(mode="w+", encoding="utf-8", errors="replace")


def read_errors(output) -> str:
    output.seek(0)
    return output.read()


class Qirt:
    """The program under test, and what a user sees of it."""

    def __init__(self, desktop: Desktop, binary: str, prefix=()):
        self.desktop = desktop
        self.errors = error_output()
        self.process = desktop.start([*prefix, binary], stdout=subprocess.DEVNULL, stderr=self.errors)
        self.window = wait_for(self._find_window, "the qirt window", give_up=self.seen)
        self._bar = None

    def seen(self) -> str:
        """What a failed wait saw of qirt: whether it runs, its window as the X server and the
        window manager have it, the last AT-SPI events and the end of its error output."""
        code = self.process.poll()
        said = ["qirt runs" if code is None else f"qirt ended with exit code {code}"]
        for window in (self.desktop.xdotool("search", "--name", "^qirt$", check=False) or "").split():
            info = subprocess.run(["xwininfo", "-id", window], env=self.desktop.env,
                                  capture_output=True, text=True).stdout
            state = next((line.split(":", 1)[1].strip() for line in info.splitlines()
                          if "Map State" in line), "unknown")
            managed = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], env=self.desktop.env,
                                     capture_output=True, text=True).stdout
            said.append(f"its window {window} is {state}, "
                        + ("managed" if f"{int(window):#x}" in managed else "not managed")
                        + " by the window manager")
        errors = read_errors(self.errors).strip()
        return ("; " + "; ".join(said) + self.desktop.events.last()
                + ("; qirt's error output ends:\n" + errors[-2000:] if errors else "")
                + self.desktop.window_manager_seen())

    def _find_window(self):
        if self.process.poll() is not None:
            fail(f"qirt ended before its window showed, exit code {self.process.returncode}:\n"
                 + read_errors(self.errors))
        out = self.desktop.xdotool("search", "--onlyvisible", "--name", "^qirt$", check=False)
        return out.split()[0] if out else None

    def geometry(self):
        out = self.desktop.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def _accessible_bar(self):
        return accessible_bar()

    def title(self) -> str:
        """The bar's text, as assistive technologies read it."""
        if self._bar is None:
            self._bar = wait_for(self._accessible_bar, "the bar over AT-SPI", interval=0.2)
        return self._bar.name

    def wait_title(self, expected: str) -> None:
        wait_for(lambda: self.title() == expected, lambda: f"title {expected!r}, last {self.title()!r}",
                 give_up=self.seen)

    def bar_point(self, dx: int = 300):
        x, y, _, _ = self.geometry()
        return x + dx, y + 13

    def wheel(self, button: int, times: int = 1) -> None:
        """Wheel notches over the bar: button 5 turns toward the user, 4 away."""
        x, y = self.bar_point()
        self.desktop.move(x, y)
        for _ in range(times):
            self.desktop.xdotool("click", str(button))

    def drop(self, paths, source_at=(900, 500), keep_source: bool = False):
        """A real drag of paths from another program onto the bar. With keep_source the program
        stays, with the focus, and is returned; otherwise it ends and the focus goes back."""
        argv = [sys.executable, os.path.join(HERE, "dragsource.py"), str(source_at[0]), str(source_at[1])]
        source = self.desktop.start(argv + [os.fsencode(p).hex() for p in paths],
                                    stdout=subprocess.PIPE, text=True)
        said = Lines(source.stdout, "the drag source")
        said.expect("ready")
        d = self.desktop
        x, y, w, h = wait_for(lambda: d.visible("^drag source$"), "the drag source to show")
        if keep_source:
            # A program that stays, with the focus, is known to assistive technologies before
            # the drag gives it the focus: GTK joins the accessibility bus a while after it has
            # painted, and a window activated before then is never told of. A screen reader
            # would then think qirt still had the focus (seen under load, and in CI).
            wait_for(lambda: frame_named("drag source"), "the drag source over AT-SPI")
        sx, sy = x + w // 2, y + h // 2
        tx, ty = self.bar_point()
        d.move(sx, sy)
        d.xdotool("mousedown", "1")
        for step in range(1, 11):
            d.move(sx + (tx - sx) * step // 10, sy + (ty - sy) * step // 10)
        # Let go once qirt has said that it takes the drop, as a user sees by the pointer.
        said.expect("accepted")
        self.releasing = time.monotonic()
        d.xdotool("mouseup", "1")
        self.released = time.monotonic()  # when the user let go: what a drop is timed from
        said.expect("dropped")
        if keep_source:
            return source
        source.kill()
        source.wait()
        return None

    def start_auto_advance(self, fastest: bool = False) -> None:
        """As a user turns it on: the window made taller, a right click below the bar, the
        popup menu's one item "タイマー". It goes at its first pace, a line a second, unless
        fastest: the speed slider to its start, 0.1 s a line."""
        d = self.desktop
        d.xdotool("windowsize", self.window, "800", "80")
        wait_for(lambda: self.geometry()[3] == 80 and own_height() == 80,
                 lambda: f"the window to grow to 80, qirt's own height {own_height()}")
        x, y, _, _ = self.geometry()
        d.move(x + 700, y + 55)
        events = d.events
        events.mark()
        d.xdotool("click", "3")
        events.wait_showing("popup menu")
        d.xdotool("key", "Down")
        events.wait_focus("menu item", "タイマー")
        events.mark()
        d.xdotool("key", "Return")
        # The speed slider shows with auto-advance on.
        events.wait_showing("slider", "速度")
        if fastest:
            d.xdotool("key", "Tab")
            events.wait_focus("slider", "速度")
            d.xdotool("key", "Home")
            speed = wait_for(lambda: find_accessible(lambda n: n.getRoleName() == "slider" and n.name == "速度"),
                             "the speed slider over AT-SPI")
            wait_for(lambda: speed.queryValue().currentValue == speed.queryValue().minimumValue,
                     lambda: f"the speed slider at its start, not {speed.queryValue().currentValue}")

    def close_by_button(self) -> int:
        x, y, w, _ = self.geometry()
        self.desktop.move(x + w - 15, y + 13)
        self.desktop.xdotool("click", "1")
        try:
            code = self.process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            fail(f"qirt did not end within {PATIENCE} s of the close button" + self.seen()
                 + stacks(self.process.pid))
            return -1
        if code != 0:
            # Sanitizer reports, if any, are on its error output.
            print(read_errors(self.errors), flush=True)
        return code

    def error_box(self):
        """The text of the error box that qirt shows, read over AT-SPI."""
        return wait_for(lambda: error_box_text(), "the error box", interval=0.1, give_up=self.seen)

    def dismiss_error_box(self) -> None:
        """Presses the box's OK button, as a user would."""
        # AT-SPI names the role "push button", and from 2.50 on "button".
        button = find_accessible(lambda n: n.getRoleName() in ("push button", "button")
                                 and n.name == "OK" and _in_dialog(n))
        if button is None:
            fail("no OK button in the error box")
        button.queryAction().doAction(0)
        wait_for(lambda: error_box_text() is None or None, "the error box to close")

    def no_error_box(self) -> None:
        """Fails if an error box is open. Called once a later step has shown on the bar: drops
        are taken in turn, so a box for an earlier one would be open by then."""
        text = error_box_text()
        if text is not None:
            fail(f"an error box is open: {text!r}")


def type_file_name(events: Events, type_keys, name: str) -> None:
    """Types name into the open file dialog once its name field has the focus, and waits until
    the field holds it."""
    events.wait_focus("text")
    type_keys(name)
    field = wait_for(lambda: find_accessible(lambda n: n.getRoleName() == "text" and _in_dialog(n)),
                     "the name field")
    wait_for(lambda: field.queryText().getText(0, -1) == name,
             lambda: f"the name typed, not {field.queryText().getText(0, -1)!r}")


def own_height():
    """The height of qirt's window as qirt itself has laid it out, over AT-SPI, or None. The
    window system's size can come first: a click below the bar before qirt has taken the new
    size in falls outside it."""
    import pyatspi
    window = find_accessible(lambda n: n.getRoleName() == "filler" and n.name == "qirt")
    return window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).height if window else None


def find_accessible(predicate):
    """The first node of the running qirt's accessible tree for which predicate holds, or None."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != "qirt":
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            try:
                if predicate(node):
                    return node
                stack.extend(node[i] for i in range(node.childCount))
            except Exception:  # noqa: BLE001 - a node that went away meanwhile (GLib.GError)
                continue
    return None


def frame_named(name: str):
    """The top-level window of that name of any program that assistive technologies know, or
    None."""
    import pyatspi
    for app in pyatspi.Registry.getDesktop(0):
        try:
            for i in range(app.childCount if app is not None else 0):
                if app[i] is not None and app[i].name == name:
                    return app[i]
        except Exception:  # noqa: BLE001 - a program that went away meanwhile (GLib.GError)
            continue
    return None


def click_back(desktop, qirt, events) -> None:
    """After a drop, whose drag came from another program, a click on the bar brings the user
    back to qirt, if the window manager has not already: waits until qirt's window is active,
    as it tells assistive technologies. Qt may never have taken the drag source for active,
    and then tells of no new activation: the state is what counts."""
    import pyatspi
    x, y = qirt.bar_point()
    desktop.move(x, y)
    desktop.xdotool("click", "1")

    def active() -> bool:
        window = find_accessible(lambda n: n.getRoleName() == "filler" and n.name == "qirt")
        return window is not None and window.getState().contains(pyatspi.STATE_ACTIVE)

    wait_for(active, "qirt to be the active window", give_up=events.last)


def field_text():
    """The text of qirt's find field over AT-SPI, or None while it has none."""
    field = find_accessible(lambda n: n.getRoleName() == "text")
    return field.queryText().getText(0, -1) if field is not None else None


def accessible_bar():
    """The bar of the running qirt as assistive technologies see it, or None."""
    return find_accessible(lambda node: node.description == "現在の行")


def _in_dialog(node) -> bool:
    parent = node.parent
    while parent is not None:
        if parent.getRoleName() in ("dialog", "alert"):
            return True
        parent = parent.parent
    return False


def error_box_text():
    """The message of the open error box, or None."""
    label = find_accessible(lambda n: n.getRoleName() == "label" and n.name and _in_dialog(n))
    return label.name if label is not None else None


def copied_files(folder: str):
    """Files as file managers put them on the clipboard after a copy: for each form, its type,
    the bytes for the clipboard, and the first line of the file they name."""
    uri = lambda p: b"file://" + os.fsencode(p)  # noqa: E731
    for target, form in (("text/uri-list", lambda p: uri(p) + b"\r\n"),
                         ("x-special/gnome-copied-files", lambda p: b"copy\n" + uri(p))):
        line = f"{target} の行"
        path = write(os.path.join(folder, target.replace("/", "-") + ".txt"), f"{line}\n".encode())
        yield target, form(path), line


def stacks(pid: int) -> str:
    """Where each thread of a program that hangs is, as gdb reads it, for the failure's report."""
    try:
        out = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply all bt"],
                             capture_output=True, text=True, timeout=PATIENCE).stdout
    except (OSError, subprocess.TimeoutExpired) as e:
        return f"\nno stacks: {e}"
    threads = [line for line in out.splitlines() if line.startswith(("Thread ", "#"))]
    return "\nits threads:\n" + "\n".join(line[:200] for line in threads[:200])


def vm_size(pid: int) -> int:
    """The address space that the process holds, in bytes."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    return 0


def under_address_sanitizer() -> bool:
    """Whether the qirt under test is built with AddressSanitizer, which reserves more address
    space than any limit leaves."""
    return "libasan" in subprocess.run(["ldd", sys.argv[1]], capture_output=True, text=True).stdout


def write(path: str, data: bytes) -> str:
    with open(path, "wb") as f:
        f.write(data)
    return path


def run(test, prefix=()) -> None:
    """Runs test(desktop, qirt) and reports the result CTest reads. prefix goes before the
    binary on its command line."""
    binary = sys.argv[1]
    desktop = Desktop()
    try:
        qirt = Qirt(desktop, binary, prefix)
        test(desktop, qirt)
        print("PASS", flush=True)
    finally:
        desktop.close()
