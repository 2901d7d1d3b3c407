"""The one door to the exact-odds engine `drifting_lanterns_odds`.

The engine solves a game as an absorbing Markov chain; here the host names the settings it
asks about, sizes a game's chain before solving it, and turns the engine's refusals into
`BadSetting`. Every call into the engine goes through this module.
"""
from __future__ import annotations

from dataclasses import dataclass, replace
from types import ModuleType
from typing import Any, Callable, Sequence

from ..table import NORMAL, Money, not_whole_cents, show

# The most states a chain may have: about what fits in 1 GiB (72 bytes a state at peak).
MAX_STATES = (1 << 30) // 72

Progress = Callable[[int, int], object]


class EngineMissing(RuntimeError):
    """The engine module is not installed."""


class BadSetting(ValueError):
    """Amounts the engine refuses, or a chain too big to build: the user's to change."""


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

    base_unit: Money
    balance: Money
    goal: Money
    max_loss: Money
    mode: str = NORMAL
    table_max: Money | None = None

    def check(self) -> None:
        """Refuses amounts a table cannot deal in."""
        for name, value in (("base unit", self.base_unit), ("balance", self.balance),
                            ("goal", self.goal), ("loss limit", self.max_loss)):
            problem = not_whole_cents(name, value)
            if problem is not None:
                raise BadSetting(problem)

    def with_mode(self, mode: str) -> "Setting":
        return replace(self, mode=mode)

    def arguments(self) -> tuple[tuple[Money, Money, Money, Money], dict[str, Any]]:
        return ((self.base_unit, self.balance, self.goal, self.max_loss),
                {"mode": self.mode, "table_max": self.table_max})


def _refusal(error: ValueError) -> BadSetting:
    # The cap is this module's, not the user's to raise.
    return BadSetting(str(error).replace(" (or raise max_states)", ""))


def size(setting: Setting) -> int:
    """The number of states the game's chain will have, without building it."""
    setting.check()
    args, options = setting.arguments()
    try:
        return int(engine().estimate_states(*args, **options))
    except ValueError as e:
        raise _refusal(e) from None


def check_size(setting: Setting) -> int:
    """The chain's size, or BadSetting when it is above the cap: asked before any solve."""
    states = size(setting)
    if states > MAX_STATES:
        raise BadSetting(f"about {states:,} positions of play to work out, more than the "
                         f"{MAX_STATES:,} that fit in memory: choose a larger base unit or a "
                         f"smaller goal and loss limit")
    return states


def solve(setting: Setting, progress: Progress | None = None) -> Any:
    """The engine's figures for one setting; `progress(done, total)` is told along the way.
    Ctrl-C stops it with KeyboardInterrupt."""
    odds = engine()
    setting.check()
    args, options = setting.arguments()
    try:
        return odds.game_odds(*args, **options, max_states=MAX_STATES, progress=progress)
    except ValueError as e:
        raise _refusal(e) from None


def solve_all(settings: Sequence[Setting], progress: Progress | None = None) -> list[Any]:
    """Figures for many settings; `progress(done, total)` counts the settings solved."""
    results = []
    for done, setting in enumerate(settings):
        if progress is not None:
            progress(done, len(settings))
        results.append(solve(setting))
    if progress is not None:
        progress(len(settings), len(settings))
    return results


def describe_limit(table_max: Money | None) -> str:
    return "no table limit" if table_max is None else f"table limit {show(table_max)} a round"
