"""The exact odds in plain words: one column per betting mode, one row per figure."""
from __future__ import annotations

from typing import Any, Sequence

from ..table import Timing, figures, show
from .engine import Setting, describe_limit
from .sampling import GAMES_PER_ESTIMATE, measured_by_estimate, wilson


def percent(probability: float) -> str:
    return f"{probability * 100:.2f}%"


def money(amount: float) -> str:
    return f"{amount:+.2f}"


def describe(setting: Setting) -> str:
    return (f"base unit {show(setting.base_unit)}, balance {show(setting.balance)}, goal "
            f"{show(setting.goal)}, loss limit {show(setting.max_loss)}, {describe_limit(setting.table_max)}")


def estimate_models(setting: Setting) -> bool:
    return measured_by_estimate(setting.mode, setting.table_max)


def rows(setting: Setting, odds: Any, timing: Timing, estimate: float | None) -> list[tuple[str, str]]:
    target = setting.balance + setting.goal
    floor = setting.balance - setting.max_loss
    spin_seconds = timing.seconds_per_spin
    result = odds.expected_final_balance - setting.balance
    table = [
        (f"reaches the goal (a balance of {show(target)} or more)", percent(odds.chance)),
    ]
    if estimate is not None:
        low, high = wilson(estimate)
        mark = "" if estimate_models(setting) else " *"
        table.append((f"plug-in's estimate, {GAMES_PER_ESTIMATE} games (95% interval)",
                      f"{estimate:.2f}% ({low:.2f}-{high:.2f}){mark}"))
    table += [
        (f"stops at the loss limit (next stake would go below {show(floor)})",
         percent(odds.loss_limit_chance)),
        ("stops at the table's stake limit", percent(odds.table_limit_chance)),
        ("expected result per game", money(result)),
        ("expected final balance", f"{odds.expected_final_balance:.2f}"),
        ("expected spins per game", f"{odds.expected_spins:.1f}"),
        (f"expected time at the table ({spin_seconds:g} s a spin)",
         figures.duration(odds.expected_spins * spin_seconds)),
        ("states of the chain", f"{odds.states:,}"),
    ]
    return table


def report(settings: Sequence[Setting], results: Sequence[Any], timing: Timing, *,
           currency: object = "", estimate: float | None = None) -> list[str]:
    """Lines side by side: a label column, then one column per setting (headed by its mode)."""
    columns = [rows(s, r, timing, estimate) for s, r in zip(settings, results)]
    labels = [label for label, _ in columns[0]]
    width = max(len(label) for label in labels)
    cells = [[value for _, value in column] for column in columns]
    heads = [s.mode for s in settings]
    widths = [max(len(h), *(len(v) for v in c)) for h, c in zip(heads, cells)]
    unit = f" {currency}" if currency else ""
    lines = [f"Exact odds of a game: {describe(settings[0])} (amounts in{unit or ' the table currency'})"]
    lines.append("  " + " " * width + "".join(f"  {h:>{w}}" for h, w in zip(heads, widths)))
    for k, label in enumerate(labels):
        lines.append(f"  {label:<{width}}" + "".join(f"  {c[k]:>{w}}" for c, w in zip(cells, widths)))
    if estimate is not None and not all(estimate_models(s) for s in settings):
        lines.append("  * the plug-in's estimate plays Normal mode without a table limit, "
                     "so it does not measure this column")
    if any(r.expected_final_balance < s.balance for s, r in zip(settings, results)):
        lines.append("  On average the game loses money: the single zero gives the house its edge "
                     "on every spin.")
    return lines
