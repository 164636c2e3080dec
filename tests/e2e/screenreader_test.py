#!/usr/bin/env python3
"""qirt with a real screen reader: Orca, in this test's own D-Bus and accessibility session,
with what it would speak read from its debug log. After a wheel step, a sideways step, the
Down key and an auto-advance tick it must speak the new text, and on Tab the names of both
sliders."""
import os
import re
import subprocess
import tempfile
import time

import harness


SPEECHD_CONF = """\
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "record" "sd_generic" "record.conf"
DefaultModule record
"""

# The only output module: each message is appended to a file, and nothing is played.
RECORD_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' >> {spoken}"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "ja" "ja" "utf-8"
AddVoice "en" "MALE1" "en"
AddVoice "ja" "MALE1" "ja"
"""


class Orca:
    """A private Orca: its own preferences folder and debug log, where every utterance is
    written, and a private speech-dispatcher that plays nothing. It runs in the test's own
    D-Bus session and runtime folder, so it never meets a user's screen reader."""

    def __init__(self, desktop: harness.Desktop):
        self.dir = tempfile.mkdtemp(prefix="qirt-orca-")
        self.log = os.path.join(self.dir, "debug.out")
        speechd = os.path.join(self.dir, "config", "speech-dispatcher")
        os.makedirs(os.path.join(speechd, "modules"))
        with open(os.path.join(speechd, "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF)
        with open(os.path.join(speechd, "modules", "record.conf"), "w") as f:
            f.write(RECORD_CONF.format(spoken=os.path.join(self.dir, "spoken.txt")))
        env = dict(desktop.env, HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                   XDG_DATA_HOME=os.path.join(self.dir, "data"), GTK_A11Y="none",
                   PYTHONPATH=os.path.join(harness.HERE, "orca"), QIRT_ORCA_LOG=self.log)
        self.process = desktop.start(["orca", "--user-prefs", os.path.join(self.dir, "prefs"),
                                      "--debug-file", self.log, "--disable", "braille"],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        harness.wait_for(lambda: "SPEECH OUTPUT" in self._read(), 60, "Orca to start speaking")
        self.mark()

    def _read(self) -> str:
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def mark(self) -> None:
        """Forgets what was spoken so far."""
        self.start = len(self._read())

    def spoken(self):
        """What Orca has spoken since the last mark, one utterance an item."""
        return re.findall(r"SPEECH OUTPUT: '(.*?)'", self._read()[self.start:])

    def expect_once(self, what: str, utterance: str, timeout: float = 10):
        """Waits for utterance, then fails unless it was said once, with no bare line number."""
        self.expect(what, lambda s: utterance in s, timeout)
        time.sleep(0.5)
        spoken = self.spoken()
        if spoken.count(utterance) != 1 or any(re.fullmatch(r"\d+\.?", s) for s in spoken):
            harness.fail(f"Orca spoke {spoken!r}: {utterance!r} once, and no number alone")
        return spoken

    def expect(self, what: str, predicate, timeout: float = 10):
        harness.wait_for(lambda: predicate(self.spoken()), timeout,
                         f"Orca to speak {what}; it spoke {self.spoken()!r}")


def test(desktop: harness.Desktop, qirt: harness.Qirt) -> None:
    tmp = tempfile.mkdtemp(prefix="qirt-sr-")
    long_line = "".join(chr(ord("A") + i % 26) for i in range(200))
    path = harness.write(os.path.join(tmp, "read.txt"),
                         f"一行目の文\r\n二行目の文\r\n{long_line}\r\n最後の行\r\n".encode())
    orca = Orca(desktop)
    # The drag comes from another program, which has the focus meanwhile; a click on the bar
    # brings the reader back to qirt, whose position slider has the focus and tells the line.
    qirt.drop([path])
    qirt.wait_title("一行目の文")
    orca.mark()
    x, y, _, _ = qirt.geometry()
    desktop.move(x + 300, y + 13)
    desktop.xdotool("click", "1")
    orca.expect("the slider and the line on coming back", lambda s: "一行目の文." in s, timeout=20)
    back = orca.spoken()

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
    orca.expect("the next line after a tick", lambda s: "一行目の文" in s, timeout=8)
    orca.expect("the line after it", lambda s: "二行目の文" in s, timeout=8)
    orca.expect("the long line, whole", lambda s: long_line in s, timeout=8)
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
                         ("tick", tick), ("Tab, Tab", tabs)):
        print(f"spoken after the {what}: {spoken!r}", flush=True)


if __name__ == "__main__":
    harness.run(test)
