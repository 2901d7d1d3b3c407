"""The exact odds in plain words: one column per betting mode, one row per figure."""
from __future__ import annotations

from typing import Any, Sequence

from ..table import Timing, columns, figures
from .engine import Setting, limit_held


def rows(setting: Setting, odds: Any, timing: Timing, currency: str) -> list[tuple[str, str]]:
    target = setting.balance + setting.goal
    floor = setting.balance - setting.max_loss
    spin_seconds = timing.seconds_per_spin
    result = odds.expected_final_balance - setting.balance
    table = [
        (f"reaches the goal (a balance of {figures.money(target, currency)})", figures.chance(odds.chance)),
        (f"stops at the loss limit ({figures.money(floor, currency)})", figures.chance(odds.loss_limit_chance)),
    ]
    if setting.table_max is not None:
        held = limit_held(setting.table_max, currency, each_bet=setting.own_table)
        table.append((f"stops at the table's limit ({held})",
                      figures.chance(odds.table_limit_chance)))
    table += [
        ("expected result per game", figures.money(result, currency, signed=True)),
        ("expected final balance", figures.money(odds.expected_final_balance, currency)),
        ("expected spins per game", figures.spins(odds.expected_spins)),
        (f"expected time at the table ({figures.duration(spin_seconds)} a spin)",
         figures.duration(odds.expected_spins * spin_seconds)),
        ("situations a game can be in", figures.count(odds.states)),
    ]
    # A step table's stakes per kind of bet, each kind with its own edge.
    table += [(f"expected staked on {kind} bets", figures.money(staked, currency))
              for kind, staked in getattr(odds, "staked_by_bet", {}).items()]
    return table


def ends_text(setting: Setting) -> str:
    """How a game ends, by what a stake that cannot be placed does (when_short)."""
    limited = setting.table_max is not None
    over = ("the next stake of one of its bets would be above it" if setting.own_table
            else "its next stake would be above it")
    if setting.when_short == "cap":
        return ("When the next stake would take the balance below the loss limit"
                + (" or be above the table's limit" if limited else "")
                + ", the most allowed is staked instead; a game stops at the loss limit when that is nothing.")
    if setting.when_short == "restart":
        return ("When the next stake cannot be placed (below the loss limit"
                + (" or above the table's limit" if limited else "")
                + "), the progression starts over from its first stake; a game stops when even that cannot "
                  "be placed.")
    return ("A game stops at the loss limit when its next stake would take the balance below it"
            + (f", and at the table's limit when {over}." if limited else "."))


def report(settings: Sequence[Setting], results: Sequence[Any], timing: Timing, *, currency: str,
           heading: str, heads: Sequence[str] | None = None, wheel: str = "single",
           width: int = columns.WIDTH) -> list[str]:
    """Lines side by side, none wider than `width`: a label column, then one column per
    setting (headed by its mode, or by `heads`), and what the ends mean."""
    figures_of = [rows(s, r, timing, currency) for s, r in zip(settings, results)]
    labels = [label for label, _ in figures_of[0]]
    body = [[label, *(column[k][1] for column in figures_of)] for k, label in enumerate(labels)]
    heads = [s.mode for s in settings] if heads is None else list(heads)
    lines = columns.prose(f"Exact odds of a game: {heading}", width, hang="  ")
    lines += columns.table(["", *heads], body, width, indent="  ")
    ends = ends_text(settings[0])
    lines += columns.prose(ends, width, indent="  ", hang="  ")
    if any(r.expected_final_balance < s.balance for s, r in zip(settings, results)):
        lines += columns.prose(f"On average the game loses money: the {wheel} zero gives the house its "
                               "edge on every spin.", width, indent="  ", hang="  ")
    return lines
