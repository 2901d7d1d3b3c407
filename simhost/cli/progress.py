"""Progress bars on the terminal: one per estimate of the plug-in, one for exact solves."""
from __future__ import annotations

import os
import time
from typing import Any, Callable

from ..odds import GAMES_PER_ESTIMATE, wilson
from ..table import show

def describe(percentage: float) -> str:
    low, high = wilson(percentage)
    return f"{percentage:.2f}% (95% confidence interval {low:.2f}% to {high:.2f}%)"


class Progress:
    """A bar per estimate on a terminal; one line per finished estimate elsewhere."""

    def __init__(self, out: Any) -> None:
        self.out = out
        self.tty = out.isatty()
        self.label = ""
        self.done = 0
        self.estimated: list[Any] = []  # the candidates estimated, in turn

    def start(self, candidate: Any) -> None:
        self.label = f"  base unit {show(candidate):>8}"
        self.done = 0
        self.draw()

    def tick(self) -> None:
        self.done += 1
        if self.tty and self.done % 250 == 0:
            self.draw()

    def draw(self) -> None:
        if self.tty:
            filled = 30 * self.done // GAMES_PER_ESTIMATE
            self.out.write(f"\r{self.label}  [{'#' * filled}{'.' * (30 - filled)}] "
                           f"{self.done:>5}/{GAMES_PER_ESTIMATE}")
            self.out.flush()

    def finish(self, candidate: Any, percentage: float) -> None:
        self.estimated.append(candidate)
        end = "\r\x1b[2K" if self.tty else ""
        self.out.write(f"{end}{self.label}  {describe(percentage)}\n")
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
                           f"{done}/{total}")
        else:  # the work does not know its size yet
            self.out.write(f"\r\x1b[2K  {self.label}  [{'?' * self.WIDTH}] {done}")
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
