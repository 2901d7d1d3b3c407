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

from ..table import NORMAL, Money, figures, not_whole_cents

if TYPE_CHECKING:
    from drifting_lanterns_odds import (BestOdds, GameLength, GameOdds, GamePositions, GameSize, Night, PositionOdds,
                                        StepTable)

Progress = Callable[[int, int], object]

# The plug-in's own strategy, as the engine names it.
LANTERNS = "drifting-lanterns"

# The host's one ceiling on a game it works out, for every strategy alike: its positions of
# play at most MAX_STATES (about two minutes of one core's time, 0.1 to 0.3 microseconds
# each) and its solve within the engine's memory budget. Both are known from the terms at
# once (strategy_size), so a game past them is refused rather than left running.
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


class Unplayable(BadSetting):
    """A game the host does not work out for one strategy, whatever the amounts' form: past
    the ceiling, a progression without end, or terms the strategy does not play under. Its
    text is `refusal`'s, the one wording of each."""


def too_large_text(states: int | None, memory: int | None, limit: int | None = None) -> str:
    """The one wording of a game too large to work out, from what it would take (None: not
    told): past the host's ceiling when its memory is told, else past the engine's own
    `limit` on what it walks for that strategy."""
    budget = engine().MEMORY_BUDGET
    needs = " and ".join(([f"up to {states:,} positions of play"] if states else []) +
                         ([f"about {-(-memory // 2 ** 20):,} MiB"] if memory else []))
    if needs and (memory or not limit):
        why = (f"it needs {needs}, more than the host's ceiling of {MAX_STATES:,} positions of play in "
               f"{budget // 2 ** 20:,} MiB")
    elif needs:
        why = f"it needs {needs}, more than the {limit:,} the engine takes for it"
    else:
        why = "its chain is larger than the engine walks for it"
    return f"cannot be worked out: {why}; choose a larger base unit or a smaller goal and loss limit"


def refusal(error: ValueError) -> BadSetting:
    """The engine's refusal as the host's: a typed one (NotPlayable: TooLarge, Endless,
    NotOffered) as Unplayable in the one wording, any other as BadSetting."""
    package = engine()
    if isinstance(error, package.TooLarge):
        return Unplayable(too_large_text(error.states, error.bytes, error.limit))
    if isinstance(error, package.NotPlayable):
        return Unplayable(str(error))
    # The engine's own cap on states is not the user's to raise: only the ceiling applies.
    return BadSetting(str(error).replace(" (or raise max_states)", ""))


def within_ceiling(size: Any) -> bool:
    return bool(size.fits) and size.states <= MAX_STATES


def sized(setting: "Setting") -> Any:
    """The size of the setting's game, whatever its strategy, from its terms alone (well
    under a second): asked before any solve. Unplayable when the engine refuses the game or
    it is past the ceiling."""
    package = engine()
    args, options = setting.strategy_arguments()
    try:
        size = package.strategy_size(*args, **options)
    except ValueError as e:
        raise refusal(e) from None
    if not within_ceiling(size):
        raise Unplayable(too_large_text(size.states, size.bytes))
    return size


@dataclass(frozen=True)
class Setting:
    """One game as the check hands it on and the engine takes it as is: the amounts (checked
    numbers), the betting mode (Drifting Lanterns'), the table's limit on a stake that ends
    the game (None: none), the strategy played (a system's name or a player's own step
    table), the bet a named system places, the wheel, what a stake that cannot be placed
    does and the house rule on a step table's even-money bets."""

    base_unit: Money
    balance: Money
    goal: Money
    max_loss: Money
    mode: str = NORMAL
    table_max: Money | None = None
    bet: str = "even"
    wheel: str = "single"
    when_short: str = "stop"
    rule: str = "none"
    strategy: Any = LANTERNS

    def check(self) -> None:
        """Refuses amounts a table cannot deal in."""
        for name, value in (("base unit", self.base_unit), ("balance", self.balance),
                            ("goal", self.goal), ("loss limit", self.max_loss)):
            problem = not_whole_cents(name, value)
            if problem is not None:
                raise BadSetting(problem)

    def with_mode(self, mode: str) -> "Setting":
        return replace(self, mode=mode)

    @property
    def own_table(self) -> bool:
        """Whether it plays a player's step table (a strategy named by its text is Drifting
        Lanterns or a system)."""
        return not isinstance(self.strategy, str)

    def arguments(self) -> tuple[tuple[Money, Money, Money, Money], dict[str, Any]]:
        """Drifting Lanterns' game's arguments to the engine."""
        return ((self.base_unit, self.balance, self.goal, self.max_loss),
                {"mode": self.mode, "table_max": self.table_max})

    def strategy_arguments(self) -> tuple[tuple[Any, Money, Money, Money, Money], dict[str, Any]]:
        """Any strategy's game's arguments to the engine."""
        return ((self.strategy, self.base_unit, self.balance, self.goal, self.max_loss),
                {"bet": self.bet, "wheel": self.wheel, "table_max": self.table_max, "when_short": self.when_short,
                 "mode": self.mode, "rule": self.rule})


def size(setting: Setting) -> int:
    """The number of states the game's chain has, counted without solving it."""
    setting.check()
    args, options = setting.arguments()
    try:
        return int(engine().game_size(*args, **options).states)
    except ValueError as e:
        raise refusal(e) from None


def check_size(setting: Setting) -> int:
    """The memory a solve of the game needs, in bytes, or Unplayable when it is past the
    ceiling: known at once, asked before any solve."""
    setting.check()
    return int(sized(setting).bytes)


def solve(setting: Setting, progress: Progress | None = None) -> GameOdds:
    """The engine's figures for one setting; `progress(done, total)` is told along the way.
    Ctrl-C stops it with KeyboardInterrupt."""
    package = engine()
    setting.check()
    args, options = setting.arguments()
    try:
        figures: GameOdds = package.game_odds(*args, **options, progress=progress)
        return figures
    except ValueError as e:
        raise refusal(e) from None


def strategy_names() -> dict[str, tuple[str, ...]]:
    """The engine's own words for what a system may play: its systems, bets, wheels and what
    it does when a stake cannot be placed."""
    package = engine()
    return {"systems": tuple(package.SYSTEMS), "bets": tuple(package.BETS), "wheels": tuple(package.WHEELS),
            "when_short": tuple(package.WHEN_SHORT), "rules": tuple(package.RULES)}


def solve_strategy(setting: Setting, progress: Progress | None = None) -> GameOdds:
    """The engine's figures of the setting's game, whatever its strategy: its GameOdds, with
    the stakes' figures; `progress(done, total)` is told along the way. Ctrl-C stops it."""
    package = engine()
    args, options = setting.strategy_arguments()
    try:
        figures: GameOdds = package.strategy_odds(*args, **options, progress=progress)
        return figures
    except ValueError as e:
        raise refusal(e) from None


def layout_bet_names() -> tuple[str, ...]:
    """The engine's names of the single bets of the layout the best policy may place."""
    return tuple(name for name, _ in engine().LAYOUT_BETS)


def size_best(base_unit: Money, balance: Money, goal: Money, max_loss: Money, *, wheel: str = "single",
              table_max: Money | None = None, bets: Sequence[str] | None = None) -> int:
    """The ceiling's size from the terms alone, before any solve: the actions its solve
    weighs. Unplayable past the engine's bounds, BadSetting on bad terms."""
    try:
        return int(engine().best_size(base_unit, balance, goal, max_loss, wheel=wheel, table_max=table_max,
                                      bets=bets))
    except ValueError as e:
        raise refusal(e) from None


def solve_best(base_unit: Money, balance: Money, goal: Money, max_loss: Money, *, wheel: str = "single",
               table_max: Money | None = None, bets: Sequence[str] | None = None,
               progress: Progress | None = None) -> BestOdds:
    """The engine's ceiling (its BestOdds): the best chance of the goal any way of betting
    gives, with the policy and its figures. A game too large is refused (BadSetting) before
    any work; Ctrl-C stops it."""
    package = engine()
    try:
        best: BestOdds = package.best_odds(base_unit, balance, goal, max_loss, wheel=wheel, table_max=table_max,
                                           bets=bets, progress=progress)
        return best
    except ValueError as e:
        raise refusal(e) from None


def load_strategy(path: str | os.PathLike[str], wheel: str | None = None) -> StepTable:
    """A strategy file's step table, checked whole (on `wheel` when given, else the file's
    own); a mistake raises ValueError naming the file, the step and the field."""
    table: StepTable = engine().load_strategy(path)
    return table if wheel is None else table.on(wheel)


def step_table(data: object) -> Any:
    """A step table's JSON form (a parsed object), checked whole; a mistake raises the
    engine's StrategyError (a ValueError) whose `where` names the step and the field."""
    return engine().step_table.from_data(data)


class TooBig(BadSetting):
    """A game whose chain is larger than the engine may take, refused before any work."""


def solve_steps(table: Any, setting: Setting, progress: Progress | None = None) -> Any:
    """The engine's figures of a step table's game (its own wheel, rule and when_short) at the
    setting's amounts and table limit. A chain too large is refused at once, from the table's
    bound, as TooBig; the engine's other refusals are BadSetting."""
    package = engine()
    setting.check()
    try:
        return package.strategy_odds(table, setting.base_unit, setting.balance, setting.goal, setting.max_loss,
                                     wheel=table.wheel, table_max=setting.table_max, when_short=table.when_short,
                                     rule=table.rule, progress=progress)
    except package.TooLarge as e:
        raise TooBig(str(refusal(e))) from None
    except ValueError as e:
        raise refusal(e) from None


def bet_edge(kind: str, wheel: str, rule: str = "none") -> float:
    """What the house keeps of each unit staked on a kind of bet under the wheel and rule."""
    return float(engine().bet_edge(kind, wheel, rule))


def positions(setting: Setting, progress: Progress | None = None) -> GamePositions:
    """The game solved once for every position, to be asked with `odds_at` after each spin.
    Its size is checked first (BadSetting when too large); Ctrl-C stops it."""
    check_size(setting)
    package = engine()
    args, options = setting.arguments()
    try:
        solved: GamePositions = package.game_positions(*args, **options, max_states=MAX_STATES, progress=progress)
        return solved
    except ValueError as e:
        raise refusal(e) from None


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


def limit_held(table_max: Money, currency: object = None, *, each_bet: bool = False) -> str:
    """'10 USD a round': what the table's stake limit holds, as the engine plays it. A step
    table's limit holds each of its bets on its own, so a step of several bets may stake
    more in all ('a bet'); every other game stakes once a round, Drifting Lanterns a step's
    whole stake and a system its one bet ('a round')."""
    return f"{figures.money(table_max, currency)} {'a bet' if each_bet else 'a round'}"


def limit_text(table_max: Money | None, currency: object = None, *, each_bet: bool = False) -> str:
    """'table limit 10 USD a round', or 'no table limit': the table's limit in the words of
    every face (the command line's terms lines, the page's)."""
    return "no table limit" if table_max is None else f"table limit {limit_held(table_max, currency, each_bet=each_bet)}"


def strategy_length(setting: Setting, progress: Progress | None = None) -> GameLength:
    """How long one game of the setting's strategy lasts, whatever it is (the engine's
    GameLength: its spins' percentiles and the chance it is still going after so many);
    Ctrl-C stops it."""
    package = engine()
    args, options = setting.strategy_arguments()
    try:
        length: GameLength = package.strategy_length(*args, **options, progress=progress)
        return length
    except ValueError as e:
        raise refusal(e) from None


def night_of(odds: GameOdds, balance: Money, games: int) -> Night:
    """The total result of `games` games from `balance`, each ending as `odds` (a GameOdds)
    says (the engine's Night)."""
    night: Night = engine().night(odds.final_balances, balance, games)
    return night
