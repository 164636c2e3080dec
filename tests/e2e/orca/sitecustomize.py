"""Loaded into the test's Orca only (PYTHONPATH): its debug log is written a line at a time, and
it starts whatever other Orca runs."""
import builtins
import os
import re
import subprocess

_open = builtins.open
_log = os.environ.get("QIRT_ORCA_LOG")


# The test reads each utterance as soon as it is spoken; Orca opens the log with the default
# buffering, which holds the last few kilobytes back.
def _line_buffered_log(file, mode="r", *args, **kwargs):
    if _log and file == _log and "w" in mode:
        return _open(file, mode, buffering=1, encoding="utf-8")
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_buffered_log


# Orca will not start while any other Orca of the same user runs, which it asks pgrep; so the
# reader of a developer who runs the suite, or the suite of another tree at the same time, would
# stop the test's. The test's Orca has a D-Bus session and an accessibility bus of its own,
# where no other Orca can be, and is told of none.
_Popen = subprocess.Popen


class _NoOtherOrcas(_Popen):
    def __init__(self, args, *rest, **kwargs):
        if isinstance(args, str) and re.fullmatch(r"pgrep -u \d+ -x orca", args):
            args = "true"
        super().__init__(args, *rest, **kwargs)


subprocess.Popen = _NoOtherOrcas
