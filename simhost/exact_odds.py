"""The exact odds of a game, from the engine `drifting_lanterns_odds`, as the host uses them.

The engine solves a game as an absorbing Markov chain; here the host names the settings
it asks about, takes a table's stake limit from its catalog, and shows a progress bar on
the terminal while a long solve runs.
"""
from __future__ import annotations

import os
from dataclasses import dataclass, replace
from types import ModuleType
from typing import Any, Iterable, Sequence, TextIO

from .catalog import Catalog, Timing
from .money import not_whole_cents, show
from .progress import Bar
from .table import ROUND_LIMIT

NORMAL, CONSERVATIVE = "Normal", "Conservative"
BOTH_MODES = (NORMAL, CONSERVATIVE)


class EngineMissing(RuntimeError):
    """The engine module is not installed."""


class BadSetting(ValueError):
    """Amounts the engine refuses (or a chain too big to build): the user's to change."""


def engine() -> ModuleType:
    try:
        import drifting_lanterns_odds
    except ImportError as e:
        raise EngineMissing(f"cannot import the exact-odds engine drifting_lanterns_odds ({e}); "
                            f"build and install it with ./dev main or 'pip install .'") from None
    return drifting_lanterns_odds


@dataclass(frozen=True)
class Setting:
    """One game's amounts, its betting mode and the stake limit that ends it (None: none)."""

    base_unit: int | float
    balance: int | float
    goal: int | float
    max_loss: int | float
    mode: str = NORMAL
    table_max: int | float | None = None

    def check(self) -> None:
        """Refuses, in the user's words, amounts a table cannot deal in."""
        for name, value in (("base unit", self.base_unit), ("balance", self.balance),
                            ("goal", self.goal), ("loss limit", self.max_loss)):
            problem = not_whole_cents(name, value)
            if problem is not None:
                raise BadSetting(problem)

    def with_mode(self, mode: str) -> "Setting":
        return replace(self, mode=mode)

    def describe(self) -> str:
        limit = "no table limit" if self.table_max is None else f"table limit {show(self.table_max)} a round"
        return (f"base unit {show(self.base_unit)}, balance {show(self.balance)}, goal "
                f"{show(self.goal)}, loss limit {show(self.max_loss)}, {limit}")


def table_limit(catalog: Catalog, casino: object, table: object) -> int | float:
    """The most the plug-in stakes in one round at that table: the round limit of `max_bets`,
    which the live play reads as its `max_dozen` and stops at."""
    return catalog.limits_for(casino, table)[ROUND_LIMIT]


def seconds_per_spin(timing: Timing) -> float:
    """A pass of the live play's loop takes one round: betting stays open `bet_seconds`
    (the play's 1-second pause and its clicks fall inside that), then the ball spins."""
    return timing.bet_seconds + timing.spin_seconds


def bar_delay() -> float:
    """Seconds a solve runs before its bar is drawn: 1, or SIMHOST_BAR_DELAY when set."""
    try:
        return max(0.0, float(os.environ.get("SIMHOST_BAR_DELAY", "1")))
    except ValueError:
        return 1.0


def solve(setting: Setting, *, out: TextIO | None = None, label: str = "") -> Any:
    """The engine's figures for one setting. A solve that takes more than a second (see
    bar_delay) shows a bar on `out` when it is a terminal; Ctrl-C stops it with
    KeyboardInterrupt."""
    odds = engine()
    setting.check()
    bar = Bar(out, label or f"solving {setting.mode}", delay=bar_delay()) if out is not None else None
    try:
        return odds.game_odds(setting.base_unit, setting.balance, setting.goal, setting.max_loss,
                              mode=setting.mode, table_max=setting.table_max, progress=bar)
    except ValueError as e:
        raise BadSetting(str(e)) from None
    finally:
        if bar is not None:
            bar.close()


def solve_all(settings: Sequence[Setting], *, out: TextIO | None, label: str) -> list[Any]:
    """Figures for many settings, one bar over all of them (shown at once on a terminal)."""
    bar = Bar(out, label, delay=0.0) if out is not None else None
    results = []
    try:
        for done, setting in enumerate(settings):
            if bar is not None:
                bar(done, len(settings))
            results.append(solve(setting))
        if bar is not None:
            bar(len(settings), len(settings))
    finally:
        if bar is not None:
            bar.close()
    return results


def fitting(candidates: Iterable[Any], balance: object, goal: object, max_loss: object) -> list[Any]:
    """The candidates the plug-in's own search estimates: at most the goal, the balance and
    the loss limit."""
    return [c for c in candidates if c <= goal and c <= balance and c <= max_loss]
