#!/usr/bin/env python3
"""The hide key in a real desktop session, run inside it by tests/desktop/hidekey-session.

qirt starts. On GNOME the desktop's dialog asks to add the key, and the script clicks Add, as
the reader would. Another program's window then takes the focus, and the key is pressed six
times, the other program clicked before each press: each press must hide or show qirt. (That
qirt comes back on its line is seen on X11, in e2e/hide: a file cannot be opened here without a
file manager; the menu's text for each desktop's answer is a window test's, against a portal
that answers as each desktop does.) Prints what each step saw, and a screenshot of GNOME's
dialog; exits non-zero on the first failure."""
import os
import subprocess
import sys
import time

DESKTOP = os.environ.get("XDG_CURRENT_DESKTOP", "")
PATIENCE = 30.0

# A window of another program, maximised, so that a click away from qirt lands in it.
OTHER = r'''
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="other program")
w.add(Gtk.Label(label="another program"))
w.maximize()
w.connect("destroy", Gtk.main_quit)
w.show_all()
Gtk.main()
'''


def run(*args: str) -> str:
    return subprocess.run(list(args), capture_output=True, text=True).stdout


def qirt_state() -> str:
    """'shown' or 'hidden', from the accessibility tree: qirt's frame showing or not."""
    for line in run("look", "qirt").splitlines():
        if "[filler] 'qirt'" in line:
            return "shown" if "showing" in line.split("(")[1] else "hidden"
    return "gone"


def wait(what: str, predicate) -> None:
    ends = time.monotonic() + PATIENCE
    while time.monotonic() < ends:
        if predicate():
            return
        time.sleep(0.2)
    print(f"FAIL: {what}; qirt is {qirt_state()}")
    print(run("look"))
    sys.exit(1)


def main() -> None:
    log = open("qirt.log", "w")
    qirt = subprocess.Popen(["qirt"], stdout=log, stderr=log)
    wait("qirt to show", lambda: qirt_state() == "shown")
    print("qirt shows")
    if DESKTOP == "GNOME":
        # The desktop's "Add Keyboard Shortcuts" dialog, started by D-Bus: nothing tells that
        # it shows. Its first click only focuses it.
        time.sleep(3)
        run("shot", "/tmp/hidekey-dialog.png")
        run("click", "840", "336")
        time.sleep(1)
        run("click", "840", "336")
        print("GNOME asked to add the key; Add clicked (/tmp/hidekey-dialog.png)")

    other = subprocess.Popen([sys.executable, "-c", OTHER])
    time.sleep(3)  # mapped and focused: nothing on the accessibility bus tells
    for press in range(1, 7):
        # The other program has the focus for every press: a click in it, away from qirt.
        run("click", "640", "700")
        time.sleep(0.5)
        before = qirt_state()
        run("keys", "ctrl+alt+shift+h")
        expected = "hidden" if before == "shown" else "shown"
        wait(f"press {press} to leave qirt {expected}", lambda: qirt_state() == expected)
        print(f"press {press}: {expected}")
    other.kill()
    qirt.terminate()
    qirt.wait()
    log.close()
    with open("qirt.log") as f:
        errors = f.read()
    if "did not register" in errors:
        print("FAIL: " + errors)
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
