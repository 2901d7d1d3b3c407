"""Progress bars on the terminal (never on a pipe): one per estimate of the plug-in, one for
exact solves."""
from __future__ import annotations

import contextlib
import os
import time
from typing import Any, Callable, Iterator

from ..host import StatusTerminal
from ..analysis import GAMES_PER_ESTIMATE


class Progress:
    """A bar per estimate of the plug-in on a terminal, counting its simulated games;
    nothing elsewhere. What is printed meanwhile (`above`: the plug-in's own lines) goes
    above the bar, never onto it; `finish` clears it, for the estimate's line."""

    WIDTH = 30

    def __init__(self, out: Any) -> None:
        self.out = out
        self.tty = out.isatty()
        self.screen = StatusTerminal(out) if self.tty else None
        self.label = ""
        self.done = 0
        self.estimated: list[Any] = []  # what was estimated, in turn

    @contextlib.contextmanager
    def above(self) -> Iterator[None]:
        """Standard output goes above the bar for a `with` block."""
        with contextlib.redirect_stdout(self.screen) if self.screen is not None else contextlib.nullcontext():
            yield

    def start(self, label: str) -> None:
        self.label = label
        self.done = 0
        self.draw()

    def tick(self) -> None:
        self.done += 1
        if self.tty and self.done % 250 == 0:
            self.draw()

    def draw(self) -> None:
        if self.screen is not None:
            filled = self.WIDTH * self.done // GAMES_PER_ESTIMATE
            self.screen.show_status(f"  {self.label}  [{'#' * filled}{'.' * (self.WIDTH - filled)}] "
                                    f"{self.done:,}/{GAMES_PER_ESTIMATE:,} games")

    def finish(self, what: Any) -> None:
        self.estimated.append(what)
        if self.screen is not None:
            self.screen.clear_status()


class TerminalLine:
    """One line of progress on a terminal, drawn over itself: drawn only once `delay`
    seconds have passed, so quick work shows nothing, and never on a stream that is not a
    terminal (logs and pipes stay clean); `close()` clears it."""

    def __init__(self, out: Any, *, delay: float = 1.0, clock: Callable[[], float] = time.monotonic) -> None:
        self.out = out
        self.tty = bool(out.isatty())
        self.delay = delay
        self.clock = clock
        self.started = clock()
        self.drawn = False

    def due(self) -> bool:
        """Whether a line may be drawn: on a terminal, once the delay has passed."""
        return self.tty and self.clock() - self.started >= self.delay

    def draw(self, text: str) -> None:
        self.out.write(f"\r\x1b[2K{text}")
        self.out.flush()
        self.drawn = True

    def close(self) -> None:
        if self.drawn:
            self.out.write("\r\x1b[2K")
            self.out.flush()
            self.drawn = False


class Bar(TerminalLine):
    """A progress bar on a terminal for work that may be long: `bar(done, total)` redraws it."""

    WIDTH = 30

    def __init__(self, out: Any, label: str, *, delay: float = 1.0,
                 clock: Callable[[], float] = time.monotonic) -> None:
        super().__init__(out, delay=delay, clock=clock)
        self.label = label

    def __call__(self, done: int, total: int) -> None:
        if not self.due():
            return
        if 0 < total < 2 ** 62:
            filled = max(0, min(self.WIDTH, self.WIDTH * done // total))
            self.draw(f"  {self.label}  [{'#' * filled}{'.' * (self.WIDTH - filled)}] {done:,}/{total:,}")
        else:  # the work does not know its size yet
            self.draw(f"  {self.label}  [{'?' * self.WIDTH}] {done:,}")


def bar_delay() -> float:
    """Seconds a solve runs before its bar is drawn: 1, or SIMHOST_BAR_DELAY when set."""
    try:
        return max(0.0, float(os.environ.get("SIMHOST_BAR_DELAY", "1")))
    except ValueError:
        return 1.0


class StagesBar(TerminalLine):
    """The progress of work done in stages, one system after another, on a terminal: which
    stage of how many, and how far its own work has gone (a bar of its share when its size
    is known, else a count of `unit`); its line never wider than `width - 1`."""

    WIDTH = 20
    NAME = 16  # the room a stage's name keeps before the bar gives way

    def __init__(self, out: Any, *, width: int, unit: str = "", delay: float = 1.0,
                 clock: Callable[[], float] = time.monotonic) -> None:
        super().__init__(out, delay=delay, clock=clock)
        self.width = width
        self.unit = unit

    def __call__(self, index: int, count: int, label: str, done: int = 0, total: int = 0) -> None:
        if not self.due():
            return
        head = f"  {index + 1} of {count}: "
        if 0 < total < 2 ** 62:
            share = f"{min(100, 100 * done // total):>3}%"
            filled = max(0, min(self.WIDTH, self.WIDTH * done // total))
            work = f"[{'#' * filled}{'.' * (self.WIDTH - filled)}] {share}"
            if self.width - 1 - len(head) - len(work) - 2 < self.NAME:  # a narrow line: the share alone
                work = share
        else:
            work = f"{done:,} {self.unit}".rstrip() if done else ""
        room = self.width - 1 - len(head) - len(work) - 2
        name = label if len(label) <= room else label[:max(0, room - 1)] + "…"
        self.draw(f"{head}{name}  {work}")
