"""The ceiling as the host shows it: the best chance of the goal any way of betting gives at
a game's terms, its figures and its policy in lines, the policy's chart, and the "best
possible" row that heads a comparison of the systems with each system's share of it.
Nothing here reads the command line."""
from __future__ import annotations

from pathlib import Path
from typing import Any, Sequence

from ..table import figures
from .comparison import Choice, Comparison, Progress, Row
from .engine import BadSetting, Setting, limit_text, size_best, solve_best
from .night import length_text

chance, duration, money = figures.chance, figures.duration, figures.money

BEST = Choice("best-possible")
# The colour of each bet on the policy's chart, the same from one chart to the next.
BET_COLOURS = {"even": "C0", "dozen": "C1", "six-line": "C2", "corner": "C3", "street": "C4", "split": "C5",
               "straight": "C6"}


def best(terms: Setting, *, bets: Sequence[str] | None = None, progress: Progress | None = None) -> Any:
    """The ceiling at the terms' amounts, wheel and stake limit (their bet and when_short play
    no part): every single bet of the layout, or those named."""
    return solve_best(terms.base_unit, terms.balance, terms.goal, terms.max_loss, wheel=terms.wheel,
                      table_max=terms.table_max, bets=bets, progress=progress)


def bets_text(bets: Sequence[str] | None) -> str:
    return "any single bet of the layout" if bets is None else f"{', '.join(bets)} bets only"


def figures_lines(terms: Setting, odds: Any, *, bets: Sequence[str] | None, seconds_per_spin: float,
                  currency: str | None = None) -> list[str]:
    """The ceiling and its policy's figures, as printed."""
    def cash(amount: object, *, signed: bool = False) -> str:
        return money(amount, currency, signed=signed)

    limit = limit_text(terms.table_max, currency)
    c = odds.certificate
    return [
        f"Base unit {cash(terms.base_unit)}, balance {cash(terms.balance)}, goal {cash(terms.goal)}, loss limit "
        f"{cash(terms.max_loss)}, {terms.wheel}-zero wheel, {limit}, {bets_text(bets)}, one bet a spin.",
        f"The best any way of betting can do: a chance of {chance(odds.chance)} of reaching the goal "
        f"(the loss limit {chance(odds.loss_limit_chance)}"
        + (f", the table limit {chance(odds.table_limit_chance)}" if odds.table_limit_chance else "") + ").",
        f"Its policy's expected result {cash(odds.expected_final_balance - terms.balance, signed=True)}, expected "
        f"staked {cash(odds.expected_staked)}, {figures.spins(odds.expected_spins)} spins ({duration(odds.expected_spins * seconds_per_spin)}), "
        f"largest stake {cash(odds.largest_stake)}, median final balance {cash(odds.median_final_balance)}.",
        f"Certified: no single change of bet or stake at any balance gains more than {c.largest_gain:.1e} "
        f"({odds.actions:,} stakes weighed at {len(odds.stakes):,} balances; {odds.value_sweeps} value sweeps, "
        f"{odds.policy_rounds} policy rounds).",
    ]


def policy_lines(odds: Any, *, currency: str | None = None) -> list[str]:
    """The policy, one stretch of balances a line (among equally good stakes the smallest,
    then the bet covering more numbers)."""
    if not odds.policy:
        return ["Policy: none, the game ends before its first spin."]
    head = ("Policy, at each balance (in base units of stake; among equally good stakes the smallest, "
            "then the bet covering more numbers):")
    return [head] + [f"  {s.text(lambda x: money(x, currency))}" for s in odds.policy]


def policy_chart(path: Path, terms: Setting, odds: Any, *, currency: str = "USD") -> Path:
    """The stake the best policy places at each balance, a dot per balance coloured by its
    bet, with the loss limit, the start and the goal marked. Saved as a PNG at `path`."""
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    from matplotlib.ticker import FuncFormatter

    figure = Figure(figsize=(11, 5), dpi=100)
    FigureCanvasAgg(figure)
    axes = figure.subplots()
    draw_policy(axes, terms, odds, currency=currency)
    on_axis = FuncFormatter(lambda x, _: money(round(float(x), 2), currency))
    axes.xaxis.set_major_formatter(on_axis)
    axes.yaxis.set_major_formatter(on_axis)
    figure.suptitle(f"The best way of betting: {chance(odds.chance)} of reaching the goal "
                    f"({terms.wheel}-zero wheel"
                    + ("" if terms.table_max is None else f", table limit {money(terms.table_max, currency)}") + ")")
    figure.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    figure.savefig(path)
    return path


def draw_policy(axes: Any, terms: Setting, odds: Any, *, currency: str) -> None:
    unit = odds.base_unit
    for bet, colour in BET_COLOURS.items():
        at = [i for i, b in enumerate(odds.bets) if b == bet]
        if at:
            axes.scatter([odds.balance_at(i) for i in at], [odds.stakes[i] * unit for i in at], s=12, color=colour,
                         label=bet, zorder=3)
    for value, text, style in ((terms.balance - terms.max_loss, "loss limit", ":"), (terms.balance, "start", "-"),
                               (terms.balance + terms.goal, "goal", "--")):
        axes.axvline(value, color="grey", linestyle=style, linewidth=1)
        axes.annotate(text, (value, 1), xycoords=("data", "axes fraction"), xytext=(2, -12),
                      textcoords="offset points", color="grey", fontsize=8)
    axes.set_xlabel(f"balance ({currency})")
    axes.set_ylabel(f"stake ({currency})")
    axes.grid(True, alpha=0.3)
    if odds.stakes:
        axes.legend(title="bet", fontsize=8)


# The row that heads a comparison.

def refused(terms: Setting) -> str | None:
    """Why the "best possible" row is not worked out at the terms, known from its size
    before any solve (None: it is)."""
    try:
        size_best(terms.base_unit, terms.balance, terms.goal, terms.max_loss, wheel=terms.wheel,
                  table_max=terms.table_max)
    except BadSetting as e:
        return str(e)
    return None


def best_row(terms: Setting, *, progress: Progress | None = None) -> tuple[Row | None, str | None]:
    """The "best possible" row at the terms (any single bet of the layout), or None and the
    engine's reason when it cannot be solved."""
    try:
        return Row(BEST, best(terms, progress=progress), terms.balance), None
    except BadSetting as e:
        return None, str(e)


def headed(compared: Comparison, row: Row | None, reason: str | None) -> Comparison:
    """The comparison with the best possible row first, or named among the skipped."""
    if row is None:
        return Comparison(compared.rows, [*compared.skipped, (BEST, reason or "")])
    return Comparison([row, *compared.rows], compared.skipped)


def share_of_best(row: Row, best_row: Row) -> float | None:
    """A row's chance of the goal as a share of the best possible (None when that is 0)."""
    return row.odds.chance / best_row.odds.chance if best_row.odds.chance > 0 else None


def share_line(compared: Comparison) -> str | None:
    """Each system's chance of the goal as a share of the best possible, in the table's order."""
    if not compared.rows or compared.rows[0].choice != BEST:
        return None
    top, systems = compared.rows[0], compared.rows[1:]
    if top.odds.chance <= 0:
        return f"Nothing reaches the goal here: the best possible chance is {chance(0)}."
    shares = ", ".join(f"{r.choice.label} {chance(share_of_best(r, top) or 0)}" for r in systems)
    return f"Chance of the goal as a share of the best possible ({chance(top.odds.chance)}): {shares}."


def length_line(best: Any, seconds_per_spin: float) -> str:
    """How long a game of the best policy lasts at the table's pace, in the words of every
    strategy's length."""
    if best.length is None:
        return f"How long a game of it lasts: not worked out ({best.no_length})."
    return (f"How long a game of it lasts, at {figures.duration(seconds_per_spin)} a spin: "
            f"{length_text(best.length, seconds_per_spin)}.")


def length_entry(best: Any, seconds_per_spin: float) -> str:
    """The best row's entry among a comparison's lengths (its figures are a BestOdds, with
    its length)."""
    return f"  {BEST.label}: " + (length_text(best.length, seconds_per_spin) if best.length is not None
                                 else f"not worked out ({best.no_length})")
