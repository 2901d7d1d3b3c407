"""The one door to the exact-odds engine `drifting_lanterns_odds`.

The engine solves a game as an absorbing Markov chain; here the host names the settings it
asks about, sizes a game's chain before solving it, and turns the engine's refusals into
`BadSetting`. Every call into the engine goes through this module.
"""
from __future__ import annotations

import os
import threading
from concurrent.futures import FIRST_COMPLETED, ThreadPoolExecutor, wait
from dataclasses import dataclass, replace
from decimal import Decimal
from types import ModuleType
from typing import TYPE_CHECKING, Any, Callable, Sequence

from ..table import NORMAL, Money, not_whole_cents, show

if TYPE_CHECKING:
    from drifting_lanterns_odds import (BestOdds, GameLength, GameOdds, GamePositions, GameSize, Night, PositionOdds,
                                        StepTable)

Progress = Callable[[int, int], object]

# The most positions of play a command works out: about two minutes of one core's time
# (0.1 to 0.3 microseconds each). The engine bounds a game's count at once; a game whose
# bound is above this is refused rather than left running for a quarter of an hour.
MAX_STATES = 500_000_000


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
    # The engine's own cap on states is not the user's to raise: only its memory budget applies.
    return BadSetting(str(error).replace(" (or raise max_states)", ""))


def size(setting: Setting) -> int:
    """The number of states the game's chain has, counted without solving it."""
    setting.check()
    args, options = setting.arguments()
    try:
        return int(engine().game_size(*args, **options).states)
    except ValueError as e:
        raise _refusal(e) from None


def check_size(setting: Setting) -> int:
    """The memory a solve of the game needs, in bytes, or BadSetting when it is above the
    engine's budget or the game has more positions than MAX_STATES: known at once, asked
    before any solve."""
    setting.check()
    args, options = setting.arguments()
    odds = engine()
    try:
        needed: GameSize = odds.game_size(*args, **options, count=False)
    except ValueError as e:
        raise _refusal(e) from None
    if not needed.fits:
        raise BadSetting(f"working it out would take about {needed.bytes / 2 ** 20:,.0f} MiB, more than "
                         f"the {odds.MEMORY_BUDGET / 2 ** 20:,.0f} MiB it may use: choose a larger base "
                         f"unit or a smaller goal and loss limit")
    if needed.states > MAX_STATES:
        raise BadSetting(f"up to {needed.states:,} positions of play to work out, more than the "
                         f"{MAX_STATES:,} worked out in a couple of minutes: choose a larger base unit "
                         f"or a smaller goal and loss limit")
    return int(needed.bytes)


def solve(setting: Setting, progress: Progress | None = None) -> GameOdds:
    """The engine's figures for one setting; `progress(done, total)` is told along the way.
    Ctrl-C stops it with KeyboardInterrupt."""
    odds = engine()
    setting.check()
    args, options = setting.arguments()
    try:
        figures: GameOdds = odds.game_odds(*args, **options, progress=progress)
        return figures
    except ValueError as e:
        raise _refusal(e) from None


def strategy_names() -> dict[str, tuple[str, ...]]:
    """The engine's own words for what a system may play: its systems, bets, wheels and what
    it does when a stake cannot be placed."""
    odds = engine()
    return {"systems": tuple(odds.SYSTEMS), "bets": tuple(odds.BETS), "wheels": tuple(odds.WHEELS),
            "when_short": tuple(odds.WHEN_SHORT), "rules": tuple(odds.RULES)}


def solve_strategy(name: str | StepTable, base_unit: Money, balance: Money, goal: Money, max_loss: Money, *,
                   bet: str = "even", wheel: str = "single", table_max: Money | None = None,
                   when_short: str = "stop", mode: str = NORMAL, rule: str | None = None,
                   progress: Progress | None = None) -> GameOdds:
    """The engine's figures of one betting system's game, or of a step table's (`name` a
    StepTable, played under `rule`): its GameOdds, with the stakes' figures;
    `progress(done, total)` is told along the way. Ctrl-C stops it."""
    odds = engine()
    try:
        figures: GameOdds = odds.strategy_odds(name, base_unit, balance, goal, max_loss, bet=bet, wheel=wheel,
                                               table_max=table_max, when_short=when_short, mode=mode, rule=rule,
                                               progress=progress)
        return figures
    except ValueError as e:
        raise _refusal(e) from None


def layout_bet_names() -> tuple[str, ...]:
    """The engine's names of the single bets of the layout the best policy may place."""
    return tuple(name for name, _ in engine().LAYOUT_BETS)


def solve_best(base_unit: Money, balance: Money, goal: Money, max_loss: Money, *, wheel: str = "single",
               table_max: Money | None = None, bets: Sequence[str] | None = None,
               progress: Progress | None = None) -> BestOdds:
    """The engine's ceiling (its BestOdds): the best chance of the goal any way of betting
    gives, with the policy and its figures. A game too large is refused (BadSetting) before
    any work; Ctrl-C stops it."""
    odds = engine()
    try:
        best: BestOdds = odds.best_odds(base_unit, balance, goal, max_loss, wheel=wheel, table_max=table_max,
                                        bets=bets, progress=progress)
        return best
    except ValueError as e:
        raise _refusal(e) from None


def load_strategy(path: str | os.PathLike[str], wheel: str | None = None) -> StepTable:
    """A strategy file's step table, checked whole (on `wheel` when given, else the file's
    own); a mistake raises ValueError naming the file, the step and the field."""
    table: StepTable = engine().load_strategy(path)
    return table if wheel is None else table.on(wheel)


def bet_edge(kind: str, wheel: str, rule: str = "none") -> float:
    """What the house keeps of each unit staked on a kind of bet under the wheel and rule."""
    return float(engine().bet_edge(kind, wheel, rule))


def positions(setting: Setting, progress: Progress | None = None) -> GamePositions:
    """The game solved once for every position, to be asked with `odds_at` after each spin.
    Its size is checked first (BadSetting when too large); Ctrl-C stops it."""
    check_size(setting)
    odds = engine()
    args, options = setting.arguments()
    try:
        solved: GamePositions = odds.game_positions(*args, **options, max_states=MAX_STATES, progress=progress)
        return solved
    except ValueError as e:
        raise _refusal(e) from None


def odds_at(solved: GamePositions, balance: Money | Decimal, cycle_start: Money | Decimal, step: int) -> PositionOdds:
    """The figures from one position (balance, cycle start, step) of a game `positions`
    solved: a few milliseconds. A position the game cannot be in raises BadSetting."""
    try:
        # The engine takes amounts as ints or floats; whole cents pass through a float exactly.
        return solved.odds_from(float(balance), float(cycle_start), int(step))
    except ValueError as e:
        raise BadSetting(str(e)) from None


class _Stopped(Exception):
    """Raised inside a worker's solve to end it when the pool stops."""


def workers(cells: int) -> int:
    """Threads for `cells` solves: one per core (at least 2, the solves release the
    interpreter's lock), never more than the cells."""
    return max(1, min(cells, max(2, os.cpu_count() or 1)))


def solve_all(settings: Sequence[Setting], progress: Progress | None = None) -> list[GameOdds]:
    """Figures for many settings, in their order, solved side by side on the cores;
    `progress(done, total)` counts the settings solved. A refused setting raises its
    BadSetting (the first in order among those refused) and Ctrl-C raises KeyboardInterrupt,
    both once the solves under way have stopped."""
    total = len(settings)
    if progress is not None:
        progress(0, total)
    stop = threading.Event()

    def stop_check(done: int, all_: int) -> None:
        # Only the main thread sees Ctrl-C: the workers learn of it here, at the engine's ticks.
        if stop.is_set():
            raise _Stopped

    def one(setting: Setting) -> GameOdds:
        if stop.is_set():
            raise _Stopped
        return solve(setting, stop_check)

    results: list[GameOdds | None] = [None] * total
    with ThreadPoolExecutor(max_workers=workers(total)) as pool:
        futures = {pool.submit(one, s): i for i, s in enumerate(settings)}
        pending = set(futures)
        refused: dict[int, BadSetting] = {}
        solved = 0
        try:
            while pending:
                # A timeout, so that Ctrl-C reaches this thread between waits.
                finished, pending = wait(pending, timeout=0.1, return_when=FIRST_COMPLETED)
                for future in finished:
                    i = futures[future]
                    try:
                        results[i] = future.result()
                    except BadSetting as e:
                        refused[i] = e
                        stop.set()
                        continue
                    except _Stopped:
                        continue
                    solved += 1
                    if progress is not None:
                        progress(solved, total)
        except BaseException:
            stop.set()
            raise
        finally:
            for future in pending:
                future.cancel()
    if refused:
        raise refused[min(refused)]
    solved_all = [r for r in results if r is not None]
    assert len(solved_all) == total  # each one solved, or the call has raised
    return solved_all


def describe_limit(table_max: Money | None) -> str:
    return "no table limit" if table_max is None else f"table limit {show(table_max)} a round"


def strategy_length(name: str, base_unit: Money, balance: Money, goal: Money, max_loss: Money, *,
                    bet: str = "even", wheel: str = "single", table_max: Money | None = None,
                    when_short: str = "stop", mode: str = NORMAL, progress: Progress | None = None) -> GameLength:
    """How long one game of a system lasts (the engine's GameLength: its spins' percentiles
    and the chance it is still going after so many); Ctrl-C stops it."""
    odds = engine()
    try:
        length: GameLength = odds.strategy_length(name, base_unit, balance, goal, max_loss, bet=bet, wheel=wheel,
                                                  table_max=table_max, when_short=when_short, mode=mode,
                                                  progress=progress)
        return length
    except ValueError as e:
        raise _refusal(e) from None


def night_of(odds: GameOdds, balance: Money, games: int) -> Night:
    """The total result of `games` games from `balance`, each ending as `odds` (a GameOdds)
    says (the engine's Night)."""
    night: Night = engine().night(odds.final_balances, balance, games)
    return night
