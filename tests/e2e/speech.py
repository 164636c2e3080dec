"""A private screen reader for the end-to-end tests: Orca, with what it would speak read from its
debug log."""
import atexit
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


# What Orca 48 logs each time it lets go of the descriptions that it kept.
FORGOTTEN = "GENERATOR: Clearing cache."


def orca_version() -> int:
    """Orca's major version: it says "43.1" on Debian 12, "Orca version 48.1, ..." on 13."""
    said = subprocess.run(["orca", "--version"], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"(\d+)\.\d+", said).group(1))


class Orca:
    """A private Orca: its own preferences folder and debug log, where every utterance is
    written, and a private speech-dispatcher that plays nothing. It runs in the test's own
    D-Bus session and runtime folder, so it never meets a user's screen reader."""

    def __init__(self, desktop: harness.Desktop):
        self.dir = tempfile.mkdtemp(prefix="qirt-orca-")
        self.events = desktop.events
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
        self.version = orca_version()
        self.process = desktop.start(["orca", "--user-prefs", os.path.join(self.dir, "prefs"),
                                      "--debug-file", self.log, "--disable", "braille"],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # speech-dispatcher leaves Orca's process tree to run on its own, and one left over keeps
        # the next test's Orca from speaking: it goes when the test does.
        self.leftovers = [self.dir, os.path.join(env["XDG_RUNTIME_DIR"], "speech-dispatcher")]
        atexit.register(self.close)
        harness.wait_for(lambda: "SPEECH OUTPUT" in self._read(), "Orca to start speaking",
                         give_up=self.seen)
        # Ready once it listens for events (Orca 43 and Orca 48 say so in their own words) and
        # has dealt with the windows that it found: Orca 48 loses track of a dialog that opens
        # while it is still starting, and then waits on the application for good.
        harness.wait_for(lambda: re.search(r"ORCA: Starting (ATSPI registry|Atspi main event loop)",
                                           self._read()), "Orca to listen for events",
                         give_up=self.seen)
        self._settle()
        self.mark()

    def _settle(self, quiet: float = 1.0) -> None:
        """Waits until Orca's log has not grown for quiet seconds."""
        deadline = time.monotonic() + harness.PATIENCE
        size = -1
        while time.monotonic() < deadline and size != os.path.getsize(self.log):
            size = os.path.getsize(self.log)
            time.sleep(quiet)

    def quiet(self) -> None:
        """Waits until Orca has said what it had to, such as the echo of the keys typed."""
        self._settle(quiet=0.5)

    def close(self) -> None:
        # Asked to end first, so that Orca writes out the end of its log for whoever reads it.
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
        for pattern in self.leftovers:
            subprocess.run(["pkill", "-f", pattern], check=False)

    def forget_presented(self) -> None:
        """Waits until Orca has let go of what it keeps of the controls that it presented. Orca
        48 keeps each control's description for up to 2 s and says when it lets go; a control
        presented again before then is read with the description that it had, which no user
        quick enough to meet it would notice as wrong. Orca 43 keeps nothing."""
        if self.version < 48:
            return
        forgotten = self._read().count(FORGOTTEN)
        harness.wait_for(lambda: self._read().count(FORGOTTEN) > forgotten,
                         "Orca to let go of what it kept of the controls", give_up=self.seen)

    def position(self) -> int:
        """Where Orca's log ends now, for wait_handled."""
        return len(self._read())

    def wait_handled(self, event: str, name: str, since: int) -> None:
        """Waits until Orca has taken from its queue an event of the type on the accessible of
        the name, since the position: Orca may be busy, and events that wait in its queue long
        enough are merged, or dropped as outdated."""
        pattern = re.compile(rf"Dequeued {re.escape(event)} .*\b{re.escape(name)}\b")
        harness.wait_for(lambda: pattern.search(self._read()[since:]),
                         f"Orca to handle {event} of {name!r}", give_up=self.seen)

    def last_locus(self, since: int):
        """The name of what Orca last moved its locus of focus to since the position (Orca 43
        and Orca 48 say so in their own words), or None."""
        moves = re.findall(r"Changing locusOfFocus from .*? to \[[\w ]+ \| (.*?)\]"
                           r"|Request to set locus of focus to \[[\w ]+: '(.*?)'\]",
                           self._read()[since:])
        return next((a or b for a, b in reversed(moves)), None)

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

    def expect_once(self, what: str, utterance: str):
        """Waits for utterance, then fails unless it was said once, with no bare line number.
        That nothing more is said can only be watched for a while: until Orca's log is quiet."""
        self.expect(what, lambda s: utterance in s)
        self._settle(quiet=0.5)
        spoken = self.spoken()
        if spoken.count(utterance) != 1 or any(re.fullmatch(r"\d+\.?", s) for s in spoken):
            harness.fail(f"Orca spoke {spoken!r}: {utterance!r} once, and no number alone")
        return spoken

    def expect_line_once(self, what: str, line: str):
        """Waits for line, said alone or as a control's description (with a full stop), then
        fails unless it was said once: a line shown while another window had the focus is not
        to be said again when the user comes back."""
        self.expect(what, lambda s: any(u.rstrip(".") == line for u in s))
        self._settle()
        spoken = self.spoken()
        if [u.rstrip(".") for u in spoken].count(line) != 1:
            harness.fail(f"Orca spoke {spoken!r}: {line!r} once")
        return spoken

    def expect(self, what: str, predicate):
        harness.wait_for(lambda: predicate(self.spoken()),
                         lambda: f"Orca to speak {what}; it spoke {self.spoken()!r}",
                         give_up=self.seen)

    def seen(self) -> str:
        """Whether Orca runs, the last accessibility events and the end of Orca's log: what a
        failed wait on Orca shows."""
        code = self.process.poll()
        log = self._read().splitlines()
        return (("; Orca runs" if code is None else f"; Orca ended with exit code {code}")
                + (self.events.last() if self.events is not None else "")
                + "; Orca's log ends:\n" + "\n".join(line[:300] for line in log[-40:]))
