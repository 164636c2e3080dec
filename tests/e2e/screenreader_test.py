#!/usr/bin/env python3
"""qirt with a real screen reader: Orca, in this test's own D-Bus and accessibility session,
with what it would speak read from its debug log. After a wheel step, a sideways step, the
Down key and an auto-advance tick it must speak the new text, and on Tab the names of both
sliders. The first line of a large file, shown while the rest is indexed, is said once."""
import os
import re
import tempfile

import harness
from speech import Orca

# Large enough to be indexed while its first line shows: 1 GiB.
BIG = 1 << 30


def drop_and_come_back(desktop: harness.Desktop, qirt: harness.Qirt, orca: Orca, path: str,
                       first_line: str, what: str):
    """Drops the file from another program and clicks back on the bar; what Orca spoke then,
    the first line once."""
    # The drag comes from another program, which keeps the focus, as a file manager does; a
    # click on the bar brings the reader back to qirt, whose position slider has the focus and
    # tells the line. qirt is seen to have lost the focus first: a drag faster than any hand
    # leaves it no time to, and then there is nothing to come back to. Orca is seen to have
    # heard it too: a click back while Orca is still busy leaves both in its queue, where it
    # may take the two for nothing.
    events = desktop.events
    events.mark()
    heard = orca.position()
    source = qirt.drop([path], keep_source=True)
    qirt.wait_title(first_line)
    events.wait(lambda e: e.get("type") == "window:deactivate" and e.get("name") == "qirt",
                "qirt to lose the focus to the drag source")
    orca.wait_handled("window:deactivate", "qirt", since=heard)
    # Orca is seen to be in the other program too. It decides what a window's activation means
    # by how long ago the user's last input came, and under load it was seen to take the drag
    # source's for nothing; a user then clicks the program that they are in, and so does the
    # test.
    in_source = lambda: orca.last_locus(since=heard) == "drag source"  # noqa: E731
    clicks = 0
    while not harness.within(in_source, timeout=10):
        # A click that lands while the window manager still ends the drag may activate
        # nothing (seen on Debian 13: both windows deactivated, the click unanswered); a user
        # clicks again.
        if clicks == harness.PATIENCE // 10:
            harness.fail(f"Orca was not in the drag source after {clicks} clicks there; its "
                         f"locus went last to {orca.last_locus(since=heard)!r}" + orca.seen())
        sx, sy, sw, sh = desktop.visible("^drag source$")
        desktop.move(sx + sw // 2, sy + sh // 2)
        desktop.xdotool("click", "1")
        clicks += 1
    orca.forget_presented()
    orca.mark()
    x, y, _, _ = qirt.geometry()
    desktop.move(x + 300, y + 13)
    desktop.xdotool("click", "1")
    # Orca says the line as the slider's description, once: it was shown while another
    # program had the focus, and is not announced on top.
    spoken = orca.expect_line_once(what, first_line)
    source.kill()
    source.wait()
    # Gone from the accessibility bus too: the next drop's source, of the same name, is to be
    # known there before its drag, and this one must not stand in for it.
    harness.wait_for(lambda: harness.frame_named("drag source") is None,
                     "the drag source to leave the accessibility bus", give_up=orca.seen)
    return spoken


def test(desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = tempfile.mkdtemp(prefix="qirt-sr-")
    long_line = "".join(chr(ord("A") + i % 26) for i in range(200))
    path = harness.write(os.path.join(tmp, "read.txt"),
                         f"一行目の文\r\n二行目の文\r\n{long_line}\r\n最後の行\r\n".encode())
    orca = Orca(desktop)
    # A large file shows its first line while the rest is indexed: the line is said once, and
    # the range that grows meanwhile says nothing of its own.
    big = os.path.join(tmp, "big.txt")
    block = b"".join(b"big line %055d\n" % i for i in range(1 << 14))
    with open(big, "wb") as f:
        for _ in range(BIG // len(block)):
            f.write(block)
    big_first = "big line " + "0" * 55
    big_drop = drop_and_come_back(desktop, qirt, orca, big, big_first,
                                  "the first line of a large file")
    numbers = [u for u in big_drop if re.fullmatch(r"[\d.,]+", u)]
    if numbers:
        harness.fail(f"Orca spoke numbers as the index grew: {big_drop!r}")
    back = drop_and_come_back(desktop, qirt, orca, path, "一行目の文",
                              "the slider and the line on coming back")
    os.remove(big)

    orca.mark()
    qirt.wheel(5)
    qirt.wait_title("二行目の文")
    wheel_step = orca.expect_once("the next line after a wheel step", "二行目の文")

    orca.mark()
    qirt.wheel(5)
    qirt.wheel(5)  # the long line, then its view from byte 12
    qirt.wait_title(long_line[11:])
    orca.expect("the sideways view", lambda s: long_line[11:] in s)
    sideways = orca.spoken()

    orca.mark()
    desktop.xdotool("key", "Down")
    qirt.wait_title("最後の行")
    down_key = orca.expect_once("the line number and the new line after the Down key", "4行目 最後の行")

    # "タイマー" from the popup menu, below the bar: auto-advance, one line a second.
    qirt.start_auto_advance()
    orca.mark()
    orca.expect("the next line after a tick", lambda s: "一行目の文" in s)
    orca.expect("the line after it", lambda s: "二行目の文" in s)
    orca.expect("the long line, whole", lambda s: long_line in s)
    tick = orca.spoken()
    views = [u for u in tick if u != long_line and long_line.endswith(u)]
    if views:
        harness.fail(f"auto-advance spoke its sideways views: {views[:3]!r}")

    orca.mark()
    desktop.xdotool("key", "Tab")
    orca.expect("the speed slider's name", lambda s: any("速度" in u for u in s))
    desktop.xdotool("key", "Tab")
    orca.expect("the position slider's name", lambda s: any("位置" in u for u in s))
    tabs = orca.spoken()


    for what, spoken in (("click back", back), ("wheel step", wheel_step), ("sideways step", sideways), ("Down key", down_key),
                         ("tick", tick), ("Tab, Tab", tabs), ("drop of a large file", big_drop)):
        print(f"spoken after the {what}: {spoken!r}", flush=True)


if __name__ == "__main__":
    harness.run(test)
