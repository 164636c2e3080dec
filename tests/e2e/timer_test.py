#!/usr/bin/env python3
"""Auto-advance as a user turns it on: the window made taller, "タイマー" chosen from the
popup menu, and every text the bar shows recorded through a round of the file: the long line
view by view, the last line, the first again. It goes at its first pace, a line a second and a
sideways view every fifth of a second, which a screen reader follows: at the fastest, a view
lasts 20 ms and can be gone before a reader on a loaded machine has read it."""
import os
import tempfile

import harness


def test(desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = tempfile.mkdtemp(prefix="qirt-timer-")
    long_line = "".join(chr(ord("a") + i % 26) for i in range(150))
    path = harness.write(os.path.join(tmp, "auto.txt"), ("first\r\n" + long_line + "\r\nlast\r\n").encode())
    qirt.drop([path])
    qirt.wait_title("first")

    qirt.start_auto_advance()

    # Every text the bar shows, in order: a round through the file, from the long line to the
    # first line again after the last.
    def round_trip():
        seen = desktop.events.titles()
        start = seen.index(long_line) if long_line in seen else None
        if start is None or "last" not in seen[start:]:
            return None
        end = seen.index("last", start)
        return seen[start:end + 2] if "first" in seen[end:end + 2] else None

    seen = harness.wait_for(round_trip, lambda: f"a round through the file, seen {desktop.events.titles()[:40]!r}")
    views = seen[1:-2]
    if len(views) < 3:
        harness.fail(f"too few sideways views: {seen!r}")
    offsets = [len(long_line) - len(t) for t in views]
    if any(not long_line.endswith(t) for t in views) or offsets != sorted(set(offsets)):
        harness.fail(f"the long line did not scroll sideways, view after view: {seen!r}")
    if seen[-2:] != ["last", "first"]:
        harness.fail(f"the text did not move on and wrap to the first line: {seen!r}")


if __name__ == "__main__":
    harness.run(test)
