#!/usr/bin/env python3
"""The encoding chosen by hand, with the keyboard: Shift+F10, the popup menu's "文字コード",
an encoding; the bar reads the same line in it at once. "自動" reads it as detected again, and
a choice lasts until the next drop, which is read as detected, "自動" naming what was."""
import os
import tempfile

import harness

TEXT = "一行目の文"


def choose(desktop: harness.Desktop, label: str) -> None:
    """Chooses the item whose name starts with label in the menu "文字コード", by its keys;
    fails when there is none."""
    events = desktop.events
    events.mark()
    desktop.xdotool("key", "shift+F10")
    events.wait_showing("popup menu")
    for name in ("タイマー", "文字コード"):
        events.mark()
        desktop.xdotool("key", "Down")
        events.wait(lambda e: e.get("type", "").endswith("focused") and e.get("on") == 1
                    and e.get("name") == name, f"the focus on {name!r}")
    events.mark()
    desktop.xdotool("key", "Right")
    for _ in range(40):
        focused = events.wait(lambda e: e.get("type", "").endswith("focused") and e.get("on") == 1
                              and e.get("role") in ("menu item", "check menu item", "radio menu item"),
                              "the focus on an item of the menu 文字コード")
        if focused.get("name", "").startswith(label):
            break
        events.mark()
        desktop.xdotool("key", "Down")
    else:
        harness.fail(f"no item {label!r} in the menu 文字コード")
    desktop.xdotool("key", "Return")


def test(desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = tempfile.mkdtemp(prefix="qirt-encoding-")
    sjis = (TEXT + "\r\n二行目\r\n").encode("cp932")
    as_euc = sjis.split(b"\r\n")[0].decode("euc-jp", errors="replace")
    events = desktop.events
    events.mark()
    qirt.drop([harness.write(os.path.join(tmp, "sjis.txt"), sjis)])
    qirt.wait_title(TEXT)
    harness.click_back(desktop, qirt, events)

    choose(desktop, "EUC-JP")
    harness.wait_for(lambda: qirt.title() not in (TEXT, ""),
                     lambda: f"the line read as EUC-JP, not {qirt.title()!r}")
    if qirt.title().replace("\ufffd", "") != as_euc.replace("\ufffd", ""):
        harness.fail(f"the line reads {qirt.title()!r} as EUC-JP; Python reads {as_euc!r}")
    choose(desktop, "自動")
    qirt.wait_title(TEXT)

    choose(desktop, "Big5")
    harness.wait_for(lambda: qirt.title() != TEXT, "the line read as Big5")
    qirt.drop([harness.write(os.path.join(tmp, "again.txt"), sjis)])
    qirt.wait_title(TEXT)
    # The menu names what was detected for the new file; the window's tests see it checked.
    choose(desktop, "自動 (CP932)")
    qirt.wait_title(TEXT)
    qirt.no_error_box()



if __name__ == "__main__":
    harness.run(test)
