"""What the plug-in prints during a game, kept apart from the host's own lines.

The plug-in writes through `sys.stdout` (the conservative step-down prints two numbers per
step, for example). While a game runs the host puts a `PluginLines` there: every line is
kept for the game's log and, when asked, shown labelled as the plug-in's; the host's own
lines go to the terminal directly.
"""
from __future__ import annotations

import io
from typing import TextIO

LABEL = "[plug-in] "


class PluginLines(io.TextIOBase):
    def __init__(self, show_on: TextIO | None = None) -> None:
        super().__init__()
        self.show_on = show_on  # None: keep the lines only
        self.lines: list[str] = []
        self._partial = ""

    def writable(self) -> bool:
        return True

    def write(self, text: str) -> int:
        if not isinstance(text, str):
            raise TypeError(f"write() argument must be str, not {type(text).__name__}")
        *complete, self._partial = (self._partial + text).split("\n")
        for line in complete:
            self._keep(line)
        return len(text)

    def _keep(self, line: str) -> None:
        self.lines.append(line)
        if self.show_on is not None:
            self.show_on.write(f"{LABEL}{line}\n")
            self.show_on.flush()

    def finish(self) -> None:
        """Keeps a last line the plug-in left without its line end."""
        if self._partial:
            line, self._partial = self._partial, ""
            self._keep(line)
