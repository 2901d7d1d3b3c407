"""Why a game ended, as the host can tell from what it knows of the game.

The plug-in's game loop stops at the first of three tests that fails: the next stake
would take the balance below the loss-limit floor (the starting balance less the loss
limit), the balance has reached the goal, or the next stake passes the table's limit on
one round. The plug-in tells the host none of this, only the outcome; the host knows the
game's terms (it was asked to play them), the table's limits and every round it took.

The next stake is never placed, so the host works it out: the game stops on a stake only
after a losing round (a win never raises the stake), and after a loss the plug-in moves
one step up. The step of the last round is the one whose stake (the plug-in's own
`bet_amount_per_step` times the base unit) the table took in it.
"""
from __future__ import annotations

from dataclasses import dataclass
from decimal import Decimal
from typing import Any, Callable

from .catalog import ROUND_LIMIT
from .figures import money
from .money import exact
from .table import Table
from .terms import GameTerms, Money
# The steps searched for the last round's stake: past any stake a table would take.
MAX_STEP = 64


@dataclass(frozen=True)
class Ending:
    """Why the game ended: `kind` is "goal", "loss limit" or "table limit", "" when the host
    cannot tell; `text` says it to the user; `short` labels the chart's end point."""
    kind: str
    text: str
    short: str
    next_stake: Decimal | None = None


def next_stake(table: Table, base_unit: Money,
               stake_per_step: Callable[[int], Any] | None) -> Decimal | None:
    """The stake the plug-in would have played after the last round, when that round lost."""
    settled = [r for r in table.rounds if r.result is not None and r.staked > 0]
    if not settled or stake_per_step is None or settled[-1].returned > 0:
        return None
    last = settled[-1].staked
    for step in range(1, MAX_STEP):
        if exact(round(stake_per_step(step) * base_unit, 2)) == last:
            return exact(round(stake_per_step(step + 1) * base_unit, 2))
    return None


def explain(terms: GameTerms, final_balance: object, table: Table,
            stake_per_step: Callable[[int], Any] | None) -> Ending:
    def show(amount: object) -> str:
        return money(amount, table.currency)

    balance = exact(final_balance)
    if balance >= terms.target:
        return Ending("goal", f"the goal was reached: the balance {show(balance)} is at or above "
                              f"{show(terms.target)} (the starting {show(terms.balance)} plus the goal "
                              f"{show(terms.goal)})", "goal reached")
    stake = next_stake(table, terms.base_unit, stake_per_step)
    if stake is None:
        return Ending("", f"the plug-in stopped with the balance at {show(balance)}, between the "
                          f"loss-limit floor {show(terms.floor)} and the goal {show(terms.target)}",
                      "stopped")
    if balance < terms.floor + stake:
        return Ending("loss limit", f"the next stake of {show(stake)} would take the balance "
                                    f"{show(balance)} below the loss-limit floor of {show(terms.floor)} "
                                    f"(the starting {show(terms.balance)} less the loss limit "
                                    f"{show(terms.max_loss)})",
                      f"next stake {show(stake)} would cross the loss limit", stake)
    limit = exact(table.limits[ROUND_LIMIT])
    if stake > limit:
        return Ending("table limit", f"the next stake of {show(stake)} would pass the table's limit "
                                     f"of {show(limit)} on one round",
                      f"next stake {show(stake)} over the table's limit", stake)
    return Ending("", f"the plug-in stopped with the balance at {show(balance)} and a next stake "
                      f"of {show(stake)}", "stopped", stake)
