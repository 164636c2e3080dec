#!/usr/bin/env python3
"""What a user waits for: a file dropped on the bar of a freshly started qirt, from the release
of the mouse button to the first line painted in the bar, in the real window under Xvfb with
openbox, the drop a real drag from another program. The paint is the window's last DAMAGE
event before AT-SPI tells that the bar shows the first line, as paintwatch reports it. Then,
from the same release, the time until every line is indexed: until the position slider's range,
read over AT-SPI, holds the last line (both read coarsely, every 20 ms, so that they take no
core from qirt). Beside them, in the same run, `wc -l` on the same file, warm in the page cache
like the dropped one. Five runs of each, medians and the ratios.

    dbus-run-session -- /usr/bin/python3 bench/drop_bench.py build [SIZE_MIB...]

Sizes default to 1, 10, 100, 1024 and 4096 MiB of 40-byte lines.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

RUNS = 5


def make(folder: str, mib: int) -> str:
    path = os.path.join(folder, f"{mib}MiB.txt")
    block = b"".join(b"line %034d\n" % i for i in range(1 << 14))  # 40-byte lines
    size = mib << 20
    with open(path, "wb") as f:
        for _ in range(size // len(block)):
            f.write(block)
        f.write(block[:size % len(block)])  # exactly the size named: 1 MiB is mapped
    subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
    return path


def wc(path: str) -> float:
    start = time.monotonic()
    subprocess.run(["wc", "-l", path], stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


def drop(build: str, path: str, first: str, last: int):
    """Seconds from the release to the first line painted, and to every line indexed."""
    desktop = harness.Desktop()
    try:
        qirt = harness.Qirt(desktop, os.path.join(build, "window", "qirt"))
        bar = harness.wait_for(harness.accessible_bar, "the bar", interval=0.05)
        paints = desktop.start([os.path.join(build, "bench", "paintwatch"), qirt.window],
                               stdout=subprocess.PIPE, text=True)
        if paints.stdout.readline().strip() != "ready":
            harness.fail("paintwatch did not start")
        slider = harness.find_accessible(
            lambda n: n.getRoleName() == "slider" and n.name == "位置").queryValue()
        qirt.drop([path])
        while bar.name != first:
            if time.monotonic() - qirt.released > 120:
                harness.fail(f"the first line did not show within 2 minutes: {bar.name!r}")
            time.sleep(0.02)
        shown = time.monotonic()
        while slider.maximumValue != last:
            if time.monotonic() - qirt.released > 120:
                harness.fail(f"the range reached {slider.maximumValue}, not {last}, in 2 minutes")
            time.sleep(0.02)
        indexed = time.monotonic() - qirt.released
        time.sleep(0.2)  # the last paint's event on its way
        paints.terminate()
        # The window is painted once as the drop ends, and once more with the first line; later
        # paints are the slider's range growing.
        painted = [float(t) for t in paints.communicate()[0].split()
                   if qirt.releasing < float(t) <= shown]
        if not painted:
            harness.fail("the bar shows the first line, and no paint was seen before")
        return painted[-1] - qirt.released, indexed
    finally:
        desktop.close()


def main() -> None:
    build = os.path.abspath(sys.argv[1])
    sizes = [int(s) for s in sys.argv[2:]] or [1, 10, 100, 1024, 4096]
    folder = tempfile.mkdtemp(prefix="qirt-dropbench-")
    print("| file | `wc -l` | drop to first line (min–max) | ratio | drop to every line (min–max) "
          "| ratio |")
    print("|---|---|---|---|---|---|")
    for mib in sizes:
        path = make(folder, mib)
        first = "line " + "0" * 34
        last = (mib << 20) // 40 + (1 if (mib << 20) % 40 else 0) - 1
        firsts, wholes, wcs = [], [], []
        for _ in range(RUNS):
            wcs.append(wc(path))
            shown, indexed = drop(build, path, first, last)
            firsts.append(shown)
            wholes.append(indexed)
        w = statistics.median(wcs)
        f, i = statistics.median(firsts), statistics.median(wholes)
        print(f"| {mib} MiB | {w * 1000:.0f} ms | {f * 1000:.0f} ms ({min(firsts) * 1000:.0f}–"
              f"{max(firsts) * 1000:.0f}) | {f / w:.2f} × | {i * 1000:.0f} ms "
              f"({min(wholes) * 1000:.0f}–{max(wholes) * 1000:.0f}) | {i / w:.1f} × |", flush=True)
        os.remove(path)


if __name__ == "__main__":
    main()
