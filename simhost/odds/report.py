"""The exact odds in plain words: one column per betting mode, one row per figure."""
from __future__ import annotations

from typing import Any, Sequence

from ..table import Timing, figures
from .engine import Setting


def rows(setting: Setting, odds: Any, timing: Timing, currency: str) -> list[tuple[str, str]]:
    target = setting.balance + setting.goal
    floor = setting.balance - setting.max_loss
    spin_seconds = timing.seconds_per_spin
    result = odds.expected_final_balance - setting.balance
    table = [
        (f"reaches the goal (a balance of {figures.money(target, currency)} or more)",
         figures.chance(odds.chance)),
        (f"stops at the loss limit (the next stake would take the balance below "
         f"{figures.money(floor, currency)})", figures.chance(odds.loss_limit_chance)),
    ]
    if setting.table_max is not None:
        table.append((f"stops at the table's limit (the next stake would be above "
                      f"{figures.money(setting.table_max, currency)})", figures.chance(odds.table_limit_chance)))
    table += [
        ("expected result per game", figures.money(result, currency, signed=True)),
        ("expected final balance", figures.money(odds.expected_final_balance, currency)),
        ("expected spins per game", f"{odds.expected_spins:,.1f}"),
        (f"expected time at the table ({figures.duration(spin_seconds)} a spin)",
         figures.duration(odds.expected_spins * spin_seconds)),
        ("positions of play worked out", figures.count(odds.states)),
    ]
    # A step table's stakes per kind of bet, each kind with its own edge.
    table += [(f"expected staked on {kind} bets", figures.money(staked, currency))
              for kind, staked in getattr(odds, "staked_by_bet", {}).items()]
    return table


def report(settings: Sequence[Setting], results: Sequence[Any], timing: Timing, *, currency: str,
           heading: str, heads: Sequence[str] | None = None, wheel: str = "single") -> list[str]:
    """Lines side by side: a label column, then one column per setting (headed by its mode,
    or by `heads`)."""
    columns = [rows(s, r, timing, currency) for s, r in zip(settings, results)]
    labels = [label for label, _ in columns[0]]
    width = max(len(label) for label in labels)
    cells = [[value for _, value in column] for column in columns]
    heads = [s.mode for s in settings] if heads is None else list(heads)
    widths = [max(len(h), *(len(v) for v in c)) for h, c in zip(heads, cells)]
    lines = [f"Exact odds of a game: {heading}"]
    lines.append("  " + " " * width + "".join(f"  {h:>{w}}" for h, w in zip(heads, widths)))
    for k, label in enumerate(labels):
        lines.append(f"  {label:<{width}}" + "".join(f"  {c[k]:>{w}}" for c, w in zip(cells, widths)))
    if any(r.expected_final_balance < s.balance for s, r in zip(settings, results)):
        lines.append(f"  On average the game loses money: the {wheel} zero gives the house its edge "
                     f"on every spin.")
    return lines
