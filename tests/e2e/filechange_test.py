#!/usr/bin/env python3
"""Files changed by other programs while qirt shows them, at every size at which qirt reads a
file another way: copied (under 1 MiB), mapped and split on one thread (under 4 MiB), on two
(under 16 MiB), and read on another thread while the window answers (16 MiB and more).

For each writer and size the real qirt shows line 3 of a dropped file, the writer runs, and
then: qirt lives; the writer was held up no longer than the copy of the lines takes; the file
ends as the writer made it; and the next wheel notch shows line 4 of the load, or, where the
file changed with no notice that qirt could act on (an open with O_TRUNC for reading only, a
lease-break time that ran out while qirt was stopped), the bar is empty and the box says that
the file cannot be opened. A changed line is never shown."""
import os
import signal
import subprocess
import sys
import tempfile
import time

import harness

# Seconds: a writer kept waiting longer is one that qirt did not hear. Well short of the kernel's
# lease-break time (45 s), after which a writer goes on whether qirt heard or not; well above the
# copy that lets it go (under 2 s for 32 MiB under the sanitizers on a loaded machine).
LET_GO = 20
OPEN_FAILS = "ファイル {} は開けません."

SIZES = {"512KiB": 512 << 10, "2MiB": 2 << 20, "8MiB": 8 << 20, "32MiB": 32 << 20}


def waited(argv_of):
    """A writer that runs the command argv_of(path) and returns how long it waited."""
    def run(path: str) -> float:
        started = time.monotonic()
        try:
            subprocess.run(argv_of(path), input=b"PATCHED\n", check=True, timeout=LET_GO,
                           capture_output=True)
        except subprocess.TimeoutExpired:
            harness.fail(f"{argv_of(path)} waited more than {LET_GO} s for qirt to let the file go")
        return time.monotonic() - started
    return run


def python(code: str):
    return waited(lambda p: [sys.executable, "-c", "import os, sys; p = sys.argv[1]; " + code, p])


def coreutils_truncate(path: str) -> float:
    """coreutils' truncate opens without waiting: refused with EAGAIN while qirt copies, it is
    tried again as a user would, until it goes through."""
    started = time.monotonic()
    while subprocess.run(["truncate", "-s", "0", path], capture_output=True).returncode != 0:
        if time.monotonic() - started > LET_GO:
            harness.fail(f"truncate -s 0 was refused for more than {LET_GO} s")
        time.sleep(0.05)
    return time.monotonic() - started


# name: (the writer, what the file holds afterwards given what it held (None: no file), and
# whether qirt can keep the lines of a mapped file)
WRITERS = {
    "append": (waited(lambda p: ["sh", "-c", 'echo x >> "$1"', "sh", p]), lambda b: b + b"x\n", True),
    "write-in-place": (waited(lambda p: ["dd", "of=" + p, "conv=notrunc", "status=none"]),
                       lambda b: b"PATCHED\n" + b[8:], True),
    "truncate(2)": (python("os.truncate(p, 0)"), lambda b: b"", True),
    "ftruncate": (python("fd = os.open(p, os.O_RDWR); os.ftruncate(fd, 100)"), lambda b: b[:100],
                  True),
    "coreutils-truncate": (coreutils_truncate, lambda b: b"", True),
    "rdonly-trunc": (python("os.close(os.open(p, os.O_RDONLY | os.O_TRUNC))"), lambda b: b"", False),
    # Cut with no break, then opened to write: the copy that lets the writer go meets the lost
    # pages on its own thread.
    "rdonly-trunc-then-append": (
        python("os.close(os.open(p, os.O_RDONLY | os.O_TRUNC)); open(p, 'ab').write(b'x')"),
        lambda b: b"x", False),
    "remove": (waited(lambda p: ["rm", p]), None, True),
    "rename-over": (waited(lambda p: ["sh", "-c", 'echo new > "$1.new" && mv "$1.new" "$1"', "sh", p]),
                    lambda b: b"new\n", True),
    "punch-hole": (waited(lambda p: ["fallocate", "--punch-hole", "--offset", "0", "--length",
                                     "64KiB", p]),
                   lambda b: b"\0" * 65536 + b[65536:], True),
}


def text(size: int) -> bytes:
    lines = [b"line %07d of the load\n" % i for i in range(size // 22 + 1)]
    return b"".join(lines)[:size]


def expect_lost(qirt: harness.Qirt, path: str, case: str) -> None:
    """The lines are gone and said to be: an empty bar, the box for the file."""
    qirt.wheel(5)
    message = qirt.error_box()
    if message != OPEN_FAILS.format(path):
        harness.fail(f"{case}: the box says {message!r}")
    qirt.dismiss_error_box()
    qirt.wait_title("")


def expect_kept(qirt: harness.Qirt, case: str) -> None:
    qirt.wheel(5)
    qirt.wait_title("line 0000004 of the load")
    qirt.no_error_box()


def show_line_3(qirt: harness.Qirt, path: str) -> None:
    qirt.drop([path])
    qirt.wait_title("line 0000000 of the load")
    qirt.wheel(5, 3)
    qirt.wait_title("line 0000003 of the load")


def writers_at_every_size(qirt: harness.Qirt, tmp: str) -> None:
    for size_name, size in SIZES.items():
        content = text(size)
        for writer, (write, after, keeps) in WRITERS.items():
            case = f"{writer} at {size_name}"
            print(case, flush=True)
            path = harness.write(os.path.join(tmp, f"{size_name}-{writer}.txt"), content)
            show_line_3(qirt, path)
            seconds = write(path)
            if qirt.process.poll() is not None:
                harness.fail(f"{case}: qirt ended with {qirt.process.returncode}")
            if after is not None:
                with open(path, "rb") as f:
                    if f.read() != after(content):
                        harness.fail(f"{case}: the file is not as the writer made it")
            copied = size < (1 << 20)
            if keeps or copied:
                expect_kept(qirt, case)
            else:
                expect_lost(qirt, path, case)
            print(f"  the writer waited {seconds:.3f} s; lines "
                  f"{'kept' if keeps or copied else 'lost, and said'}", flush=True)
            if os.path.exists(path):
                os.remove(path)


def answered_too_late(qirt: harness.Qirt, tmp: str) -> None:
    """qirt stopped for longer than the lease-break time: the writer goes on and changes the
    file, and qirt, continued, must not show what it wrote."""
    setting = "/proc/sys/fs/lease-break-time"
    try:
        with open(setting) as f:
            former = f.read().strip()
        with open(setting, "w") as f:
            f.write("1")
    except OSError:
        print("the lease-break time cannot be set here: the late answer is left untried")
        return
    try:
        for size_name in ("2MiB", "32MiB"):
            content = text(SIZES[size_name])
            path = harness.write(os.path.join(tmp, f"late-{size_name}.txt"), content)
            show_line_3(qirt, path)
            qirt.process.send_signal(signal.SIGSTOP)
            try:
                WRITERS["write-in-place"][0](path)
            finally:
                qirt.process.send_signal(signal.SIGCONT)
            message = qirt.error_box()
            if message != OPEN_FAILS.format(path):
                harness.fail(f"answered too late at {size_name}: the box says {message!r}")
            qirt.dismiss_error_box()
            qirt.wait_title("")
            print(f"answered too late at {size_name}: lines lost, and said", flush=True)
    finally:
        with open(setting, "w") as f:
            f.write(former)


def no_memory_for_the_copy(qirt: harness.Qirt, tmp: str, headroom: int, case: str) -> None:
    """The copy cannot have its memory (an address-space limit, as prlimit sets one): the lines
    go, the box names the file, the writer goes on, and no line of them is asked for after."""
    if harness.under_address_sanitizer():
        print("no memory for the copy: left untried under AddressSanitizer, which reserves more "
              "address space than any limit leaves", flush=True)
        return
    content = text(15 << 20)
    path = harness.write(os.path.join(tmp, f"no-memory-{headroom}.txt"), content)
    show_line_3(qirt, path)
    pid = str(qirt.process.pid)
    limit = harness.vm_size(qirt.process.pid) + headroom
    subprocess.run(["prlimit", "--pid", pid, f"--as={limit}:unlimited"], check=True)
    try:
        seconds = WRITERS["append"][0](path)
        message = qirt.error_box()
        if message != OPEN_FAILS.format(path):
            harness.fail(f"{case}: the box says {message!r}")
        qirt.dismiss_error_box()
        qirt.wait_title("")
        qirt.desktop.xdotool("key", "End")
        # Taken after the key, so shown once the key was.
        qirt.drop([harness.write(os.path.join(tmp, "after-no-memory.txt"), b"after the key\n")])
        qirt.wait_title("after the key")
        qirt.no_error_box()
    finally:
        subprocess.run(["prlimit", "--pid", pid, "--as=unlimited:unlimited"], check=True)
    with open(path, "rb") as f:
        if f.read() != content + b"x\n":
            harness.fail(f"{case}: the file is not as the writer made it")
    print(f"{case}: the writer waited {seconds:.3f} s; lines lost, and said", flush=True)


def test(_desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = tempfile.mkdtemp(prefix="qirt-change-")
    writers_at_every_size(qirt, tmp)
    answered_too_late(qirt, tmp)
    no_memory_for_the_copy(qirt, tmp, 10 << 20, "no memory for the copy")
    if qirt.process.poll() is not None:
        harness.fail(f"qirt ended with {qirt.process.returncode}")


if __name__ == "__main__":
    harness.run(test)
