#!/usr/bin/env python3
"""Finding one's place with the keyboard alone, with a screen reader: Ctrl+F, a word typed
(either case), Return finds it and Orca says the line with its number; Return goes on and Shift+Return
back; a text that is not there says so and moves nothing; Esc closes the field, and F3 finds
again without it; Ctrl+G goes to a line."""
import os
import tempfile

import pyatspi

import harness
from speech import Orca


def line(i: int) -> str:
    return f"{i}番目の行、栞 Mark を挟んだ所" if i in (50, 150) else f"{i}番目の行の本文です"


def test(desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = tempfile.mkdtemp(prefix="qirt-find-")
    path = harness.write(os.path.join(tmp, "book.txt"),
                         "".join(line(i) + "\n" for i in range(200)).encode())
    orca = Orca(desktop)
    events = desktop.events
    spoken = {}
    events.mark()
    qirt.drop([path])
    qirt.wait_title(line(0))
    harness.click_back(desktop, qirt, events)

    def type_in_field(text: str) -> None:
        desktop.xdotool("key", "ctrl+a", "BackSpace")
        desktop.xdotool("type", text)
        harness.wait_for(lambda: harness.field_text() == text,
                         lambda: f"the field to hold {text!r}, not {harness.field_text()!r}")
        orca.quiet()  # the echo of the keys typed

    events.mark()
    desktop.xdotool("key", "ctrl+f")
    events.wait_focus("text", "検索")
    type_in_field("mark")
    orca.mark()
    desktop.xdotool("key", "Return")
    qirt.wait_title(line(50))
    spoken["Return"] = orca.expect_line_once("the line found, its number first", f"51行目 {line(50)}")

    orca.mark()
    desktop.xdotool("key", "Return")
    qirt.wait_title(line(150))
    spoken["Return again"] = orca.expect_line_once("the next place", f"151行目 {line(150)}")

    orca.mark()
    desktop.xdotool("key", "shift+Return")
    qirt.wait_title(line(50))
    spoken["Shift+Return"] = orca.expect_line_once("the place before", f"51行目 {line(50)}")

    events.mark()
    orca.mark()
    desktop.xdotool("key", "Escape")
    events.wait_focus("slider")
    # Orca says the slider as the focus comes back to it; a line found before it has done so
    # would be said twice, with the slider and on its own.
    orca.expect("the slider, back in focus", lambda s: any("位置" in u for u in s))
    orca.quiet()
    if harness.find_accessible(lambda n: n.getRoleName() == "text"
                               and n.getState().contains(pyatspi.STATE_SHOWING)) is not None:
        harness.fail(f"the field still shows after Esc, holding {harness.field_text()!r}")
    orca.mark()
    desktop.xdotool("key", "F3")
    qirt.wait_title(line(150))
    spoken["Esc, F3"] = orca.expect_line_once("the next place, found again", f"151行目 {line(150)}")

    events.mark()
    desktop.xdotool("key", "ctrl+f")
    events.wait_focus("text", "検索")
    type_in_field("absent")
    orca.mark()
    desktop.xdotool("key", "Return")
    orca.expect("that nothing was found", lambda s: "見つかりません" in s)
    spoken["Return, not found"] = orca.spoken()
    if qirt.title() != line(150):
        harness.fail(f"a find that found nothing moved the bar to {qirt.title()!r}")

    events.mark()
    desktop.xdotool("key", "Escape")
    events.wait_focus("slider")

    events.mark()
    desktop.xdotool("key", "ctrl+g")
    events.wait_focus("text", "行へ移動")
    type_in_field("100")
    orca.mark()
    desktop.xdotool("key", "Return")
    qirt.wait_title(line(99))
    spoken["Ctrl+G 100"] = orca.expect_line_once("the line gone to", f"100行目 {line(99)}")
    qirt.no_error_box()

    for what, said in spoken.items():
        print(f"spoken after {what}: {said!r}", flush=True)


if __name__ == "__main__":
    harness.run(test)
