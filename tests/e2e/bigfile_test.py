#!/usr/bin/env python3
"""A big file dropped on the bar shows its first line at once, before `wc -l` has counted the
same file's lines, while qirt indexes the rest; meanwhile the window goes on answering, so
the bar's text can be read over AT-SPI at any moment, and the position slider's range grows
until it holds every line. The file is held open for writing meanwhile, as a program still
writing it would: it cannot be leased, so qirt reads it as it indexes it. The file shown
before, large enough to be read in place, is let go at once: a program that truncates it
meanwhile goes on before the index ends. A file whose index outgrows the memory that qirt may
have is reported as lost, and qirt goes on."""
import os
import subprocess
import sys
import tempfile
import time

import harness

# Long enough to index that a window frozen by it would be seen: 2 GiB of 64-byte lines.
SIZE = 2 << 30
# A window that does not answer while the file is indexed answers once, after it, or a few
# times with a long silence between. One that answers is asked many times, each answer quick
# beside the index's time. Judged against the index's own time, not a clock, so a loaded
# machine, which slows both, does not fail it.
MIN_ANSWERS = 5
LONGEST_SHARE = 0.5  # of the load's time: an answer that took longer is a window that froze


def big_file(folder: str) -> str:
    path = os.path.join(folder, "big.txt")
    block = b"".join(b"big line %054d\n" % i for i in range(1 << 14))
    with open(path, "wb") as f:
        for _ in range(SIZE // len(block)):
            f.write(block)
    return path


def position_slider():
    return harness.find_accessible(lambda n: n.getRoleName() == "slider" and n.name == "位置")


OPEN_FAILS = "ファイル {} は開けません."


def index_past_the_memory(qirt: harness.Qirt, tmp: str) -> None:
    """A file of lines so short that their index outgrows what qirt may have (an address-space
    limit, as prlimit sets one): the index stops there, the box names the file, the bar
    empties, and qirt goes on: a file dropped after it is read."""
    if harness.under_address_sanitizer():
        print("index past the memory: left untried under AddressSanitizer, which reserves more "
              "address space than any limit leaves", flush=True)
        return
    # 64 MiB of two-byte lines: 32 Mi lines, 128 MiB of index.
    path = os.path.join(tmp, "short-lines.txt")
    with open(path, "wb") as f:
        for _ in range(64):
            f.write(b"a\n" * (1 << 19))
    # The big file goes first, with its memory, so that the limit counts from a small one.
    qirt.drop([harness.write(os.path.join(tmp, "before.txt"), b"read before it\n")])
    qirt.wait_title("read before it")
    pid = str(qirt.process.pid)
    # Room for the mapping, the index's threads and some of its index, not for all of it.
    limit = harness.vm_size(qirt.process.pid) + (128 << 20)
    subprocess.run(["prlimit", "--pid", pid, f"--as={limit}:unlimited"], check=True)
    try:
        qirt.drop([path])
        message = qirt.error_box()
        if message != OPEN_FAILS.format(path):
            harness.fail(f"index past the memory: the box says {message!r}")
        qirt.dismiss_error_box()
        qirt.wait_title("")
    finally:
        subprocess.run(["prlimit", "--pid", pid, "--as=unlimited:unlimited"], check=True)
    os.remove(path)
    qirt.drop([harness.write(os.path.join(tmp, "after.txt"), b"read after it\n")])
    qirt.wait_title("read after it")
    qirt.no_error_box()
    print("index past the memory: stopped, said, and qirt went on", flush=True)


def test(_desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = tempfile.mkdtemp(prefix="qirt-big-")
    try:
        small = harness.write(os.path.join(tmp, "small.txt"), b"the small file\n" * (1 << 17))
        qirt.drop([small])
        qirt.wait_title("the small file")
        path = big_file(tmp)
        last_line = SIZE // 64 - 1
        bar = harness.accessible_bar()
        slider = harness.wait_for(position_slider, "the position slider over AT-SPI")
        writer = open(path, "r+b")  # held open across the drop
        qirt.drop([path])
        released = time.monotonic()
        # The peer counts the same lines from the same moment on.
        counting = subprocess.Popen(["wc", "-l", path], stdout=subprocess.DEVNULL)
        # truncate(2), which waits for qirt to let the file go.
        truncating = subprocess.Popen([sys.executable, "-c",
                                       "import os, sys; os.truncate(sys.argv[1], 0)", small])
        harness.wait_for(lambda: bar.name != "the small file", "the big file's first line",
                         interval=0.01, give_up=qirt.seen)
        shown = time.monotonic() - released
        counted = counting.poll() is not None
        title = bar.name
        if title != "big line " + "0" * 54:
            harness.fail(f"the bar shows {title!r} after the drop")
        # Until the range holds every line, the window answers, each answer quick beside the
        # index's own time.
        slowest, answers = 0.0, 0
        while True:
            asked = time.monotonic()
            top = slider.queryValue().maximumValue
            title = bar.name
            slowest = max(slowest, time.monotonic() - asked)
            answers += 1
            if top == last_line:
                break
            if time.monotonic() - released > harness.PATIENCE:
                harness.fail(f"the range reached {top}, not {last_line}, within "
                             f"{harness.PATIENCE} s" + qirt.seen())
            time.sleep(0.05)
        indexed = time.monotonic() - released
        writer.close()
        counting.wait(timeout=harness.PATIENCE)
        print(f"first line in {shown:.3f} s, every line in {indexed:.2f} s; {answers} answers, "
              f"the slowest in {slowest:.3f} s", flush=True)
        if counted:
            harness.fail(f"wc -l had counted every line before the first line showed, "
                         f"{shown:.3f} s after the drop")
        if title != "big line " + "0" * 54:
            harness.fail(f"the bar shows {title!r} after the index, not line 0")
        if answers < MIN_ANSWERS or slowest > LONGEST_SHARE * indexed:
            harness.fail(f"{answers} answers while the file was indexed in {indexed:.2f} s, the "
                         f"slowest in {slowest:.2f} s: the window froze")
        truncating.wait(timeout=harness.PATIENCE)
        index_past_the_memory(qirt, tmp)
        if qirt.process.poll() is not None:
            harness.fail(f"qirt ended with {qirt.process.returncode}")
    finally:
        for name in os.listdir(tmp):
            os.remove(os.path.join(tmp, name))


if __name__ == "__main__":
    harness.run(test)
