"""Loaded into the test's Orca only (PYTHONPATH): its debug log is written a line at a time, so
that the test reads each utterance as soon as it is spoken. Orca opens the log with the default
buffering, which holds the last few kilobytes back."""
import builtins
import os

_open = builtins.open
_log = os.environ.get("QIRT_ORCA_LOG")


def _line_buffered_log(file, mode="r", *args, **kwargs):
    if _log and file == _log and "w" in mode:
        return _open(file, mode, buffering=1, encoding="utf-8")
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_buffered_log
