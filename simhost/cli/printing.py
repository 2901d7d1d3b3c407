"""Every line the command line shows its user, in one place: the run functions tell the
console what happened, the console words it."""
from __future__ import annotations

import contextlib
import math
import sys
from pathlib import Path
from typing import Any, Iterator, Sequence, TextIO

from ..host import GameRecord
from ..odds import GAMES_PER_ESTIMATE
from ..table import STRATEGY, Money, show
from .progress import Progress, describe
from .requests import Amounts, Place


def clock_text(speed: float) -> str:
    if speed == 1:
        return "real time"
    return "clock as fast as it goes" if math.isinf(speed) else f"clock {speed:g}x"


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

    def line(self, text: str = "") -> None:
        print(text, file=self.out, flush=True)

    # -- estimate and optimal ------------------------------------------------------------

    def estimate(self, base_unit: Money, amounts: Amounts, percentage: float) -> None:
        self.line(f"Chance of reaching the goal of {show(amounts.goal)} from {show(amounts.balance)} "
                  f"with a base unit of {show(base_unit)} and a loss limit of {show(amounts.max_loss)}:")
        self.line(f"  {describe(percentage)}, from {GAMES_PER_ESTIMATE} simulated games")

    def candidates(self, place: Place, candidates: Sequence[Money]) -> None:
        self.line(f"Candidate base units at {place.casino}, table {place.table}, in {place.currency}: "
                  f"{', '.join(show(c) for c in candidates)}")

    def progress(self) -> Progress:
        return Progress(self.out)

    def optimal(self, best: Money, percentage: float, skipped: Sequence[Money]) -> None:
        if skipped:
            self.line(f"  not estimated (more than the goal, the balance or the loss limit): "
                      f"{', '.join(show(c) for c in skipped)}")
        self.line(f"Optimal base unit: {show(best)}, with a {percentage:.2f}% chance of reaching the goal")

    # -- play ------------------------------------------------------------------------------

    def waiting_for_form(self, saved: Path) -> None:
        self.line(f"Waiting for the strategy form to be submitted (it is saved to {saved}); "
                  f"serve the front end with: {self.prog} frontend")

    def playing(self, request: Any) -> None:
        choice = ("option and mode from the saved form" if request.form
                  else f"option {request.option}, mode {request.mode}")
        place, amounts = request.place, request.amounts
        self.line(f"Playing {STRATEGY} at {place.casino}, table {place.table}: base unit "
                  f"{show(request.base_unit)} {place.currency}, balance {show(amounts.balance)}, goal "
                  f"{show(amounts.goal)}, loss limit {show(amounts.max_loss)}, {choice} "
                  f"({clock_text(request.speed)})")

    def form_read(self, option: str, mode: str, saved: Path) -> None:
        self.line(f"Read from the saved form {saved}: option {option}, mode {mode}")

    def game(self, game: GameRecord, seconds: float, records: Path, log: Path | None,
             plugin_lines: int) -> None:
        self.line(f"Outcome:  {game.row[7]}, final balance {show(game.row[6])} after {game.spins} spins "
                  f"({game.row[8]} on the table's clock, {seconds:.1f} s here)")
        if game.ending is not None:
            self.line(f"Ended:    {game.ending.text}")
        self.line(f"Ledger:   {game.ledger}")
        if game.chart:
            self.line(f"Chart:    {game.chart}")
        self.line(f"Record:   game {game.game_id} in {records}")
        if game.report:
            self.line(f"Report:   {game.report}")
        if log is not None and plugin_lines:
            self.line(f"Log:      {plugin_lines} lines printed by the plug-in, in {log} "
                      f"(--plugin-output shows them during the game)")
        elif log is not None:
            self.line(f"Log:      the plug-in printed nothing during the game ({log} is empty)")

    # -- the tour and failures -----------------------------------------------------------------

    def heading(self, text: str, *, first: bool = False) -> None:
        self.line(("" if first else "\n") + f"== {text}")

    def error(self, command: str, message: str) -> None:
        print(f"{self.prog} {command}: error: {message}", file=self.err)

    def interrupted(self) -> None:
        print(f"\n{self.prog}: interrupted", file=self.err)

