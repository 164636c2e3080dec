#!/usr/bin/env python3
"""Hostile drops, each a real drag from another program: what the error box says (or that no
box opens), that the window still loads a good file afterwards, and that the dropped file is
unchanged. qirt runs without the capabilities that let root read any file, so that a file
without read permission is one it cannot open."""
import hashlib
import os
import stat
import tempfile
import threading
import time

import harness

OPEN_FAILS = "ファイル {} は開けません."


def fingerprint(path):
    """What must not change: the kind, size, mode and times of the file, and its bytes."""
    st = os.lstat(path)
    digest = ""
    if stat.S_ISREG(st.st_mode) and os.access(path, os.R_OK):
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
    return (stat.S_IFMT(st.st_mode), st.st_size, st.st_mode, st.st_mtime_ns, digest)


def shown(path) -> str:
    """A path as the error box shows it: newlines as a visible mark."""
    return os.fsdecode(path).replace("\n", "\u240a")


class Case:
    def __init__(self, name, make, message=None, title=None, unchanged=True, during=None):
        self.name, self.make, self.message, self.title = name, make, message, title
        self.unchanged, self.during = unchanged, during


def cases(tmp):
    def fifo(name="fifo"):
        path = os.path.join(tmp, name)
        os.mkfifo(path)
        return path

    def loop():
        a, b = os.path.join(tmp, "loop-a"), os.path.join(tmp, "loop-b")
        os.symlink(b, a)
        os.symlink(a, b)
        return a

    def unreadable():
        path = harness.write(os.path.join(tmp, "secret.txt"), b"secret\n")
        os.chmod(path, 0)
        return path

    big = os.path.join(tmp, "shrinking.txt")

    def shrinking():
        line = b"%s\n" % (b"s" * 63)
        with open(big, "wb") as f:
            f.write(line * (4 << 20))  # 256 MiB: long enough to be cut while it loads
        return big

    def cut_while_loading():
        time.sleep(0.05)
        os.truncate(big, 64 * 3)

    def long_line():
        return harness.write(os.path.join(tmp, "long.txt"), b"L" * (100 << 20) + b"\nnext\n")

    def newline_name():
        return harness.write(os.path.join(tmp, "two\nlines.txt"), b"from a name with a newline\n")

    def long_name():
        path = tmp
        while len(path) < 3700:
            path = os.path.join(path, "d" * 200)
        os.makedirs(path)
        return harness.write(os.path.join(path, "f" * (3999 - len(path))), b"from a long name\n")

    return [
        Case("a FIFO", lambda: fifo(), message=lambda p: OPEN_FAILS.format(shown(p))),
        Case("/dev/zero", lambda: "/dev/zero", message=lambda p: OPEN_FAILS.format(p)),
        Case("a symlink loop", loop),  # cannot be queried: skipped without a word
        Case("a file without read permission", unreadable, message=lambda p: OPEN_FAILS.format(p)),
        Case("a file truncated while it loads", shrinking, title=None, unchanged=False,
             during=cut_while_loading),
        Case("a 100 MB line", long_line, title="L"),
        Case("a name with a newline", newline_name, title="from a name with a newline"),
        Case("a name of 4000 bytes", long_name, title="from a long name"),
        Case("a name holding markup", lambda: fifo("<font color=red>REDREDRED<font>"),
             message=lambda p: OPEN_FAILS.format(shown(p))),
    ]


def test(desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = tempfile.mkdtemp(prefix="qirt-hostile-")
    os.chmod(tmp, 0o755)
    for n, case in enumerate(cases(tmp)):
        path = case.make()
        before = fingerprint(path)
        worker = threading.Thread(target=case.during) if case.during else None
        desktop.events.mark()
        qirt.drop([path])
        if worker:
            worker.start()
            worker.join()
        if case.message:
            text = qirt.error_box()
            if text != case.message(path):
                harness.fail(f"{case.name}: the box says {text!r}, not {case.message(path)!r}")
            qirt.dismiss_error_box()
        if case.title == "L":
            harness.wait_for(lambda: qirt.title().startswith("L" * 100), f"{case.name}: the line")
        elif case.title:
            qirt.wait_title(case.title)
        if case.unchanged and fingerprint(path) != before:
            harness.fail(f"{case.name}: the dropped file changed")
        # The window goes on working. Drops are taken in turn, so once the good file shows, what
        # the case did to the bar and any box it opened are there to see.
        good = harness.write(os.path.join(tmp, f"good-{n}.txt"), f"good after case {n}\n".encode())
        qirt.drop([good])
        qirt.wait_title(f"good after case {n}")
        if not case.message:
            qirt.no_error_box()
        titles = desktop.events.wait(lambda e: harness.is_bar_text(e) and e["name"] == f"good after case {n}",
                                     "the good file's line among the events") and desktop.events.titles()
        if not case.title and not case.during and titles != [f"good after case {n}"]:
            harness.fail(f"{case.name}: the bar showed {titles!r} before the good file")
        print(f"ok: {case.name}", flush=True)

    code = qirt.close_by_button()
    if code != 0:
        harness.fail(f"exit code {code}")


def prefix():
    # Root reads every file whatever its mode; without these two capabilities it does not.
    if os.geteuid() == 0:
        return ["setpriv", "--bounding-set=-dac_override,-dac_read_search", "--inh-caps=-all", "--"]
    return []


if __name__ == "__main__":
    harness.run(test, prefix=prefix())
