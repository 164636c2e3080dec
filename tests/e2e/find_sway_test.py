#!/usr/bin/env python3
"""The find field on Wayland, under a headless sway with a virtual keyboard: a file
pasted with Ctrl+V, Ctrl+F, a Japanese phrase typed, Return finds it, Return goes on, Esc and
F3 find again, and Ctrl+G goes to a line.

Usage: find_sway_test.py QIRT VIRTUALKEYBOARD"""
import os
import subprocess
import sys
import tempfile

import harness
from sway_test import APP_ID, Keyboard, Sway


def line(i: int) -> str:
    return f"{i}番目の行、栞を挟んだ所" if i in (50, 150) else f"{i}番目の行の本文です"


def main() -> None:
    binary, keyboard_binary = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="qirt-find-wayland-")
    path = harness.write(os.path.join(folder, "book.txt"),
                         "".join(line(i) + "\n" for i in range(200)).encode())
    sway = Sway()

    try:
        keyboard = Keyboard(sway, keyboard_binary, "栞を挟んだ")
        events = sway.record_events()
        sway.start([binary], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        harness.wait_for(lambda: sway.rect(lambda n: n.get("app_id") == APP_ID),
                         f"a window with the app id {APP_ID}")
        bar = harness.wait_for(harness.accessible_bar, "the bar over AT-SPI", interval=0.2)
        # The file, copied as a file manager copies it, and pasted.
        subprocess.run(["wl-copy", "--type", "text/uri-list"],
                       input=b"file://" + os.fsencode(path) + b"\r\n", env=sway.env, check=True,
                       timeout=harness.PATIENCE)
        keyboard.ctrl("v")
        harness.wait_for(lambda: bar.name == line(0), lambda: f"the first line, last {bar.name!r}")

        def find_field(name: str, typed: str) -> None:
            events.mark()
            keyboard.ctrl("f" if name == "検索" else "g")
            events.wait_focus("text", name)
            keyboard.type(typed)
            harness.wait_for(lambda: harness.field_text() == typed,
                             lambda: f"the field to hold {typed!r}, not {harness.field_text()!r}")

        def expect_line(i: int, after: str) -> None:
            harness.wait_for(lambda: bar.name == line(i),
                             lambda: f"{line(i)!r} after {after}, last {bar.name!r}")

        find_field("検索", "栞を挟んだ")
        keyboard.key("Return")
        expect_line(50, "Return")
        keyboard.key("Return")
        expect_line(150, "Return again")
        events.mark()
        keyboard.key("Escape")
        events.wait_focus("slider")
        keyboard.key("F3")
        expect_line(50, "F3, round past the end")
        find_field("行へ移動", "100")
        keyboard.key("Return")
        expect_line(99, "Ctrl+G 100")
        if harness.error_box_text() is not None:
            harness.fail(f"an error box is open: {harness.error_box_text()!r}")
    finally:
        sway.close()
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
