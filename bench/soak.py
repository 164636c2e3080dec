#!/usr/bin/env python3
"""Soak: auto-advance at 0.1 s a line for a while (default 10 minutes) over mixed long and short
lines, in the real window under Xvfb, with the resident memory of qirt sampled every 10 s.
Prints the samples and the growth after the first minute. Run by hand, not in CI:

    dbus-run-session -- /usr/bin/python3 bench/soak.py build/window/qirt [SECONDS]
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402


def rss_kib(pid: int) -> int:
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def soak(seconds: float):
    def test(_desktop: harness.Desktop, qirt: harness.Qirt) -> None:
        tmp = tempfile.mkdtemp(prefix="qirt-soak-")
        lines = []
        for i in range(2000):
            if i % 3 == 0:
                lines.append(("長い行" * (20 + i % 40) + f" {i}").encode("cp932"))
            else:
                lines.append(f"short line {i}".encode())
        path = harness.write(os.path.join(tmp, "mixed.txt"), b"\r\n".join(lines) + b"\r\n")
        qirt.drop([path])
        harness.wait_for(lambda: qirt.title() != "", "the first line")

        qirt.start_auto_advance(fastest=True)  # speed 1: 0.1 s a line
        pid = qirt.process.pid
        start = time.monotonic()
        samples = []
        while time.monotonic() - start < seconds:
            time.sleep(10)
            samples.append((round(time.monotonic() - start), rss_kib(pid), qirt.title()[:20]))
            print(f"{samples[-1][0]:5d} s  {samples[-1][1]} KiB  {samples[-1][2]!r}", flush=True)
        after_minute = [kib for t, kib, _ in samples if t >= 60]
        if after_minute:
            growth = after_minute[-1] - after_minute[0]
            print(f"resident after 1 min: {after_minute[0]} KiB, at the end: {after_minute[-1]} KiB, "
                  f"growth {growth} KiB, peak {max(after_minute)} KiB", flush=True)
            if growth >= 1024:
                harness.fail(f"resident memory grew by {growth} KiB after the first minute")
        if len({title for _, _, title in samples}) < min(len(samples), 3):
            harness.fail("the bar did not advance")

    return test


if __name__ == "__main__":
    duration = float(sys.argv[2]) if len(sys.argv) > 2 else 600
    del sys.argv[2:]
    harness.run(soak(duration))
