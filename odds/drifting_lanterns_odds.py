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
