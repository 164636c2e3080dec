#!/usr/bin/env python3
"""A file changed by another program while its lines are shown: a large file is read from the
disk as it is shown, not copied, so the writer waits for qirt to take a copy, which it does at
once. Truncated and then rewritten, the file's old lines still show, and qirt lives on."""
import os
import subprocess
import sys
import tempfile
import time

import harness

LET_GO = 10  # seconds: a writer kept waiting longer is one that qirt did not hear


def test(_desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = tempfile.mkdtemp(prefix="qirt-change-")
    path = os.path.join(tmp, "shown.txt")
    harness.write(path, b"".join(b"line %06d\n" % i for i in range(1 << 18)))  # 3 MiB
    qirt.drop([path])
    qirt.wait_title("line 000000")
    qirt.wheel(5)
    qirt.wait_title("line 000001")

    started = time.monotonic()
    try:
        # truncate(2), which waits; coreutils' truncate opens the file without waiting, and is
        # refused (EAGAIN) while qirt takes its copy.
        subprocess.run([sys.executable, "-c", "import os, sys; os.truncate(sys.argv[1], 0)", path],
                       check=True, timeout=LET_GO)
    except subprocess.TimeoutExpired:
        harness.fail(f"truncate waited more than {LET_GO} s for qirt to let the file go")
    print(f"truncate went on after {time.monotonic() - started:.3f} s", flush=True)
    with open(path, "wb") as f:
        f.write(b"rewritten\n")

    qirt.wheel(5)
    qirt.wait_title("line 000002")
    qirt.wheel(4, 2)
    qirt.wait_title("line 000000")
    if qirt.process.poll() is not None:
        harness.fail(f"qirt ended with {qirt.process.returncode}")
    qirt.no_error_box()
    os.remove(path)


if __name__ == "__main__":
    harness.run(test)
