"""Progress bars on the terminal (never on a pipe): one per estimate of the plug-in, one for
exact solves."""
from __future__ import annotations

import os
import time
from typing import Any, Callable

from ..odds import GAMES_PER_ESTIMATE

class Progress:
    """A bar per estimate of the plug-in on a terminal, counting its simulated games;
    nothing elsewhere. `finish` clears it, for the estimate's line."""

    WIDTH = 30

    def __init__(self, out: Any) -> None:
        self.out = out
        self.tty = out.isatty()
        self.label = ""
        self.done = 0
        self.estimated: list[Any] = []  # what was estimated, in turn

    def start(self, label: str) -> None:
        self.label = label
        self.done = 0
        self.draw()

    def tick(self) -> None:
        self.done += 1
        if self.tty and self.done % 250 == 0:
            self.draw()

    def draw(self) -> None:
        if self.tty:
            filled = self.WIDTH * self.done // GAMES_PER_ESTIMATE
            self.out.write(f"\r\x1b[2K  {self.label}  [{'#' * filled}{'.' * (self.WIDTH - filled)}] "
                           f"{self.done:,}/{GAMES_PER_ESTIMATE:,} games")
            self.out.flush()

    def finish(self, what: Any) -> None:
        self.estimated.append(what)
        if self.tty:
            self.out.write("\r\x1b[2K")
            self.out.flush()


class Bar:
    """A progress bar on a terminal for work that may be long: `bar(done, total)` redraws it,
    `close()` clears it. It is drawn only once `delay` seconds have passed, so quick work
    shows nothing, and never on a stream that is not a terminal (logs and pipes stay clean)."""

    WIDTH = 30

    def __init__(self, out: Any, label: str, *, delay: float = 1.0,
                 clock: Callable[[], float] = time.monotonic) -> None:
        self.out = out
        self.tty = bool(out.isatty())
        self.label = label
        self.delay = delay
        self.clock = clock
        self.started = clock()
        self.drawn = False

    def __call__(self, done: int, total: int) -> None:
        if not self.tty or self.clock() - self.started < self.delay:
            return
        if 0 < total < 2 ** 62:
            filled = max(0, min(self.WIDTH, self.WIDTH * done // total))
            self.out.write(f"\r\x1b[2K  {self.label}  [{'#' * filled}{'.' * (self.WIDTH - filled)}] "
                           f"{done:,}/{total:,}")
        else:  # the work does not know its size yet
            self.out.write(f"\r\x1b[2K  {self.label}  [{'?' * self.WIDTH}] {done:,}")
        self.out.flush()
        self.drawn = True

    def close(self) -> None:
        if self.drawn:
            self.out.write("\r\x1b[2K")
            self.out.flush()
            self.drawn = False


def bar_delay() -> float:
    """Seconds a solve runs before its bar is drawn: 1, or SIMHOST_BAR_DELAY when set."""
    try:
        return max(0.0, float(os.environ.get("SIMHOST_BAR_DELAY", "1")))
    except ValueError:
        return 1.0
