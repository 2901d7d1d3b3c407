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

import os
from collections.abc import Callable, Mapping
from dataclasses import dataclass, field, fields

from . import _engine
from .step_table import BET_KINDS, RULES, StepTable, StrategyError, from_data, load as load_strategy

__all__ = ["GameOdds", "GameSize", "PositionOdds", "GamePositions", "game_odds", "game_size",
           "estimate_states", "step_downs", "game_positions", "odds_from", "MEMORY_BUDGET",
           "strategy_odds", "SYSTEMS", "BETS", "WHEELS", "WHEN_SHORT", "BET_KINDS", "RULES", "StepTable",
           "StrategyError", "load_strategy", "bet_edge"]

Amount = int | float
Progress = Callable[[int, int], object]

# The most memory a solve may hold, in bytes: a game that would need more is refused.
MEMORY_BUDGET: int = _engine.memory_budget


def _record(cls, raw):
    """One of the dataclasses below, filled from the engine's record of the same fields."""
    # The engine hands the stakes per kind of bet over as (kind, amount) pairs.
    return cls(**{f.name: dict(getattr(raw, f.name)) if f.name == "staked_by_bet" else getattr(raw, f.name)
                  for f in fields(cls)})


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

    def __init__(self, solved: object) -> None:
        self._solved = solved

    def odds_from(self, balance: Amount, cycle_start: Amount, step: int = 1) -> PositionOdds:
        """The figures from the position before a spin with this balance, the current
        cycle's starting balance (the balance at its first spin; equal to the balance at
        step 1 of a new cycle) and step (1 or more). Both amounts are the game's initial
        balance plus or minus whole base units; a cycle start below the initial balance,
        at or above the goal, or below the balance raises ValueError. A position at which
        the game has ended (goal reached, next stake past a limit) gives that end for
        certain. Solves one level of the chain (a few milliseconds at most): cheap enough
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


# The classic betting systems beside Drifting Lanterns, on the same terms.
SYSTEMS = ("flat", "martingale", "grand-martingale", "dalembert", "fibonacci", "oscars-grind", "paroli",
           "1-3-2-6", "bold", "drifting-lanterns")
BETS = ("even", "dozen", "six-line", "straight")
WHEELS = ("single", "double", "triple")
WHEN_SHORT = ("stop", "cap", "restart")


def strategy_odds(name: str | StepTable | Mapping[str, object] | os.PathLike[str], base_unit: Amount,
                  initial_balance: Amount, goal: Amount, max_loss: Amount, *, bet: str = "even",
                  wheel: str | None = None, table_max: Amount | None = None, when_short: str | None = None,
                  mode: str = "Normal",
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
      goal, never more than the loss limit allows; drifting-lanterns: the plug-in's own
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
    profit by the stake placed; a step table's bets are each cut to the table limit, then
    all in proportion to what the loss limit allows, rounded down, and the step's next one
    follows what the cut bets did) or "restart" (the progression goes back to its first
    stake, a step table to step 1; the game ends when even that cannot be placed). When
    the loss limit and the table both block a stake, the game ends at the loss limit.
    None: a step table's own, else "stop".
    base_unit, initial_balance, goal, max_loss, table_max, progress: as for game_odds, with
    the same refusals; a bad name, bet, wheel or when_short raises ValueError listing the
    valid ones, a bad step table StrategyError (a ValueError) naming the step and field.
    max_states: as for game_odds; None caps a classic system's chain at what fits
    MEMORY_BUDGET (its states are kept all at once, unlike Drifting Lanterns' levels); a
    step table's chain is bounded at once by its box (balances x steps x held stakes).
    """
    table = _step_table(name)
    if table is not None:
        table = table.on(wheel or table.wheel)
        raw = _engine.steps_odds(table.engine_rows(), base_unit, initial_balance, goal, max_loss,
                                 wheel=table.wheel, rule=rule or table.rule, table_max=table_max,
                                 when_short=when_short or table.when_short, max_states=max_states,
                                 progress=progress)
        return _record(GameOdds, raw)
    if rule not in (None, "none"):
        raise ValueError(f"rule={rule!r} applies to a step table's even-money bets, not to {name!r}: write the "
                         f"system as a step table to play it under that rule")
    raw = _engine.strategy_odds(name, base_unit, initial_balance, goal, max_loss, bet=bet, wheel=wheel or "single",
                                table_max=table_max, when_short=when_short or "stop", mode=mode,
                                max_states=max_states, progress=progress)
    return _record(GameOdds, raw)


def _step_table(name: object) -> StepTable | None:
    """The step table `name` gives (itself, or a strategy file's), or None for a system's name."""
    if isinstance(name, StepTable):
        return name
    if isinstance(name, Mapping):  # the JSON form, parsed
        return from_data(name)
    if isinstance(name, os.PathLike) or (isinstance(name, str) and name.lower().endswith((".toml", ".json"))):
        return load_strategy(name)
    return None


def bet_edge(kind: str, wheel: str = "single", rule: str = "none") -> float:
    """What the house keeps of each unit staked on a bet of the layout (BET_KINDS; a named
    system's bet by its name in BETS) on the wheel under the rule (RULES; a held stake
    followed to its end): 1/37 of most bets on a single-zero wheel, 3/38 of the top line on
    a double-zero one, 1/74 of an even-money bet under la partage on a single-zero wheel.
    NaN where the layout has no such bet (the top line on a triple-zero wheel)."""
    return _engine.bet_edge(kind, wheel, rule)
