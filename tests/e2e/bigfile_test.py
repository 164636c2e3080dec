#!/usr/bin/env python3
"""A big file dropped on the bar: while it loads, the window goes on answering, so the bar's
text can be read over AT-SPI at any moment (the former line, until the new one replaces it),
and when the load is done the first line of the big file shows. The file is held open for
writing meanwhile, as a program still writing it would: it cannot be leased, so qirt takes the
slow way, a copy. Meanwhile another program truncates the file still shown, which is large
enough to be read in place: qirt copies its lines at once, and that program goes on before
the load ends."""
import os
import subprocess
import sys
import tempfile
import time

import harness

# Long enough to read that a window frozen by it would be seen: 2 GiB of 64-byte lines.
SIZE = 2 << 30
# A window that does not answer while the file loads answers once, after it, or a few times
# with a long silence between. One that answers is asked many times, each answer quick beside
# the load. Judged against the load's own time, not a clock, so a loaded machine, which slows
# both, does not fail it.
MIN_ANSWERS = 5
LONGEST_SHARE = 0.5  # of the load's time: an answer that took longer is a window that froze


def big_file(folder: str) -> str:
    path = os.path.join(folder, "big.txt")
    block = b"".join(b"big line %054d\n" % i for i in range(1 << 14))
    with open(path, "wb") as f:
        for _ in range(SIZE // len(block)):
            f.write(block)
    return path


def test(_desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = tempfile.mkdtemp(prefix="qirt-big-")
    try:
        small = harness.write(os.path.join(tmp, "small.txt"), b"the small file\n" * (1 << 17))
        qirt.drop([small])
        qirt.wait_title("the small file")
        path = big_file(tmp)
        bar = harness.accessible_bar()
        writer = open(path, "r+b")  # held open across the drop
        qirt.drop([path])
        released = time.monotonic()
        slowest, answers = 0.0, 0
        # truncate(2), which waits for qirt to let the file go.
        truncating = subprocess.Popen([sys.executable, "-c",
                                       "import os, sys; os.truncate(sys.argv[1], 0)", small])
        truncated_while_loading = False
        while True:
            asked = time.monotonic()
            title = bar.name
            slowest = max(slowest, time.monotonic() - asked)
            answers += 1
            if title != "the small file":
                break
            truncated_while_loading = truncated_while_loading or truncating.poll() is not None
            if time.monotonic() - released > harness.PATIENCE:
                harness.fail(f"the big file did not load within {harness.PATIENCE} s" + qirt.seen())
            time.sleep(0.05)
        loaded = time.monotonic() - released
        writer.close()
        print(f"loaded in {loaded:.2f} s; {answers} answers, the slowest in {slowest:.3f} s", flush=True)
        if title != "big line " + "0" * 54:
            harness.fail(f"the bar shows {title!r} after the load")
        if answers < MIN_ANSWERS or slowest > LONGEST_SHARE * loaded:
            harness.fail(f"{answers} answers while the file loaded in {loaded:.2f} s, the slowest in "
                         f"{slowest:.2f} s: the window froze")
        truncating.wait(timeout=harness.PATIENCE)
        if not truncated_while_loading:
            harness.fail("the file shown was let go only after the load")
    finally:
        for name in os.listdir(tmp):
            os.remove(os.path.join(tmp, name))


if __name__ == "__main__":
    harness.run(test)
