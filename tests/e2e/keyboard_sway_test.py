#!/usr/bin/env python3
"""The keyboard alone and a screen reader on Wayland, under a headless sway with a virtual
keyboard: Ctrl+O, the file's name typed into the dialog and Return, and Orca speaks the
first line; Down steps on; files copied to the clipboard (wl-copy, as a file manager would)
open with Ctrl+V, and plain text opens nothing.

Usage: keyboard_sway_test.py QIRT VIRTUALKEYBOARD"""
import os
import subprocess
import sys
import tempfile

import harness
from speech import Orca
from sway_test import APP_ID, Keyboard, Sway


def main() -> None:
    binary, keyboard_binary = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="qirt-keys-wayland-")
    first = harness.write(os.path.join(folder, "first.txt"), "最初の行\n次の行\n".encode())
    # Orca reads the keyboard's layout through X11: on Wayland desktops Xwayland serves it.
    sway = Sway(xwayland=True)
    spoken = {}

    def copy(target: str, data: bytes) -> None:
        # wl-copy stays behind, owning the clipboard, as a file manager does after a copy.
        subprocess.run(["wl-copy", "--type", target], input=data, env=sway.env, check=True,
                       timeout=harness.PATIENCE)

    try:
        keyboard = Keyboard(sway, keyboard_binary)
        events = sway.record_events()
        # qirt starts in the folder, where its file dialog then opens.
        sway.start([binary], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        harness.wait_for(lambda: sway.rect(lambda n: n.get("app_id") == APP_ID),
                         f"a window with the app id {APP_ID}")
        bar = harness.wait_for(harness.accessible_bar, "the bar over AT-SPI", interval=0.2)
        orca = Orca(sway)

        orca.mark()
        events.mark()
        keyboard.ctrl("o")
        harness.wait_for(lambda: sway.rect(lambda n: n.get("focused") and n.get("name") != "qirt"), "the file dialog, with the keyboard's focus")
        harness.type_file_name(events, keyboard.type, os.path.basename(first))
        # Orca 48 keeps each control's description for up to 2 s and reads the slider with the
        # one that it kept (none) when keys this quick come back sooner; qirt has told it the line.
        orca.forget_presented()
        keyboard.key("Return")
        harness.wait_for(lambda: bar.name == "最初の行", lambda: f"the first line, last {bar.name!r}")
        # Orca echoes each key typed first, which takes it a while.
        orca.expect("the first line", lambda s: any("最初の行" in u for u in s))
        spoken["Ctrl+O, the name, Return"] = orca.spoken()

        orca.mark()
        keyboard.key("Down")
        harness.wait_for(lambda: bar.name == "次の行", lambda: f"the next line, last {bar.name!r}")
        spoken["Down"] = orca.expect_once("the next line", "2行目 次の行")

        for target, data, line in harness.copied_files(folder):
            copy(target, data)
            orca.mark()
            keyboard.ctrl("v")
            harness.wait_for(lambda: bar.name == line, lambda: f"{line!r}, last {bar.name!r}")
            spoken[f"Ctrl+V with {target}"] = orca.expect_once("the pasted file's first line", line)

        copy("text/plain;charset=utf-8", os.fsencode(first))
        orca.mark()
        keyboard.ctrl("v")
        orca.expect("that the clipboard holds no files",
                    lambda s: "クリップボードにファイルがありません" in s)
        spoken["Ctrl+V with text"] = orca.spoken()
        if harness.error_box_text() is not None:
            harness.fail(f"an error box is open: {harness.error_box_text()!r}")
    finally:
        sway.close()
    for what, said in spoken.items():
        print(f"spoken after {what}: {said!r}", flush=True)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
