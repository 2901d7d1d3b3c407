"""How the command line speaks: the console every command writes through, and the words
several commands share (a game's amounts, the plug-in's estimate, a game's outcome; a
table limit's, shared with the page, are `simhost.analysis.limit_text`). Figures are
written by `simhost.table.figures`, one form each."""
from __future__ import annotations

import contextlib
import math
import shutil
import sys
from pathlib import Path
from typing import Iterator, Sequence, TextIO

from ..host import GameRecord
from ..analysis import GAMES_PER_ESTIMATE, wilson
from ..table import Money, columns, figures
from .progress import Progress

count, duration, interval, money, percent = (figures.count, figures.duration, figures.interval,
                                             figures.money, figures.percent)


def clock_text(speed: float) -> str:
    if speed == 1:
        return "real time"
    return "clock as fast as it goes" if math.isinf(speed) else f"clock {speed:g} times real time"


def amounts_text(currency: str, *, balance: Money, goal: Money, max_loss: Money,
                 base_unit: Money | None = None, base_unit_from: str = "") -> str:
    """'base unit 1 USD, balance 100 USD, goal 10 USD, loss limit 50 USD'; which base unit
    it is after it, when `base_unit_from` says."""
    which = f" ({base_unit_from})" if base_unit_from else ""
    parts = [] if base_unit is None else [f"base unit {money(base_unit, currency)}{which}"]
    parts += [f"balance {money(balance, currency)}", f"goal {money(goal, currency)}",
              f"loss limit {money(max_loss, currency)}"]
    return ", ".join(parts)


def estimate_text(percentage: float) -> str:
    """The plug-in's estimate with its 95% interval: '61.29% (95% interval 60.33% to 62.24%)'."""
    low, high = wilson(percentage)
    return f"{percent(percentage)} ({interval(low, high)})"


ESTIMATE_MEASURES = "Normal play without a table limit"
LABEL_WIDTH = 10  # 'Outcome:  ', the labels of a game's lines
ESTIMATE_LABEL = f"the plug-in's estimate, from {count(GAMES_PER_ESTIMATE)} simulated games of {ESTIMATE_MEASURES}"


class Console:
    def __init__(self, prog: str, out: TextIO | None = None, err: TextIO | None = None) -> None:
        self.prog = prog
        self._out = out  # None: sys.stdout as it is at each use
        self._err = err

    @property
    def out(self) -> TextIO:
        return self._out if self._out is not None else sys.stdout

    @property
    def err(self) -> TextIO:
        return self._err if self._err is not None else sys.stderr

    @contextlib.contextmanager
    def writing_to(self, stream: TextIO) -> Iterator[None]:
        """Writes to `stream` for a `with` block (a game's terminal, while the plug-in's
        own lines are captured from sys.stdout)."""
        previous, self._out = self._out, stream
        try:
            yield
        finally:
            self._out = previous

    @property
    def width(self) -> int:
        """The width to fit: 80 columns, or the terminal's when it is wider."""
        return max(columns.WIDTH, shutil.get_terminal_size((columns.WIDTH, 24)).columns)

    def line(self, text: str = "", *, hang: str = "  ") -> None:
        """A line of prose, wrapped to the width, its continuation indented by `hang` more than
        its first line; tables come fitted."""
        for paragraph in text.split("\n"):
            indent = paragraph[:len(paragraph) - len(paragraph.lstrip(" "))]
            for part in columns.prose(paragraph.strip(" "), self.width, indent=indent, hang=hang) \
                    if paragraph.strip() else [""]:
                print(part, file=self.out, flush=True)

    def labelled(self, label: str, text: str) -> None:
        """'Ledger:   ...', continued under the text; a path, one word, stays whole beside its
        label, to be copied."""
        head = f"{label + ':':<{LABEL_WIDTH}}"
        if " " in text.strip():
            self.line(head + text, hang=" " * LABEL_WIDTH)
        else:
            print(head + text, file=self.out, flush=True)

    def lines(self, texts: Sequence[str]) -> None:
        """Lines already fitted to the width (a table), printed as they are."""
        for text in texts:
            print(text, file=self.out, flush=True)

    def progress(self) -> Progress:
        return Progress(self.out)

    # -- estimate and optimal ------------------------------------------------------------

    def estimate(self, percentage: float) -> None:
        self.line(f"  {ESTIMATE_LABEL[0].upper()}{ESTIMATE_LABEL[1:]}: {estimate_text(percentage)}")

    def candidates(self, casino: str, table: str, currency: str, candidates: Sequence[Money]) -> None:
        self.line(f"Candidate base units at {casino}, table {table}, in {currency}: "
                  f"{', '.join(money(c) for c in candidates)}")
        self.line(f"  The plug-in's estimate of each, from {count(GAMES_PER_ESTIMATE)} simulated games "
                  f"of {ESTIMATE_MEASURES}:")

    def candidate(self, candidate: Money, percentage: float) -> None:
        self.line(f"  base unit {money(candidate):>8}  {estimate_text(percentage)}")

    def optimal(self, best: Money, percentage: float, skipped: Sequence[Money], currency: str) -> None:
        if skipped:
            self.line(f"  not estimated (more than the goal, the balance or the loss limit): "
                      f"{', '.join(money(c) for c in skipped)}")
        self.line(f"Optimal base unit, the plug-in's pick: {money(best, currency)}, with a "
                  f"{percent(percentage)} chance of reaching the goal by its estimate")

    # -- play ------------------------------------------------------------------------------

    def waiting_for_form(self, saved: Path) -> None:
        self.line(f"Waiting for the strategy form to be submitted (it is saved to {saved}); "
                  f"serve the front end with: {self.prog} frontend")

    def form_read(self, option: str, mode: str, saved: Path) -> None:
        self.line(f"Read from the saved form {saved}: option {option}, mode {mode}")

    def game(self, game: GameRecord, currency: str, seconds: float, records: Path, log: Path | None,
             plugin_lines: int) -> None:
        self.labelled("Outcome", f"{game.row[7]}, final balance {money(game.row[6], currency)} after "
                                 f"{count(game.spins, 'spin')} ({game.row[8]} on the table's clock, "
                                 f"{duration(seconds)} here)")
        if game.ending is not None:
            self.labelled("Ended", game.ending.text)
        self.labelled("Ledger", str(game.ledger))
        if game.chart:
            self.labelled("Chart", str(game.chart))
        self.labelled("Record", f"game {game.game_id} in {records}")
        if game.report:
            self.labelled("Report", str(game.report))
        if log is not None and plugin_lines:
            self.labelled("Log", f"{count(plugin_lines, 'line')} printed by the plug-in, in {log} "
                                 f"(--plugin-output shows them during the game)")
        elif log is not None:
            self.labelled("Log", f"the plug-in printed nothing during the game ({log} is empty)")

    # -- the tour and failures -----------------------------------------------------------------

    def heading(self, text: str, *, first: bool = False) -> None:
        self.line(("" if first else "\n") + f"== {text}")

    def error(self, command: str, message: str) -> None:
        print(f"{self.prog} {command}: error: {message}", file=self.err)

    def interrupted(self) -> None:
        print(f"\n{self.prog}: interrupted", file=self.err)
