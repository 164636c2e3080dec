"""End-to-end harness: a real X server (Xvfb), a window manager (openbox), the real qirt
binary, input from xdotool, and the bar's text read back over AT-SPI.

Each test script runs inside its own D-Bus session (dbus-run-session), so that the
accessibility bus is its own too.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def fail(message: str) -> None:
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_for(predicate, timeout: float, what: str, interval: float = 0.05, give_up=lambda: ""):
    """The first true value of predicate; a failure after timeout seconds, which give_up()
    may explain further."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what + give_up())
        time.sleep(interval)


class Desktop:
    """Xvfb with openbox on a display of its own."""

    def __init__(self, width: int = 1280, height: int = 800):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.children = []
        # Generous: beside a test that writes a GiB, a new openbox may take a while to read its
        # theme and fonts. A desktop that does not come up is taken down before the failure.
        try:
            wait_for(self._window_manager_ready, 30, "openbox to manage the screen")
        except SystemExit:
            self.close()
            raise

    def _window_manager_ready(self) -> bool:
        """Whether a window manager has said on the root window that it runs (EWMH)."""
        if self.wm.poll() is not None:
            fail(f"openbox ended with exit code {self.wm.returncode} as it started")
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                capture_output=True, text=True)
        return result.returncode == 0 and "window id" in result.stdout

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

        wait_for(there, 5, f"the pointer at {x},{y}", interval=0.01)

    def start(self, argv, **kwargs):
        kwargs.setdefault("env", self.env)
        process = subprocess.Popen(argv, **kwargs)
        self.children.append(process)
        return process

    def screenshot(self, path: str) -> None:
        subprocess.run(["import", "-window", "root", path], env=self.env, check=False)

    def close(self) -> None:
        for p in reversed(self.children):
            if p.poll() is None:
                p.kill()
                p.wait()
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
        self.window = wait_for(self._find_window, 10, "the qirt window", give_up=self._unmapped)
        self._bar = None

    def _unmapped(self) -> str:
        if self.desktop.xdotool("search", "--name", "^qirt$", check=False):
            return "; qirt's window is there, but the window manager never mapped it"
        return ""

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
            self._bar = wait_for(self._accessible_bar, 10, "the bar over AT-SPI", interval=0.2)
        return self._bar.name

    def wait_title(self, expected: str, timeout: float = 5) -> None:
        wait_for(lambda: self.title() == expected, timeout, f"title {expected!r}, last {self.title()!r}")

    def bar_point(self, dx: int = 300):
        x, y, _, _ = self.geometry()
        return x + dx, y + 13

    def wheel(self, button: int, times: int = 1) -> None:
        """Wheel notches over the bar: button 5 turns toward the user, 4 away."""
        x, y = self.bar_point()
        self.desktop.move(x, y)
        for _ in range(times):
            self.desktop.xdotool("click", str(button))
            time.sleep(0.05)

    def drop(self, paths, source_at=(900, 500)) -> None:
        """A real drag of paths from another program onto the bar."""
        argv = [sys.executable, os.path.join(HERE, "dragsource.py"), str(source_at[0]), str(source_at[1])]
        source = self.desktop.start(argv + [os.fsencode(p).hex() for p in paths],
                                    stdout=subprocess.PIPE, text=True)
        if source.stdout.readline().strip() != "ready":
            fail("the drag source did not start")
        sx, sy = source_at[0] + 60, source_at[1] + 30
        tx, ty = self.bar_point()
        d = self.desktop
        d.move(sx, sy)
        time.sleep(0.1)
        d.xdotool("mousedown", "1")
        for step in range(1, 11):
            d.move(sx + (tx - sx) * step // 10, sy + (ty - sy) * step // 10)
            time.sleep(0.03)
        time.sleep(0.3)
        self.releasing = time.monotonic()
        d.xdotool("mouseup", "1")
        self.released = time.monotonic()  # when the user let go: what a drop is timed from
        if source.stdout.readline().strip() != "dropped":
            fail("the drag did not end")
        source.kill()
        source.wait()

    def start_auto_advance(self, fastest: bool = False) -> None:
        """As a user turns it on: the window made taller, a right click below the bar, the
        popup menu's one item "タイマー"; with fastest, the speed slider to its start, 0.1 s a
        line."""
        d = self.desktop
        d.xdotool("windowsize", self.window, "800", "80")
        wait_for(lambda: self.geometry()[3] == 80, 5, "the window to grow")
        x, y, _, _ = self.geometry()
        d.move(x + 700, y + 55)
        d.xdotool("click", "3")
        time.sleep(0.5)
        d.xdotool("key", "Down", "Return")
        time.sleep(0.3)
        if fastest:
            d.xdotool("key", "Tab", "Home")
            time.sleep(0.2)

    def close_by_button(self) -> int:
        x, y, w, _ = self.geometry()
        self.desktop.move(x + w - 15, y + 13)
        self.desktop.xdotool("click", "1")
        try:
            code = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            fail("qirt did not end after the close button")
            return -1
        if code != 0:
            # Sanitizer reports, if any, are on its error output.
            print(read_errors(self.errors), flush=True)
        return code

    def error_box(self, timeout: float = 5):
        """The text of the error box that qirt shows, read over AT-SPI."""
        return wait_for(lambda: error_box_text(), timeout, "the error box", interval=0.1)

    def dismiss_error_box(self) -> None:
        """Presses the box's OK button, as a user would."""
        # AT-SPI names the role "push button", and from 2.50 on "button".
        button = find_accessible(lambda n: n.getRoleName() in ("push button", "button")
                                 and n.name == "OK" and _in_dialog(n))
        if button is None:
            fail("no OK button in the error box")
        button.queryAction().doAction(0)
        wait_for(lambda: error_box_text() is None or None, 5, "the error box to close")

    def no_error_box(self, wait: float = 0.5) -> None:
        time.sleep(wait)
        text = error_box_text()
        if text is not None:
            fail(f"an error box is open: {text!r}")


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
