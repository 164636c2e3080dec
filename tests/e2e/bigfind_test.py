#!/usr/bin/env python3
"""A find through a 1 GiB file, with the keyboard: the text looked for is in the last line
only, and nearly every eighth byte starts a place that looks like it for a while, so the find
takes a time that a frozen window would show. Meanwhile the window goes on answering over
AT-SPI. Then the same find again from line 1, and meanwhile another program truncates the
file: qirt lets the file go at once (the truncation ends while the find is still under way),
keeps its lines, and the find, started again over them, still reaches the last line."""
import os
import subprocess
import sys
import tempfile
import time

import harness

SIZE = 1 << 30
LINE = b"n12345! " * 7 + b"n12345!\n"  # 64 bytes, each "n12345!" a near miss for QUERY
QUERY = "needle!"
LAST = "the needle! in the last line"
# As for a load: a window that answers is asked many times during the find, each answer quick
# beside the find's own time; one that froze answers a few times, with a long silence between.
MIN_ANSWERS = 5
LONGEST_SHARE = 0.5


def big_file(folder: str) -> str:
    path = os.path.join(folder, "big.txt")
    block = LINE * (1 << 14)
    with open(path, "wb") as f:
        for _ in range(SIZE // len(block)):
            f.write(block)
        f.write(LAST.encode() + b"\n")
    return path


def find(desktop: harness.Desktop, events: harness.Events, key: str) -> None:
    """Opens the find field with QUERY in it, typed once and kept for the next time."""
    events.mark()
    desktop.xdotool("key", "ctrl+f")
    events.wait_focus("text", "検索")
    if harness.field_text() != QUERY:
        desktop.xdotool("type", QUERY)
        harness.wait_for(lambda: harness.field_text() == QUERY,
                         lambda: f"the field to hold {QUERY!r}, not {harness.field_text()!r}")
    desktop.xdotool("key", key)


def lease_break_time() -> int:
    with open("/proc/sys/fs/lease-break-time") as f:
        return int(f.read())


def test(desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    # The writer waits for qirt's copy of 1 GiB no longer than the kernel's lease-break time:
    # a test that set it short for a while and was cut short leaves it so.
    if lease_break_time() < 10:
        harness.fail(f"the kernel's lease-break time is {lease_break_time()} s, too short for "
                     "qirt to copy 1 GiB: a test cut short left it so (45 is the kernel's own)")
    tmp = tempfile.mkdtemp(prefix="qirt-bigfind-")
    first = LINE[:-1].decode()
    try:
        path = big_file(tmp)
        events = desktop.events
        events.mark()
        qirt.drop([path])
        qirt.wait_title(first)
        harness.click_back(desktop, qirt, events)
        bar = harness.accessible_bar()

        find(desktop, events, "Return")
        asked_from = time.monotonic()
        slowest, answers = 0.0, 0
        while True:
            asked = time.monotonic()
            title = bar.name
            slowest = max(slowest, time.monotonic() - asked)
            answers += 1
            if title != first:
                break
            if asked - asked_from > harness.PATIENCE:
                harness.fail(f"the find did not end within {harness.PATIENCE} s" + qirt.seen())
        took = time.monotonic() - asked_from
        print(f"found in {took:.2f} s; {answers} answers, the slowest in {slowest:.3f} s", flush=True)
        if title != LAST:
            harness.fail(f"the bar shows {title!r} after the find")
        if answers < MIN_ANSWERS or slowest > LONGEST_SHARE * took:
            harness.fail(f"{answers} answers while the find took {took:.2f} s, the slowest in "
                         f"{slowest:.2f} s: the window froze")

        # Back to line 1, and the same find again, with a writer.
        events.mark()
        desktop.xdotool("key", "Escape", "ctrl+g")
        events.wait_focus("text", "行へ移動")
        desktop.xdotool("type", "1")
        harness.wait_for(lambda: harness.field_text() == "1",
                         lambda: f"the field to hold '1', not {harness.field_text()!r}")
        desktop.xdotool("key", "Return", "Escape")
        qirt.wait_title(first)
        find(desktop, events, "Return")
        # truncate(2), which waits for qirt to let the file go.
        truncating = subprocess.Popen([sys.executable, "-c",
                                       "import os, sys; os.truncate(sys.argv[1], 0)", path])
        truncated = []

        def found() -> bool:
            if truncating.poll() is not None and not truncated:
                truncated.append(bar.name == first)
            return bar.name != first

        harness.wait_for(found, "the find with a writer to end", interval=0.01, give_up=qirt.seen)
        title = bar.name
        if title != LAST:
            harness.fail(f"the bar shows {title!r} after the find with a writer; the error box "
                         f"says {harness.error_box_text()!r}")
        truncating.wait(timeout=harness.PATIENCE)
        if truncated != [True]:
            harness.fail("the file was let go only after the find")
        if os.path.getsize(path) != 0:
            harness.fail("the writer's truncation did not happen")
        qirt.no_error_box()
    finally:
        for name in os.listdir(tmp):
            os.remove(os.path.join(tmp, name))


if __name__ == "__main__":
    harness.run(test)
