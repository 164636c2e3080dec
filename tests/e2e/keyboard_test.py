#!/usr/bin/env python3
"""qirt used with the keyboard alone and a screen reader, as by someone who cannot aim a drag
at the bar: Ctrl+O opens the file dialog, the file's name is typed, and Orca speaks the first
line; the Down key steps on. Then files copied in a file manager are pasted with Ctrl+V, in
each form that file managers put on the clipboard, and plain text opens nothing."""
import os
import subprocess
import tempfile

import harness
from speech import Orca


def copy_to_clipboard(desktop: harness.Desktop, target: str, data: bytes):
    """Another program owns the clipboard, holding data as target, as a file manager does
    after a copy."""
    owner = desktop.start(["xclip", "-selection", "clipboard", "-target", target],
                          stdin=subprocess.PIPE)
    owner.stdin.write(data)
    owner.stdin.close()
    harness.wait_for(lambda: subprocess.run(["xclip", "-selection", "clipboard", "-target", target, "-o"],
                                            env=desktop.env, capture_output=True).stdout == data,
                     f"the clipboard to hold {target}")
    return owner


# qirt starts in this folder, where its file dialog then opens.
FOLDER = tempfile.mkdtemp(prefix="qirt-keys-")


def test(desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = FOLDER
    first = harness.write(os.path.join(tmp, "first.txt"), "最初の行\n次の行\n".encode())
    orca = Orca(desktop)
    spoken = {}

    # The window has the focus from its start; nothing but keys from here on.
    orca.mark()
    desktop.events.mark()
    desktop.xdotool("key", "ctrl+o")
    harness.wait_for(lambda: harness.find_accessible(
        lambda n: n.getRoleName() in ("dialog", "file chooser")), "the file dialog")
    harness.type_file_name(desktop.events, lambda name: desktop.xdotool("type", name),
                           os.path.basename(first))
    # Orca 48 keeps each control's description for up to 2 s and reads the slider with the
    # one that it kept (none) when keys this quick come back sooner; qirt has told it the line.
    orca.forget_presented()
    desktop.xdotool("key", "Return")
    qirt.wait_title("最初の行")
    # Back in the window from the dialog, the slider with the focus is spoken, and its line.
    # Orca echoes each key typed first, which takes it a while.
    orca.expect("the first line", lambda s: any("最初の行" in u for u in s))
    spoken["Ctrl+O, the name, Return"] = orca.spoken()

    orca.mark()
    desktop.xdotool("key", "Down")
    qirt.wait_title("次の行")
    spoken["Down"] = orca.expect_once("the next line", "2行目 次の行")

    for target, data, line in harness.copied_files(tmp):
        owner = copy_to_clipboard(desktop, target, data)
        orca.mark()
        desktop.xdotool("key", "ctrl+v")
        qirt.wait_title(line)
        spoken[f"Ctrl+V with {target}"] = orca.expect_once("the pasted file's first line", line)
        owner.kill()

    owner = copy_to_clipboard(desktop, "UTF8_STRING", os.fsencode(first))
    orca.mark()
    desktop.xdotool("key", "ctrl+v")
    orca.expect("that the clipboard holds no files",
                lambda s: "クリップボードにファイルがありません" in s)
    spoken["Ctrl+V with text"] = orca.spoken()
    owner.kill()
    # Taken after the paste, so shown once the paste was dealt with.
    qirt.drop([harness.write(os.path.join(tmp, "after.txt"), "貼り付けの後\n".encode())])
    qirt.wait_title("貼り付けの後")
    qirt.no_error_box()

    for what, said in spoken.items():
        print(f"spoken after {what}: {said!r}", flush=True)


if __name__ == "__main__":
    os.chdir(FOLDER)
    harness.run(test)
