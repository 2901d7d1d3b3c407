"""Exact figures of a game of the Drifting Lanterns strategy.

A game is an absorbing Markov chain over (balance, cycle start, step), the balances in
whole cents. Its chance of reaching the goal, of stopping at the loss limit or at the
table's stake limit, its expected number of spins, its expected total of stakes and its
distribution of final balances are computed exactly (up to floating-point rounding), not
sampled; from the start (game_odds) or from any position of a game (game_positions,
odds_from).

The rules are those of the simulated game: stakes and payouts per step, the loop's two
tests (the next stake keeps the balance at or above the loss limit, equality allowing the
spin; the goal is still ahead) and the cycle's end. On request the live play's additions
apply: mode="Conservative" (a win from step 3 on that leaves the balance short of the
cycle's start moves to the lowest step whose win covers the shortfall, when that step's
stake is lower; the cycle's start stays), and table_max (the game also ends when the next
stake is above the table's limit; equality allows the spin). The tests are judged in the
live order: loss limit, goal, table limit. A game ends at the goal when its balance reaches
initial_balance + goal, else at the loss limit when the next stake would cross it, else at
the table limit.

The side of the layout and the option ("DL FTW" or "DL NO FTW") change no figure on a fair
single-zero wheel: each half of the layout holds 18 winning numbers, 6 of them in the
middle column at the higher payout, so a spin wins, and pays, with the same chances
whichever half the bets are on. Before a game's first losing spin on a number other than
0 no side is chosen yet; a bet from step 2 on then covers the low side, as the simulated
game's always does.

The chain is solved one level at a time: a level is the set of states that share one
cycle start, no move lowers the cycle start, and a level is entered only at its root
(a cycle's first spin). So each level is solved on its own, lowest first, from the chance
of reaching its root; in Normal mode a level has no cycle and is solved in one pass, in
Conservative mode the step-downs close cycles within a level, solved with a sparse LU.
Levels far above the loss floor are alike and solved once. The size of a game is counted
exactly before any work (game_size), and a solve holds one level at a time.

The solves release the interpreter's lock while they work (taking it back only to check
for Ctrl-C and to call progress), so other threads run meanwhile and two threads solving
two games use two cores.
"""
from __future__ import annotations

import bisect
import math
import os
from collections.abc import Callable, Mapping, Sequence
from dataclasses import dataclass, field, fields
from typing import TYPE_CHECKING, Any, TypeVar

from . import _engine
# The engine's refusals of a game, all ValueErrors: NotPlayable, and its kinds TooLarge
# (states, bytes: what the game would take, None when not named; limit: the cap or the
# budget), Endless (a progression with no bounded chain under the terms) and NotOffered
# (terms the strategy does not play under).
from ._engine import Endless, NotOffered, NotPlayable, TooLarge
from .step_table import BET_KINDS, RULES, StepTable, StrategyError, from_data, load as load_strategy

if TYPE_CHECKING:  # numpy loads only when a night is asked for
    import numpy
    from numpy.typing import NDArray

__all__ = ["GameOdds", "GameSize", "PositionOdds", "GamePositions", "game_odds", "game_size",
           "estimate_states", "step_downs", "game_positions", "odds_from", "MEMORY_BUDGET",
           "strategy_odds", "strategy_size", "SYSTEMS", "BETS", "WHEELS", "WHEN_SHORT",
           "NotPlayable", "TooLarge", "Endless", "NotOffered",
           "GameLength", "game_length", "strategy_length", "MOST_STATE_SPINS", "NEGLIGIBLE", "Night", "night",
           "best_odds", "best_size", "BestOdds", "Stretch", "Certificate", "LAYOUT_BETS", "CERTIFIED_WITHIN",
           "BET_KINDS", "RULES", "StepTable", "StrategyError", "load_strategy", "bet_edge"]

Amount = int | float
Progress = Callable[[int, int], object]

# The most memory a solve may hold, in bytes: a game that would need more is refused.
MEMORY_BUDGET: int = _engine.memory_budget


_Record = TypeVar("_Record", "GameOdds", "PositionOdds")


def _record(cls: type[_Record], raw: _engine.Figures | _engine.PositionOdds) -> _Record:
    """One of the dataclasses below, filled from the engine's record of the same fields."""
    # The engine hands the stakes per kind of bet over as (kind, amount) pairs.
    given: dict[str, Any] = {f.name: dict(getattr(raw, f.name)) if f.name == "staked_by_bet"
                                else getattr(raw, f.name) for f in fields(cls)}
    return cls(**given)


@dataclass(frozen=True, slots=True, repr=False)
class GameOdds:
    """The exact figures of one game, read-only.

    chance, loss_limit_chance, table_limit_chance: how the game ends, at the goal, at the
    loss limit or at the table's stake limit (they sum to 1).
    expected_spins: the expected number of spins of a game.
    expected_final_balance: the expected balance at its end.
    expected_staked: the expected total of all the stakes of a game. Every bet carries the
    wheel's edge, so expected_final_balance - initial_balance = -expected_staked / 37 on a
    single-zero wheel (Drifting Lanterns' only one), / 19 on a double-zero wheel.
    largest_stake: the largest stake the game can reach (0 when it ends before a spin).
    median_final_balance: the least final balance at or below which half of the games end.
    final_balances: every possible balance at the end with its probability, as (balance,
    probability) pairs in ascending order of balance, summing to 1.
    states: the number of the chain's states in which the game goes on (its size).
    staked_by_bet: the expected total staked per kind of bet ({"red": ..., "split": ...};
    a named system's one bet under its name), which the house edge of each kind applies to:
    expected_final_balance - initial_balance = -sum(staked x that kind's edge under the
    wheel and rule). Empty for drifting-lanterns (every one of its bets carries 1/37).
    """

    chance: float
    loss_limit_chance: float
    table_limit_chance: float
    expected_spins: float
    expected_final_balance: float
    expected_staked: float
    largest_stake: float
    median_final_balance: float
    final_balances: list[tuple[float, float]]
    states: int
    staked_by_bet: dict[str, float] = field(default_factory=dict)

    def __repr__(self) -> str:
        return (f"GameOdds(chance={self.chance:.6f}, loss_limit_chance={self.loss_limit_chance:.6f}, "
                f"table_limit_chance={self.table_limit_chance:.6f}, expected_spins={self.expected_spins:.2f}, "
                f"expected_final_balance={self.expected_final_balance:.4f}, "
                f"expected_staked={self.expected_staked:.4f}, largest_stake={self.largest_stake}, "
                f"median_final_balance={self.median_final_balance}, states={self.states}, "
                f"final_balances=<{len(self.final_balances)} balances>)")


@dataclass(frozen=True, slots=True)
class GameSize:
    """A game's size, told without solving it.

    states: the chain's states in which the game goes on (GameOdds.states), counted.
    levels: the cycle starts the game reaches; largest_level: the most states of one.
    (Without counting, these three are bounds: every cycle start below the goal, each as
    large as the largest level can be.)
    counted: whether they were counted.
    bytes: about the most memory a solve holds (its largest level and what it keeps per
    cycle start), at once and whether counted or not.
    fits: whether game_odds accepts the game without a cap on its states: bytes within
    MEMORY_BUDGET.
    """

    states: int
    levels: int
    largest_level: int
    counted: bool
    bytes: int
    fits: bool


@dataclass(frozen=True, slots=True)
class PositionOdds:
    """The figures of a game from one position on, as GameOdds's of the same names:
    chance, loss_limit_chance, table_limit_chance, expected_spins, expected_final_balance
    and expected_staked (the stakes still to come)."""

    chance: float
    loss_limit_chance: float
    table_limit_chance: float
    expected_spins: float
    expected_final_balance: float
    expected_staked: float


class GamePositions:
    """A game solved for every position: made by game_positions, asked with odds_from."""

    __slots__ = ("_solved",)

    def __init__(self, solved: _engine.Positions) -> None:
        self._solved = solved

    def odds_from(self, balance: Amount, cycle_start: Amount, step: int = 1) -> PositionOdds:
        """The figures from the position before a spin with this balance, the current
        cycle's starting balance (the balance at its first spin; equal to the balance at
        step 1 of a new cycle) and step (1 or more). Both amounts are the game's initial
        balance plus or minus whole base units. Only the positions a game of these amounts
        reaches are answered: any other raises ValueError naming why (a cycle start below the
        initial balance or below the balance, a cycle no game starts there, a balance or step
        no spin of that cycle leads to, a cycle start at or above the goal but where a
        cycle's end reached it, at step 1). A position at which the game has ended (goal
        reached, next stake past a limit) gives that end for certain. Solves one level of the chain (a few milliseconds at most): cheap enough
        for every spin of a game."""
        return _record(PositionOdds, self._solved.odds_from(balance, cycle_start, step))


def game_odds(base_unit: Amount, initial_balance: Amount, goal: Amount, max_loss: Amount, *,
              mode: str = "Normal", table_max: Amount | None = None, max_states: int | None = None,
              progress: Progress | None = None) -> GameOdds:
    """The exact figures of one game, as a GameOdds.

    base_unit, initial_balance, goal, max_loss: amounts (int or float, at most 2 decimals);
    base_unit above 0, goal and max_loss 0 or more. Anything else raises ValueError (a
    non-number TypeError) saying what to change.
    mode: "Normal" (the simulated game) or "Conservative" (the live play's step-down).
    table_max: None, or the table's stake limit: the game also ends when the next stake is
    above it.
    max_states: None, or a cap (an int of any size, 1 or more) on the chain's number of
    states. Before any solve a game needing more memory than MEMORY_BUDGET is refused at
    once, and a game above the cap once its states are counted (see game_size): both with
    a ValueError naming the size and what to change. A solve holds one level of the chain
    at a time, so games of billions of states fit in memory; the cap bounds the time.
    progress: None or a callable progress(done, total), called at most ten times a second
    during a long computation; whatever it raises stops the computation and propagates.
    Ctrl-C stops it too. The solve releases the interpreter's lock while it works.
    """
    raw = _engine.game_odds(base_unit, initial_balance, goal, max_loss, mode=mode, table_max=table_max,
                            max_states=max_states, progress=progress)
    return _record(GameOdds, raw)


def game_size(base_unit: Amount, initial_balance: Amount, goal: Amount, max_loss: Amount, *,
              mode: str = "Normal", table_max: Amount | None = None, count: bool = True) -> GameSize:
    """The size of a game's chain and the memory a solve needs, without solving it.

    With count=False at once (one level walked): the memory, and bounds on the size. With
    count=True (the default) the states are counted exactly, level by level: a fraction of
    a solve's time (a tenth of a second for 4.6 million states), longer for a game of
    billions of states; Ctrl-C stops it. Arguments as for game_odds."""
    raw = _engine.game_size(base_unit, initial_balance, goal, max_loss, mode=mode, table_max=table_max,
                            count=count)
    return GameSize(states=raw.states, levels=raw.levels, largest_level=raw.largest_level,
                    counted=raw.counted, bytes=raw.bytes, fits=raw.bytes <= MEMORY_BUDGET)


def estimate_states(base_unit: Amount, initial_balance: Amount, goal: Amount, max_loss: Amount, *,
                    mode: str = "Normal", table_max: Amount | None = None) -> int:
    """The number of states of a game's chain, counted exactly: game_size(...).states.
    Arguments as for game_odds."""
    return game_size(base_unit, initial_balance, goal, max_loss, mode=mode, table_max=table_max).states


def step_downs(base_unit: Amount, initial_balance: Amount, goal: Amount, max_loss: Amount, *,
               table_max: Amount | None = None, max_states: int | None = None) -> list[tuple[float, int]]:
    """Every shortfall that a Conservative game meets after a win from step 3 on that leaves
    the balance below its cycle's start, ascending, each as (shortfall, step): the lowest
    step whose win covers it (the game moves there when that step's stake is lower than
    the current one's). The size is checked first, as by game_odds. Arguments as for
    game_odds."""
    return _engine.step_downs(base_unit, initial_balance, goal, max_loss, table_max=table_max,
                              max_states=max_states)


def game_positions(base_unit: Amount, initial_balance: Amount, goal: Amount, max_loss: Amount, *,
                   mode: str = "Normal", table_max: Amount | None = None, max_states: int | None = None,
                   progress: Progress | None = None) -> GamePositions:
    """A game solved backward once for every cycle's start from the initial balance up to
    the goal, to be asked the figures from any position with its odds_from (each answer
    solves one level: cheap enough after every spin). The solve costs about as much as
    game_odds's and releases the interpreter's lock the same way. Arguments as for
    game_odds."""
    return GamePositions(_engine.positions(base_unit, initial_balance, goal, max_loss, mode=mode,
                                           table_max=table_max, max_states=max_states, progress=progress))


def odds_from(base_unit: Amount, initial_balance: Amount, goal: Amount, max_loss: Amount, *,
              balance: Amount, cycle_start: Amount, step: int = 1, mode: str = "Normal",
              table_max: Amount | None = None, max_states: int | None = None) -> PositionOdds:
    """The figures from one position of a game (see GamePositions.odds_from): solves the
    whole game for one answer; to follow a game spin by spin, make game_positions once and
    ask it. Arguments as for game_odds."""
    solved = game_positions(base_unit, initial_balance, goal, max_loss, mode=mode, table_max=table_max,
                            max_states=max_states)
    return solved.odds_from(balance, cycle_start, step)


# The engine's own lists of the words it takes, read from the tables it parses them with:
# the classic betting systems beside Drifting Lanterns (on the same terms), the bet a
# system places, the wheels and what a stake that cannot be placed does; the one system
# that plays in modes, and its modes, the plug-in's own first.
SYSTEMS: tuple[str, ...] = _engine.systems
BETS: tuple[str, ...] = _engine.bets
WHEELS: tuple[str, ...] = _engine.wheels
WHEN_SHORT: tuple[str, ...] = _engine.when_short
MODED_SYSTEM: str = _engine.moded_system
MODES: tuple[str, ...] = _engine.modes


def strategy_odds(name: str | StepTable | Mapping[str, object] | os.PathLike[str], base_unit: Amount,
                  initial_balance: Amount, goal: Amount, max_loss: Amount, *, bet: str = "even",
                  wheel: str | None = None, table_max: Amount | None = None, when_short: str | None = None,
                  mode: str = "Normal", start_list: Sequence[int] | None = None,
                  rule: str | None = None, max_states: int | None = None,
                  progress: Progress | None = None) -> GameOdds:
    """The exact figures of one game of a betting system or of a player's own step table,
    as a GameOdds (its expected_staked, largest_stake, median_final_balance and
    staked_by_bet included; the edge is 1/37 of what is staked on a single-zero wheel, 1/19
    on a double-zero one, 1/13 on a triple-zero one, for every bet but the top line).

    Every system plays under the same terms: stakes in whole base units; the game ends when
    the balance reaches initial_balance + goal, or when the next stake cannot be placed (it
    would take the balance below initial_balance - max_loss, or it is above table_max).
    name: one of SYSTEMS, or a step table: a StepTable (load_strategy), its JSON form as a
    dict, or the path of a strategy file (a pathlib.Path, or a text ending in .toml or
    .json; see step_table, which says how a step table plays).
    Each stake k (in base units) of a system follows its rule:
      flat: k = 1; martingale: k = 2k after a loss, 1 after a win; grand-martingale:
      2k + 1 after a loss, 1 after a win; dalembert: k + 1 after a loss, max(1, k - 1)
      after a win; fibonacci: the i-th of 1, 1, 2, 3, 5, ..., i + 1 after a loss,
      max(0, i - 2) after a win; oscars-grind: series aiming at one unit of profit, k stays
      after a loss, after a win the series ends once its profit is a unit or more, else
      k = min(k + 1, the fewest units whose win completes the unit); paroli: 2k after a
      win, 1 after the third win in a row or a loss; 1-3-2-6: 1, 3, 2, 6 on consecutive
      wins, 1 after a loss or the fourth win; bold: the fewest units whose win reaches the
      goal, never more than the loss limit allows; labouchere: a list of units (start_list,
      1, 2, 3, 4 by default) whose first and last numbers make k (the only one when one is
      left), both crossed off after a win (the only one when one), k appended after a loss;
      reverse-labouchere: k appended after a win, crossed off after a loss; an emptied list
      starts the next series with start_list again; drifting-lanterns: the plug-in's own
      progression and bets in `mode` ("Normal" or "Conservative"), on a single-zero wheel
      with when_short="stop" only (anything else raises ValueError), `bet` not used.
    A step table plays its steps' bets, every pocket's payout summed over them; `bet` and
    `mode` are not used. Its table limit applies to each bet, the loss limit to a step's
    total stake.
    bet: "even" (18 numbers, pays 1 to 1), "dozen" (12, 2 to 1), "six-line" (6, 5 to 1) or
    "straight" (1, 35 to 1). wheel: "single" (37 pockets), "double" (38) or "triple" (39;
    the same payouts); None: a step table's own, else "single".
    rule: what a zero does to even-money bets (RULES): "none" (lost), "la-partage" (half
    back), "en-prison-lost", "en-prison-held" or "en-prison-halved" (held for the next
    spin, returned on a win, lost on a loss; on a further zero lost, held again or half
    returned). Only for step tables (a named system with another rule raises ValueError:
    write it as a step table); None: a step table's own, else "none".
    when_short: what a stake that cannot be placed does: "stop" (the game ends there),
    "cap" (the most allowed in whole units is staked, the game ending when that is 0; the
    progression moves on as if its own stake had been placed, the balance and a series'
    profit by the stake placed, a list as if its stake had been placed; a step table's
    bets are each cut to the table limit, then all in proportion to what the loss limit
    allows, rounded down, and the step's next one follows what the cut bets did) or
    "restart" (the progression goes back to its first stake, a list to start_list, a step
    table to step 1; the game ends when even that cannot be placed). When the loss limit
    and the table both block a stake, the game ends at the loss limit.
    None: a step table's own, else "stop".
    base_unit, initial_balance, goal, max_loss, table_max, progress: as for game_odds, with
    the same refusals; a bad name, bet, wheel or when_short raises ValueError listing the
    valid ones, a bad step table StrategyError (a ValueError) naming the step and field.
    start_list: None, or for labouchere and reverse-labouchere only, a tuple or list of 1
    to 64 whole units (ints from 1 to 2**30) to start each series with; anything else
    raises ValueError (a non-sequence TypeError).
    max_states: as for game_odds. Before any work the game's size is bounded
    from its terms (strategy_size): a game past MEMORY_BUDGET is refused at once with
    TooLarge, one past max_states once its states are counted. With when_short="cap" a
    d'Alembert or Fibonacci progression whose stake stays at the table's limit while its
    place climbs without end (on a bet paying 2 to 1 or more) has an infinite chain, but
    one that repeats level by level past the limit: it is solved as such (its first
    passage down a level to within 1e-200, the rest as any chain), its `states` counting
    those below the repeating levels and the balances the levels above visit; its dense
    blocks, balances squared, count in its size (past MEMORY_BUDGET: TooLarge). Only a
    climb that cannot be bounded so is refused with Endless; strategy_length still
    refuses every such game with Endless. Oscar's Grind is solved series by series (each series' states held
    once, then the chain of the series' starts), the others over their whole chain.
    Labouchère's and its reverse's states are every (balance, list) a game can reach,
    which grow about twentyfold for each 60 base units of loss limit plus goal and have
    no useful bound from the terms: their bound is the cap, None meaning 2**20 states with
    when_short="stop", 2**15 with "cap" or "restart" (whose series feed one another in
    cycles solved whole, at a cost that grows far faster than the states); a game past it
    is refused with TooLarge naming it. Labouchère with when_short="cap" on a bet paying
    2 to 1 or more under a table limit well below the loss limit plus the goal has no end
    to its lists and is refused at once with Endless.
    A step table's chain is bounded at once by its box (balances x steps x held stakes).
    All refusals of a game are NotPlayable (a ValueError).
    """
    raw = _engine_call(_engine.steps_odds, _engine.strategy_odds, name, (base_unit, initial_balance, goal, max_loss),
                       bet=bet, wheel=wheel, rule=rule, when_short=when_short, mode=mode, start_list=start_list,
                       table_max=table_max, max_states=max_states, progress=progress)
    return _record(GameOdds, raw)


# How long a game lasts, and a night of several games.

# The most states times spins a game's length may be stepped over (a few seconds of work).
MOST_STATE_SPINS: int = _engine.most_state_spins
# The mass still in play at which the stepping stops: the game has all but surely ended.
NEGLIGIBLE = 1e-12


@dataclass(frozen=True, slots=True, repr=False)
class GameLength:
    """The distribution of the number of spins a game lasts, exact, read-only.

    survival: (n, chance the game is still going after n spins) from n = 0, given where the
    chance changes and at the last spin stepped (a step function between them).
    spins_stepped: the last n stepped: the first at which less than NEGLIGIBLE is still in
    play, or the spins allowed (max_spins, or what MOST_STATE_SPINS allows).
    mass_left: the chance the game is still going after spins_stepped spins; complete:
    whether it is below NEGLIGIBLE (the figures below then hold to that mass).
    expected_spins: the expected number of spins, as GameOdds.expected_spins when complete
    (else the expected spins within the ones stepped, a lower bound).
    median, p90, p99: the fewest spins within which that share of the games end (None when
    beyond the spins stepped).
    states: the chain's states in which the game goes on.
    """

    survival: tuple[tuple[int, float], ...]
    spins_stepped: int
    mass_left: float
    complete: bool
    expected_spins: float
    median: int | None
    p90: int | None
    p99: int | None
    states: int

    def still_going(self, spins: int) -> float:
        """The chance the game is still going after `spins` spins (beyond the spins stepped:
        the last chance known, a bound)."""
        if spins < 0:
            raise ValueError(f"spins must be 0 or more, not {spins!r}")
        at = bisect.bisect_right(self.survival, spins, key=lambda pair: pair[0]) - 1
        return self.survival[at][1]

    def percentile(self, share: float) -> int | None:
        """The fewest spins within which at least `share` (0 to 1) of the games end, or None
        when that lies beyond the spins stepped."""
        return _fewest_spins(self.survival, _share(share))

    def __repr__(self) -> str:
        return (f"GameLength(median={self.median}, p90={self.p90}, p99={self.p99}, "
                f"expected_spins={self.expected_spins:.4f}, spins_stepped={self.spins_stepped}, "
                f"mass_left={self.mass_left:.3g}, complete={self.complete}, states={self.states})")


def _share(share: float) -> float:
    """A share of the games, 0 to 1, checked once for every percentile asked."""
    if not 0 <= share <= 1:
        raise ValueError(f"share must be between 0 and 1, not {share!r}")
    return share


def _fewest_spins(survival: Sequence[tuple[int, float]], share: float) -> int | None:
    # A share that the rounding of the stepping leaves a hair short still counts.
    for spins, going in survival:
        if going <= 1 - share + NEGLIGIBLE:
            return spins
    return None


def _length(raw: _engine.Length) -> GameLength:
    going = raw.still_going
    survival = tuple((n, p) for n, p in enumerate(going)
                     if n == 0 or n == len(going) - 1 or p != going[n - 1])
    left = going[-1]
    return GameLength(survival=survival, spins_stepped=len(going) - 1, mass_left=left, complete=left < NEGLIGIBLE,
                      expected_spins=raw.expected_spins, median=_fewest_spins(survival, 0.5),
                      p90=_fewest_spins(survival, 0.9), p99=_fewest_spins(survival, 0.99), states=raw.states)


def game_length(base_unit: Amount, initial_balance: Amount, goal: Amount, max_loss: Amount, *,
                mode: str = "Normal", table_max: Amount | None = None, max_spins: int | None = None,
                progress: Progress | None = None) -> GameLength:
    """How long a Drifting Lanterns game lasts, as a GameLength: the chance of being in each
    state of its chain stepped forward spin by spin from the start, not sampled, until less
    than NEGLIGIBLE is still in play or after max_spins spins (None: as many as
    MOST_STATE_SPINS allows for its states).

    The chain is kept whole while it is stepped: a game with more states than fit
    MEMORY_BUDGET, or max_spins times its states above MOST_STATE_SPINS, is refused with a
    ValueError before any stepping. progress and Ctrl-C as for game_odds. Other arguments
    as for game_odds."""
    return _length(_engine.game_length(base_unit, initial_balance, goal, max_loss, mode=mode, table_max=table_max,
                                       max_spins=max_spins, progress=progress))


def strategy_length(name: str | StepTable | Mapping[str, object] | os.PathLike[str], base_unit: Amount,
                    initial_balance: Amount, goal: Amount, max_loss: Amount, *, bet: str = "even",
                    wheel: str | None = None, table_max: Amount | None = None, when_short: str | None = None,
                    mode: str = "Normal", start_list: Sequence[int] | None = None, rule: str | None = None,
                    max_spins: int | None = None, progress: Progress | None = None) -> GameLength:
    """How long a game of any strategy strategy_odds takes lasts (see game_length): a betting
    system, labouchere and reverse-labouchere from their start_list, or a player's own step
    table on its wheel under its rule; "drifting-lanterns" is game_length's. The arguments,
    their defaults and the refusals of bad ones are strategy_odds's; max_spins and progress
    game_length's.

    The chain stepped is the one its solve walks, found by the same moves: a system's states
    are (balance, place in the progression), a list system's (balance, whole list), a step
    table's (balance, step, stake held en prison). It is kept whole while it is stepped: a
    game with more states than fit MEMORY_BUDGET (fewer for a list system, whose lists are
    kept too while they are found; for a step table its box, balances by steps by held
    stakes, told from the terms at once), or max_spins times its states above
    MOST_STATE_SPINS, is refused with a ValueError before any stepping. A list system's game
    past the cap strategy_odds takes by default may still be stepped here (stepping solves
    no cycles). The Endless refusals are strategy_odds's, but for a d'Alembert or Fibonacci
    progression that climbs without end under a table limit: refused here even where
    strategy_odds solves it."""
    raw = _engine_call(_engine.steps_length, _engine.strategy_length, name,
                       (base_unit, initial_balance, goal, max_loss), bet=bet, wheel=wheel, rule=rule,
                       when_short=when_short, mode=mode, start_list=start_list, table_max=table_max,
                       max_spins=max_spins, progress=progress)
    return _length(raw)


@dataclass(frozen=True, slots=True, repr=False)
class Night:
    """The total result of several games played one after another, each from the same
    starting balance, exact (up to rounding within 1e-12 in all), read-only.

    games: how many. results: every possible total result (the sum of the games' final
    balance less the starting balance) with its chance, as (result, probability) pairs in
    ascending order of result; mass: their sum (1 up to the rounding).
    chance_ahead: the chance the night ends with more than it started with; chance_behind:
    with less. expected_result: games times one game's expected result.
    p5, median, p95: the least result at or below which that share of the nights end.
    """

    games: int
    results: tuple[tuple[float, float], ...]
    mass: float
    chance_ahead: float
    chance_behind: float
    expected_result: float
    p5: float
    median: float
    p95: float

    def percentile(self, share: float) -> float:
        """The least result at or below which at least `share` (0 to 1) of the nights end."""
        return _least_reaching(self.results, _share(share))

    def __repr__(self) -> str:
        return (f"Night(games={self.games}, chance_ahead={self.chance_ahead:.6f}, "
                f"expected_result={self.expected_result:.4f}, p5={self.p5}, median={self.median}, p95={self.p95}, "
                f"results=<{len(self.results)} results>)")


# The most products a convolution of two distributions makes term by term (a fraction of a
# second); past it the Fourier transform's, whose rounding is relative to the largest term.
_DIRECT_MOST = 100_000_000


def _convolution(a: NDArray[numpy.float64], b: NDArray[numpy.float64]) -> NDArray[numpy.float64]:
    import numpy as np

    if len(a) * len(b) <= _DIRECT_MOST:
        return np.convolve(a, b)  # sums of products of positive terms: each to a few roundings
    length = len(a) + len(b) - 1
    size = 1 << (length - 1).bit_length()  # a cyclic convolution this long wraps nothing
    out = np.fft.irfft(np.fft.rfft(a, size) * np.fft.rfft(b, size), size)[:length]
    return np.maximum(out, 0.0)  # rounding residues around 1e-17 below a term of 0


def night(final_balances: Sequence[tuple[float, float]], initial_balance: Amount, games: int) -> Night:
    """The night of `games` games (1 or more), from one game's final_balances (GameOdds's
    (balance, probability) pairs) and its starting balance.

    The results lie on a grid of whole cents (the greatest common step of one game's); one
    game's distribution is convolved with itself by repeated squaring, term by term while
    that is cheap (every chance then to a few roundings of its own size), else by Fourier
    transforms (every chance to about 1e-16 of the largest: the far tails' chances below
    that are rounding, as are any such at results no night reaches). The total mass is checked to stay within 1e-12 of one game's to the
    power `games` (a RuntimeError otherwise)."""
    import numpy as np

    if isinstance(games, bool) or not isinstance(games, int) or games < 1:
        raise ValueError(f"games must be a whole number, 1 or more, not {games!r}")
    if not final_balances:
        raise ValueError("final_balances is empty: give a game's (balance, probability) pairs")
    start = round(initial_balance * 100)
    cents = [round(balance * 100) - start for balance, _ in final_balances]
    chances = [p for _, p in final_balances]
    low, high = min(cents), max(cents)
    step = math.gcd(*(c - low for c in cents)) or 1
    one = np.zeros((high - low) // step + 1)
    np.add.at(one, [(c - low) // step for c in cents], chances)
    total, power, left = np.ones(1), one, games
    while True:
        if left & 1:
            total = _convolution(total, power)
        left >>= 1
        if not left:
            break
        power = _convolution(power, power)
    length = len(total)
    mass = float(math.fsum(total))
    drift = abs(mass - math.fsum(chances) ** games)
    if drift > 1e-12:
        raise RuntimeError(f"the night's distribution moved {drift:.2e} of its mass in rounding")
    values = [(games * low + k * step) / 100 for k in range(length)]
    results = tuple((v, float(p)) for v, p in zip(values, total) if p > 0)
    expected_one = math.fsum(c * p for c, p in zip(cents, chances)) / 100
    return Night(games=games, results=results, mass=mass,
                 chance_ahead=math.fsum(p for v, p in results if v > 0),
                 chance_behind=math.fsum(p for v, p in results if v < 0),
                 expected_result=games * expected_one, p5=_least_reaching(results, 0.05),
                 median=_least_reaching(results, 0.5), p95=_least_reaching(results, 0.95))


def _least_reaching(results: Sequence[tuple[float, float]], share: float) -> float:
    # The least result whose cumulative chance reaches the share (a hair short counts).
    total = 0.0
    for result, p in results:
        total += p
        if total >= share - NEGLIGIBLE:
            return result
    return results[-1][0]
# The ceiling: the best any way of betting can do at a game's amounts.

# Every single bet of the layout with the pockets it covers, in the order ties are broken in
# after the smaller stake (more pockets first), and what each pays to 1: the engine's.
LAYOUT_BETS: tuple[tuple[str, int], ...] = tuple((name, pockets) for name, pockets, _ in _engine.layout_bets)
_LAYOUT_PAYS: dict[str, int] = {name: pays for name, _, pays in _engine.layout_bets}
# The most any single change of the ceiling's policy may gain for it to count as optimal.
CERTIFIED_WITHIN: float = _engine.certified_within

_BET_WORDS = {"even": "even money", "dozen": "a dozen", "six-line": "a six-line", "corner": "a corner",
              "street": "a street", "split": "a split", "straight": "a straight-up number"}


@dataclass(frozen=True, slots=True)
class Certificate:
    """What shows a ceiling's policy optimal, both at most CERTIFIED_WITHIN: largest_gain,
    the most any single change of action at any balance improves the chance of the goal
    (stakes above what a win needs included, through how far the chance ever falls as the
    balance grows); residual, how far the policy's own chain equations are from holding for
    the chances found. And disagreement, between the chance from the flow of the games out of
    the start (the figures' chance) and the policy's value at the start: the flow sums the
    rounding of every spin, so it grows with the game's length; at most 1e-9."""

    largest_gain: float
    residual: float
    disagreement: float


@dataclass(frozen=True, slots=True)
class Stretch:
    """Balances low to high (in money, one base unit apart) at which the policy places the
    same bet with stakes of one kind: "fixed" (first_stake units at each), "reach" (the
    fewest units whose win brings the balance to `anchor` or above; the goal's line when
    anchor is the target) or "keep" (everything above `anchor`: a loss leaves the balance
    there; the loss limit when anchor is the floor). first_stake and last_stake: the stakes,
    in base units, at low and at high; target and floor: the game's, for the wording."""

    low: float
    high: float
    bet: str
    kind: str
    first_stake: int
    last_stake: int
    anchor: float | None
    target: float
    floor: float

    def text(self, shown: Callable[[float], str] = lambda x: f"{x:g}") -> str:
        """One stretch in words, the amounts through `shown`."""
        where = f"at {shown(self.low)}" if self.low == self.high else f"from {shown(self.low)} to {shown(self.high)}"
        def units(k: int) -> str:
            return f"{k} unit{'s' if k != 1 else ''}"

        bet = _BET_WORDS[self.bet]
        if self.kind == "fixed":
            return f"{where}: {units(self.first_stake)} on {bet}"
        span = units(self.first_stake) if self.first_stake == self.last_stake \
            else f"{self.first_stake} to {units(self.last_stake)}"
        assert self.anchor is not None  # a reach or a keep has its line
        if self.kind == "reach":
            what = ("what a win needs to reach the goal" if self.anchor == self.target
                    else f"what a win needs to reach {shown(self.anchor)}")
        else:
            what = ("everything above the loss limit" if self.anchor == self.floor
                    else f"everything above {shown(self.anchor)}")
        return f"{where}: {what} on {bet} ({span})"


@dataclass(frozen=True, slots=True, repr=False, kw_only=True)
class BestOdds(GameOdds):
    """The ceiling: the highest chance of reaching the goal any way of betting gives at a
    game's amounts, with the figures of the policy that reaches it (GameOdds's fields, from
    the initial balance) and the policy itself.

    lowest_balance, base_unit: the policy's balances run from lowest_balance (one base unit
    above the loss limit) up to just below the goal, one base unit apart; bets and stakes
    give, per balance, the bet's name (one of LAYOUT_BETS) and the stake in base units (at
    the loss limit itself nothing can be staked and the game ends).
    policy: the same as stretches of one bet and one kind of stake, ascending.
    certificate: what shows it optimal (see Certificate).
    actions: the (balance, bet, stake) triples weighed; value_sweeps, policy_rounds: the
    work the solve did.
    length: how long a game of the policy lasts (see game_length), or None when its chain
    cannot be stepped within the budget (no_length says why).
    """

    lowest_balance: float
    base_unit: float
    bets: tuple[str, ...]
    stakes: tuple[int, ...]
    policy: tuple[Stretch, ...]
    certificate: Certificate
    actions: int
    value_sweeps: int
    policy_rounds: int
    length: GameLength | None = None
    no_length: str = ""

    def balance_at(self, index: int) -> float:
        """The balance of the index-th entry of bets and stakes."""
        return _money_step(self.lowest_balance, self.base_unit, index)

    def policy_text(self, shown: Callable[[float], str] = lambda x: f"{x:g}") -> str:
        """The policy in words, stretch by stretch, the balances through `shown`."""
        return "; ".join(s.text(shown) for s in self.policy)


def _money_step(first: float, unit: float, index: int) -> float:
    """first + index base units, in whole cents as every amount is."""
    return round(first + index * unit, 2)


def _stretches(first: float, unit: float, target: float, bets: list[str], stakes: list[int]) -> tuple[Stretch, ...]:
    """The policy per balance as few stretches, found greedily: from each balance on, the
    longest run of one bet whose stakes follow one kind (fixed, then reach, then keep among
    equals). Positions count base units from `first`; -1 is the loss floor."""
    pays = _LAYOUT_PAYS

    def run(start: int, stake_at: Callable[[int], int]) -> int:
        end = start
        while end < len(stakes) and bets[end] == bets[start] and stakes[end] == stake_at(end):
            end += 1
        return end - 1

    def money(i: int) -> float:
        return _money_step(first, unit, i)

    out: list[Stretch] = []
    start = 0
    while start < len(stakes):
        s0, p = stakes[start], pays[bets[start]]
        best: tuple[int, str, int | None] = (run(start, lambda i: s0), "fixed", None)
        # A stake that reaches x on a win: x within one payout of where this one lands, the
        # highest first (the goal's line, when it is one of them, among runs as long).
        for x in range(start + s0 * p, start + (s0 - 1) * p, -1):
            found = (run(start, lambda i: -(-(x - i) // p)), "reach", x)
            best = max(best, found, key=lambda f: f[0])
        found = (run(start, lambda i: i - (start - s0)), "keep", start - s0)
        best = max(best, found, key=lambda f: f[0])
        end, kind, anchor = best
        out.append(Stretch(money(start), money(end), bets[start], kind, s0, stakes[end],
                           None if anchor is None else money(anchor), target, money(-1)))
        start = end + 1
    return tuple(out)


def best_odds(base_unit: Amount, initial_balance: Amount, goal: Amount, max_loss: Amount, *,
              wheel: str = "single", table_max: Amount | None = None, bets: str | Sequence[str] | None = None,
              progress: Progress | None = None) -> BestOdds:
    """The ceiling: the highest chance of reaching the goal that any way of betting gives,
    with the policy that reaches it and its figures, as a BestOdds.

    A way of betting picks, at each balance (the initial balance plus or minus whole base
    units), one of the allowed bets (`bets`: a name or names among LAYOUT_BETS; None, every
    one of them; a column is a dozen's equal) and a whole number of base units, one spin at
    a time, never leaving less than initial_balance - max_loss and never above table_max. The
    game ends when the balance reaches initial_balance + goal, or when no stake can be
    placed (at the loss limit; at the table limit when table_max is below one base unit).
    Whatever the past spins were, the best stake depends on the balance alone, so a policy
    of one action per balance reaches the ceiling.

    The policy is found by value iteration, finished by policy iteration with each policy's
    chain over the balances solved exactly (sparse LU), and certified (see Certificate):
    RuntimeError if the certificate fails. Among equally good actions (within 1e-13) the
    smallest stake is taken, then the bet of more pockets. Stakes above what a win needs to
    reach the goal are never better and not weighed.

    The house edge applies to the best policy as to any: expected_final_balance -
    initial_balance = -expected_staked / 37 on a single-zero wheel, / 19 on a double-zero one.

    The lowest expected loss among ways of betting that reach at least a given chance (the
    trade-off between the chance and the cost) is not computed: the best policy for a
    weighted sum of the two (a Lagrangian sweep) gives only the points of the lower convex
    hull of what policies reach, and the curve between them, or for a player who does not
    mix policies by a coin toss, asks for a search over policies that is not a Markov
    decision problem of the same size; nothing exact is known at a cost comparable to one
    ceiling.

    base_unit, initial_balance, goal, max_loss, table_max, progress: as for game_odds;
    wheel: one of WHEELS. A game whose balances times stakes weighed are too many to solve
    is refused with ValueError before any work; Ctrl-C and progress stop a solve as for
    game_odds.
    """
    raw = _engine.best_odds(base_unit, initial_balance, goal, max_loss, wheel=wheel, table_max=table_max,
                            bets=bets, progress=progress)
    f, c = raw.figures, raw.certificate
    names, stakes = list(raw.bets), list(raw.stakes)
    return BestOdds(**{field.name: getattr(f, field.name) for field in fields(GameOdds)},
                    lowest_balance=raw.lowest, base_unit=raw.unit, bets=tuple(names), stakes=tuple(stakes),
                    policy=_stretches(raw.lowest, raw.unit, raw.target, names, stakes),
                    certificate=Certificate(c.largest_gain, c.residual, c.disagreement), actions=raw.actions,
                    value_sweeps=raw.value_sweeps, policy_rounds=raw.policy_rounds,
                    length=_length(raw.length) if raw.has_length else None, no_length=raw.no_length)
# The player's words for the systems, beside the identifiers above.
from .names import SYSTEM_NAMES, display_name  # noqa: E402


def best_size(base_unit: Amount, initial_balance: Amount, goal: Amount, max_loss: Amount, *,
              wheel: str = "single", table_max: Amount | None = None,
              bets: str | Sequence[str] | None = None) -> int:
    """The ceiling's size from the terms alone, before any solve (a few milliseconds): the
    (balance, bet, stake) actions best_odds would weigh, 0 when the game ends before its
    first spin. A game past the bounds is refused with TooLarge, as best_odds refuses it;
    bad terms with the same errors."""
    return _engine.best_size(base_unit, initial_balance, goal, max_loss, wheel=wheel, table_max=table_max,
                             bets=bets)

# What strategy_odds plays unless told otherwise: the first of each list.
DEFAULT_BET, DEFAULT_WHEEL, DEFAULT_WHEN_SHORT = BETS[0], WHEELS[0], WHEN_SHORT[0]

__all__ += ["DEFAULT_BET", "DEFAULT_WHEEL", "DEFAULT_WHEN_SHORT", "MODED_SYSTEM", "MODES", "SYSTEM_NAMES",
            "display_name"]


def strategy_size(name: str | StepTable | Mapping[str, object] | os.PathLike[str], base_unit: Amount,
                  initial_balance: Amount, goal: Amount, max_loss: Amount, *,
                  bet: str = "even", wheel: str | None = None, table_max: Amount | None = None,
                  when_short: str | None = None, mode: str = "Normal",
                  start_list: Sequence[int] | None = None, rule: str | None = None) -> GameSize:
    """The size of any strategy's game and the memory its solve holds, at once (well under
    a second and a few MiB) from the terms alone, as a GameSize with counted=False: for
    drifting-lanterns, game_size(..., count=False); for a classic system, a bound on its
    states (for oscars-grind, solved series by series: its levels are the balances a
    series starts at, largest_level the most states of one; for the others levels is 1;
    for labouchere and reverse-labouchere, whose reachable lists have no useful bound from
    the terms, the cap strategy_odds walks to by default, levels the balances a series may
    start at; for a step table, the box its chain lies in, balances by steps by held stakes),
    and fits: whether strategy_odds takes it (bytes within MEMORY_BUDGET). Arguments as for
    strategy_odds, with the same refusals of bad ones."""
    raw = _engine_call(_engine.steps_size, _engine.strategy_size, name, (base_unit, initial_balance, goal, max_loss),
                       bet=bet, wheel=wheel, rule=rule, when_short=when_short, mode=mode, start_list=start_list,
                       table_max=table_max)
    return GameSize(states=raw.states, levels=raw.levels, largest_level=raw.largest_level,
                    counted=raw.counted, bytes=raw.bytes, fits=raw.bytes <= MEMORY_BUDGET)


_EngineRows = list[tuple[list[tuple[str, list[int], int]], int, int, int]]
_Raw = TypeVar("_Raw")


def _engine_call(on_steps: Callable[..., _Raw], on_system: Callable[..., _Raw], name: object,
                 amounts: tuple[Amount, Amount, Amount, Amount], *, bet: str, wheel: str | None, rule: str | None,
                 when_short: str | None, mode: str, start_list: Sequence[int] | None, table_max: Amount | None,
                 **extra: object) -> _Raw:
    """One call of the engine for any strategy: `on_steps` for a step table (its rows, then
    its wheel, rule and when_short), `on_system` for a system's name; `extra` to either."""
    table = _step_table(name, wheel=wheel, rule=rule, when_short=when_short, start_list=start_list)
    if table is not None:
        rows, options = table
        return on_steps(rows, *amounts, **options, table_max=table_max, **extra)
    return on_system(name, *amounts, bet=bet, **_system_terms(name, wheel=wheel, rule=rule, when_short=when_short),
                     table_max=table_max, mode=mode, start_list=start_list, **extra)


def _step_table(name: object, *, wheel: str | None, rule: str | None, when_short: str | None,
                start_list: Sequence[int] | None) -> tuple[_EngineRows, dict[str, str]] | None:
    """The step table `name` gives (itself, its JSON form or a strategy file's) as the engine
    takes it, on the wheel and under the rule and when_short asked (None: the table's own):
    (rows, the engine's wheel, rule and when_short); None for a system's name. A start_list
    is refused: it is a list system's."""
    if isinstance(name, StepTable):
        table = name
    elif isinstance(name, Mapping):  # the JSON form, parsed
        table = from_data(name)
    elif isinstance(name, os.PathLike) or (isinstance(name, str) and name.lower().endswith((".toml", ".json"))):
        table = load_strategy(name)
    else:
        return None
    if start_list is not None:
        raise ValueError("start_list is for labouchere and reverse-labouchere only, not for a step table")
    table = table.on(table.wheel if wheel is None else wheel)
    return table.engine_rows(), {"wheel": table.wheel, "rule": table.rule if rule is None else rule,
                                 "when_short": table.when_short if when_short is None else when_short}


def _system_terms(name: object, *, wheel: str | None, rule: str | None, when_short: str | None) -> dict[str, str]:
    """A named system's wheel and when_short as the engine takes them (None: "single" and
    "stop"; any other value, falsy or not, is the engine's to check); a rule other than
    "none" is refused: it applies to a step table's even-money bets."""
    if rule not in (None, "none"):
        raise ValueError(f"rule={rule!r} applies to a step table's even-money bets, not to {name!r}: write the "
                         f"system as a step table to play it under that rule")
    return {"wheel": "single" if wheel is None else wheel, "when_short": "stop" if when_short is None else when_short}


def bet_edge(kind: str, wheel: str = "single", rule: str = "none") -> float:
    """What the house keeps of each unit staked on a bet of the layout (BET_KINDS; a named
    system's bet by its name in BETS) on the wheel under the rule (RULES; a held stake
    followed to its end): 1/37 of most bets on a single-zero wheel, 3/38 of the top line on
    a double-zero one, 1/74 of an even-money bet under la partage on a single-zero wheel.
    NaN where the layout has no such bet (the top line on a triple-zero wheel)."""
    return _engine.bet_edge(kind, wheel, rule)
