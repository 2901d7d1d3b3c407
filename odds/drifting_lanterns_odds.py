"""Exact figures of a game of the Drifting Lanterns strategy.

A game is an absorbing Markov chain over (balance, cycle start, step), the balances in
whole cents. Its chance of reaching the goal, of stopping at the loss limit or at the
table's stake limit, its expected number of spins and its distribution of final balances
are computed exactly (up to floating-point rounding), not sampled.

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

The chain is built from the start and split into strongly connected components, which
are solved one by one in reverse topological order: in Normal mode every component is a
single state (a win raises the balance within a step, a cycle's end raises its start, a
loss raises the step); the Conservative step-down can end a cycle below its start, and
each such cycle of states is solved with a sparse LU factorisation.
"""
from collections.abc import Callable
from dataclasses import dataclass

import _drifting_lanterns_odds as _engine

__all__ = ["GameOdds", "game_odds", "estimate_states", "step_downs"]


@dataclass(frozen=True, slots=True, repr=False)
class GameOdds:
    """The exact figures of one game, read-only.

    chance, loss_limit_chance, table_limit_chance: how the game ends, at the goal, at the
    loss limit or at the table's stake limit (they sum to 1).
    expected_spins: the expected number of spins of a game.
    expected_final_balance: the expected balance at its end.
    final_balances: every possible balance at the end with its probability, as (balance,
    probability) pairs in ascending order of balance, summing to 1.
    states: the number of the chain's states in which the game goes on (its size).
    """

    chance: float
    loss_limit_chance: float
    table_limit_chance: float
    expected_spins: float
    expected_final_balance: float
    final_balances: list[tuple[float, float]]
    states: int

    def __repr__(self) -> str:
        return (f"GameOdds(chance={self.chance:.6f}, loss_limit_chance={self.loss_limit_chance:.6f}, "
                f"table_limit_chance={self.table_limit_chance:.6f}, expected_spins={self.expected_spins:.2f}, "
                f"expected_final_balance={self.expected_final_balance:.4f}, states={self.states}, "
                f"final_balances=<{len(self.final_balances)} balances>)")


def game_odds(base_unit, initial_balance, goal, max_loss, *, mode="Normal", table_max=None,
              max_states=None, progress: Callable[[int, int], object] | None = None) -> GameOdds:
    """The exact figures of one game, as a GameOdds.

    base_unit, initial_balance, goal, max_loss: amounts (int or float, at most 2 decimals);
    base_unit above 0, goal and max_loss 0 or more. Anything else raises ValueError (a
    non-number TypeError) saying what to change.
    mode: "Normal" (the simulated game) or "Conservative" (the live play's step-down).
    table_max: None, or the table's stake limit: the game also ends when the next stake is
    above it.
    max_states: the cap on the chain's size; None means what fits in about 1 GiB. A game
    whose estimated (see estimate_states) or actual size is above it raises ValueError
    naming the size and what to change.
    progress: None or a callable progress(done, total), called at most ten times a second
    during a long computation (the total may be revised once the chain is built); whatever
    it raises stops the computation and propagates. Ctrl-C stops it too.
    """
    f = _engine.game_odds(base_unit, initial_balance, goal, max_loss, mode=mode,
                          table_max=table_max, max_states=max_states, progress=progress)
    return GameOdds(f.chance, f.loss_limit_chance, f.table_limit_chance, f.expected_spins,
                    f.expected_final_balance, f.final_balances, f.states)


def estimate_states(base_unit, initial_balance, goal, max_loss, *, mode="Normal", table_max=None):
    """The estimated number of states of a game's chain, without building the chain.

    Chains up to a few thousand base units wide are counted exactly; for wider ones the
    counts of two coarser copies of the game (larger base units over the same amounts)
    give the growth, carried over to the game's own width. Arguments as for game_odds.
    """
    return _engine.estimate_states(base_unit, initial_balance, goal, max_loss, mode=mode,
                                   table_max=table_max)


def step_downs(base_unit, initial_balance, goal, max_loss, *, table_max=None, max_states=None):
    """Every shortfall that a Conservative game meets after a win from step 3 on that leaves
    the balance below its cycle's start, ascending, each as (shortfall, step): the lowest
    step whose win covers it (the game moves there when that step's stake is lower than
    the current one's). Arguments as for game_odds."""
    return _engine.step_downs(base_unit, initial_balance, goal, max_loss, table_max=table_max,
                              max_states=max_states)


# The classic betting systems beside Drifting Lanterns, on the same terms.

__all__ += ["StrategyOdds", "strategy_odds", "SYSTEMS", "BETS", "WHEELS", "WHEN_SHORT"]

SYSTEMS = ("flat", "martingale", "grand-martingale", "dalembert", "fibonacci", "oscars-grind", "paroli",
           "1-3-2-6", "bold", "drifting-lanterns")
BETS = ("even", "dozen", "six-line", "straight")
WHEELS = ("single", "double")
WHEN_SHORT = ("stop", "cap", "restart")


@dataclass(frozen=True, slots=True, repr=False)
class StrategyOdds:
    """The exact figures of one game of a betting system, read-only: those of GameOdds and

    expected_staked: the expected total of all the stakes a game places.
    largest_stake: the largest stake a game can place.
    median_final_balance: the least final balance that at least half of the games end at
    or below.
    """

    chance: float
    loss_limit_chance: float
    table_limit_chance: float
    expected_spins: float
    expected_final_balance: float
    final_balances: list[tuple[float, float]]
    states: int
    expected_staked: float
    largest_stake: float
    median_final_balance: float

    def __repr__(self) -> str:
        return (f"StrategyOdds(chance={self.chance:.6f}, loss_limit_chance={self.loss_limit_chance:.6f}, "
                f"table_limit_chance={self.table_limit_chance:.6f}, expected_spins={self.expected_spins:.2f}, "
                f"expected_final_balance={self.expected_final_balance:.4f}, "
                f"expected_staked={self.expected_staked:.4f}, largest_stake={self.largest_stake:.2f}, "
                f"median_final_balance={self.median_final_balance:.2f}, states={self.states}, "
                f"final_balances=<{len(self.final_balances)} balances>)")


def strategy_odds(name, base_unit, initial_balance, goal, max_loss, *, bet="even", wheel="single",
                  table_max=None, when_short="stop", mode="Normal", max_states=None,
                  progress: Callable[[int, int], object] | None = None) -> StrategyOdds:
    """The exact figures of one game of a betting system, as a StrategyOdds.

    Every system plays under the same terms: stakes in whole base units; the game ends when
    the balance reaches initial_balance + goal, or when the next stake cannot be placed (it
    would take the balance below initial_balance - max_loss, or it is above table_max).
    name: one of SYSTEMS. Each stake k (in base units) follows the system's rule:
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
    bet: "even" (18 numbers, pays 1 to 1), "dozen" (12, 2 to 1), "six-line" (6, 5 to 1) or
    "straight" (1, 35 to 1). wheel: "single" (37 pockets) or "double" (38).
    when_short: what a stake that cannot be placed does: "stop" (the game ends there),
    "cap" (the most allowed in whole units is staked, the game ending when that is 0; the
    progression moves on as if its own stake had been placed, the balance and a series'
    profit by the stake placed) or "restart" (the progression goes back to its first
    stake; the game ends when even that cannot be placed). When the loss limit and the
    table both block a stake, the game ends at the loss limit.
    base_unit, initial_balance, goal, max_loss, table_max, max_states, progress: as for
    game_odds, with the same refusals; a bad name, bet, wheel or when_short raises
    ValueError listing the valid ones.
    """
    f = _engine.strategy_odds(name, base_unit, initial_balance, goal, max_loss, bet=bet, wheel=wheel,
                              table_max=table_max, when_short=when_short, mode=mode,
                              max_states=max_states, progress=progress)
    g = f.figures
    return StrategyOdds(g.chance, g.loss_limit_chance, g.table_limit_chance, g.expected_spins,
                        g.expected_final_balance, g.final_balances, g.states, f.expected_staked,
                        f.largest_stake, f.median_final_balance)
