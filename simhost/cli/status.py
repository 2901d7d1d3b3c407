"""The command line's exit statuses, named once."""
from __future__ import annotations

import enum


class Status(enum.IntEnum):
    DONE = 0  # the command did its work (a pipe closed early included)
    FAILED = 1  # an error of the plug-in or the host, or a ledger that disagrees with the plug-in
    BAD_INPUT = 2  # refused before any work, in one line
    INTERRUPTED = 130  # Ctrl-C: 128 + SIGINT, as a shell reports it
