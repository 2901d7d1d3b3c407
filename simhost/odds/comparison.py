"""The classic betting systems beside Drifting Lanterns, exactly, at the same stake, goal
and loss limit: every chosen system solved by the exact-odds engine under one progress
callback, rows sorted by the chance of the goal, a CSV of them, the house edge's one-line
proof, the largest goal each system reaches within a risk of the loss limit, and a chart.
Nothing here reads the command line: the command gives it the terms and prints what it
returns."""
from __future__ import annotations

import csv
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Callable, Iterable, Sequence, TextIO

from ..table import figures
from .engine import bet_edge, solve_strategy

chance, duration, money = figures.chance, figures.duration, figures.money

LANTERNS = "drifting-lanterns"
MODES = ("Normal", "Conservative")
CLASSIC = ("flat", "martingale", "grand-martingale", "dalembert", "fibonacci", "oscars-grind", "paroli",
           "1-3-2-6", "bold")
EDGE = {"single": 1 / 37, "double": 1 / 19, "triple": 1 / 13}
EDGE_TEXT = {"single": "1/37", "double": "1/19", "triple": "1/13"}

Progress = Callable[[int, int], object]


@dataclass(frozen=True)
class Terms:
    """What every system plays under."""

    base_unit: int | float
    balance: int | float
    goal: int | float
    max_loss: int | float
    bet: str = "even"
    wheel: str = "single"
    table_max: int | float | None = None
    when_short: str = "stop"
    rule: str = "none"  # the house rule on even money, for a step table's bets


@dataclass(frozen=True)
class Choice:
    """A system to compare, with its mode (Drifting Lanterns plays two), or a player's own
    step table (`table`, named by its name)."""

    name: str
    mode: str = "Normal"
    table: Any = None

    @property
    def label(self) -> str:
        return f"{self.name} ({self.mode})" if self.name == LANTERNS else self.name


ALL = tuple(Choice(n) for n in CLASSIC) + tuple(Choice(LANTERNS, m) for m in MODES)


def choices(names: str | None) -> list[Choice]:
    """The systems named in a comma-separated list (drifting-lanterns meaning both of its
    modes, or one with drifting-lanterns:Conservative); None: all of them."""
    if names is None:
        return list(ALL)
    chosen: list[Choice] = []
    for raw in (part.strip() for part in names.split(",")):
        name, _, mode = raw.partition(":")
        if name == LANTERNS:
            modes = MODES if not mode else tuple(m for m in MODES if m.lower() == mode.lower())
            if not modes:
                raise ValueError(f"unknown mode {mode!r} for {LANTERNS}: choose Normal or Conservative")
            picked = [Choice(LANTERNS, m) for m in modes]
        elif name in CLASSIC and not mode:
            picked = [Choice(name)]
        else:
            raise ValueError(f"unknown system {raw!r}: choose among {', '.join(CLASSIC + (LANTERNS,))}")
        chosen += [c for c in picked if c not in chosen]
    return chosen


@dataclass(frozen=True)
class Row:
    """One system's exact figures for one game."""

    choice: Choice
    odds: Any  # drifting_lanterns_odds.StrategyOdds
    balance: int | float

    @property
    def expected_result(self) -> float:
        return self.odds.expected_final_balance - self.balance


@dataclass(frozen=True)
class Comparison:
    rows: list[Row]  # by the chance of the goal, highest first
    skipped: list[tuple[Choice, str]]  # the systems these terms do not allow, and why


def solve(terms: Terms, choice: Choice, *, goal: int | float | None = None,
          progress: Progress | None = None) -> Any:
    """One system's StrategyOdds under the terms (at another goal when given)."""
    own = choice.table is not None
    return solve_strategy(
        choice.table if own else choice.name, terms.base_unit, terms.balance,
        terms.goal if goal is None else goal, terms.max_loss, bet=terms.bet, wheel=terms.wheel,
        table_max=terms.table_max, when_short=terms.when_short, mode=choice.mode,
        rule=terms.rule if own else None, progress=progress)


def _span(progress: Progress | None, index: int, count: int) -> Progress | None:
    """The part of one overall progress(done, total) that the index-th of count solves fills."""
    if progress is None:
        return None
    scale = 1000

    def tick(done: int, total: int) -> None:
        share = min(done, total) * scale // total if total > 0 else 0
        progress(index * scale + share, count * scale)

    return tick


def by_chance(rows: Iterable[Row]) -> list[Row]:
    """Highest chance of the goal first; among equal chances, the better expected result."""
    return sorted(rows, key=lambda r: (-r.odds.chance, -r.expected_result, r.choice.label))


def compare(terms: Terms, chosen: Sequence[Choice] = ALL, *, progress: Progress | None = None) -> Comparison:
    """Every chosen system solved in turn, one progress(done, total) across them all. A
    system the terms do not allow (Drifting Lanterns off a single-zero wheel or with another
    when_short than "stop", a progression without end, a chain above the cap) is skipped
    with the engine's reason; bad amounts or names raise ValueError."""
    rows, skipped = [], []
    for index, choice in enumerate(chosen):
        if progress is not None:
            progress(index * 1000, len(chosen) * 1000)
        try:
            odds = solve(terms, choice, progress=_span(progress, index, len(chosen)))
        except ValueError as e:
            if not _skippable(str(e)):
                raise
            skipped.append((choice, str(e)))
            continue
        rows.append(Row(choice, odds, terms.balance))
    if progress is not None:
        progress(len(chosen) * 1000, len(chosen) * 1000)
    return Comparison(by_chance(rows), skipped)


def _skippable(message: str) -> bool:
    """The refusals that concern one system's chain, not the user's amounts."""
    return any(words in message for words in ("plays as the plug-in does", "no end to its progression",
                                              "states", "too wide"))


def house_edge_line(terms: Terms, rows: Sequence[Row]) -> str:
    """The one line of proof under the table: every system's expected result is minus the
    wheel's edge times its expected total staked, with the largest relative deviation."""
    witnesses = [r for r in rows if r.odds.expected_staked > 0]
    if not witnesses:
        return "House edge: no system above placed a stake."
    worst = max(abs(r.expected_result + kept(terms, r)) / kept(terms, r) for r in witnesses)
    verdict = "holds" if worst <= 1e-9 else "FAILS"
    # A step table's bets may carry other edges than the wheel's (the top line, a French rule).
    own = [r.choice.label for r in witnesses if r.choice.table is not None
           and abs(kept(terms, r) - EDGE[terms.wheel] * r.odds.expected_staked) > 1e-9 * kept(terms, r)]
    each = (f", and for {', '.join(own)} the sum over its kinds of bet of each one's edge (rule: {terms.rule}) "
            f"x what is staked on it" if own else "")
    return (f"House edge {verdict}: for every system above, expected result = -{EDGE_TEXT[terms.wheel]} "
            f"x expected total staked{each} (largest deviation {worst:.1e} of it); no system changes the edge.")


def kept(terms: Terms, row: Row) -> float:
    """What the house keeps of a row's stakes on average: each kind of bet's edge (under
    the rule, for a step table) times what is staked on it."""
    by_bet = row.odds.staked_by_bet
    if not by_bet:
        return EDGE[terms.wheel] * row.odds.expected_staked
    rule = terms.rule if row.choice.table is not None else "none"
    return sum(staked * bet_edge(kind, terms.wheel, rule) for kind, staked in by_bet.items())


CSV_COLUMNS = ("system", "mode", "chance_goal", "chance_loss_limit", "chance_table_limit", "expected_result",
               "expected_staked", "expected_spins", "expected_hours", "largest_stake",
               "median_final_balance", "states")


def write_csv(out: TextIO, rows: Sequence[Row], *, seconds_per_spin: float) -> None:
    """One line per row, in the table's order, with full precision."""
    writer = csv.writer(out)
    writer.writerow(CSV_COLUMNS)
    for r in rows:
        o = r.odds
        writer.writerow([r.choice.name, r.choice.mode if r.choice.name == LANTERNS else "",
                         repr(o.chance), repr(o.loss_limit_chance), repr(o.table_limit_chance),
                         repr(r.expected_result), repr(o.expected_staked), repr(o.expected_spins),
                         repr(o.expected_spins * seconds_per_spin / 3600), repr(o.largest_stake),
                         repr(o.median_final_balance), o.states])


def read_csv(source: TextIO) -> list[dict[str, Any]]:
    """The rows of write_csv back, numbers as numbers."""
    out = []
    for line in csv.DictReader(source):
        row: dict[str, Any] = dict(line)
        for column in CSV_COLUMNS[2:-1]:
            row[column] = float(row[column])
        row["states"] = int(row["states"])
        out.append(row)
    return out


def table_lines(terms: Terms, comparison: Comparison, *, seconds_per_spin: float,
                currency: str | None = None) -> list[str]:
    """The comparison as printed: one row per system, the skipped ones named, the proof.
    `seconds_per_spin` is the table's pace (betting time plus spinning time)."""
    def cash(amount: object, *, signed: bool = False) -> str:
        return money(amount, currency, signed=signed)

    head = ("system", "goal", "loss limit", "table limit", "expected result", "expected staked",
            "spins", "time", "largest stake", "median final")
    body = [(r.choice.label, chance(r.odds.chance), chance(r.odds.loss_limit_chance),
             chance(r.odds.table_limit_chance), cash(r.expected_result, signed=True),
             cash(r.odds.expected_staked), f"{r.odds.expected_spins:,.1f}",
             duration(r.odds.expected_spins * seconds_per_spin), cash(r.odds.largest_stake),
             cash(r.odds.median_final_balance)) for r in comparison.rows]
    widths = [max(len(line[i]) for line in [head, *body]) for i in range(len(head))]

    def line(cells: Sequence[str]) -> str:
        return "  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(cells, widths)))

    limit = "no table limit" if terms.table_max is None else f"table limit {cash(terms.table_max)} a round"
    out = [f"Base unit {cash(terms.base_unit)}, balance {cash(terms.balance)}, goal {cash(terms.goal)}, "
           f"loss limit {cash(terms.max_loss)}, {terms.bet} bets, {terms.wheel}-zero wheel, {limit}, "
           f"when short: {terms.when_short}{_rule_text(terms, comparison.rows)}. "
           f"Chance of each end, sorted by the chance of the goal:",
           line(head)]
    out += [line(b) for b in body]
    out += [f"{c.label}: skipped ({why})" for c, why in comparison.skipped]
    out.append(house_edge_line(terms, comparison.rows))
    return out


def _rule_text(terms: Terms, rows: Sequence[Row]) -> str:
    own = [r.choice.label for r in rows if r.choice.table is not None]
    return f", {', '.join(own)} under the rule {terms.rule} on even money" if own and terms.rule != "none" else ""


# The backward question: the largest goal within a risk of ending at the loss limit.

@dataclass(frozen=True)
class RiskAnswer:
    choice: Choice
    goal_units: int  # 0: not even a goal of one base unit is within the risk
    goal: int | float
    odds: Any | None  # the StrategyOdds at that goal
    searched_to: int  # the goals searched, in base units, 1 to this


def _goal_of(terms: Terms, units: int) -> int | float:
    goal = units * terms.base_unit
    return goal if isinstance(goal, int) else round(goal, 2)


def largest_goal_within(terms: Terms, choice: Choice, risk: float, *, most_units: int = 2000,
                        progress: Progress | None = None) -> RiskAnswer:
    """The largest goal, in whole base units, whose chance of ending at the loss limit is at
    most `risk` (0 to 1). That chance need not grow with the goal (a doubling progression's
    ruins come in steps), so no bisection: goals are tried one by one upward, and the search
    stops once every goal of a stretch as long as the best answer so far (at least 20 goals)
    has been above the risk, or at `most_units`."""
    best_units, best = 0, None
    units = 0
    while units < most_units:
        units += 1
        odds = solve(terms, choice, goal=_goal_of(terms, units))
        if progress is not None:
            progress(units, max(units, 2 * max(best_units, 20)))
        if odds.loss_limit_chance <= risk:
            best_units, best = units, odds
        elif units - best_units >= max(20, best_units):
            break
    return RiskAnswer(choice, best_units, _goal_of(terms, best_units), best, units)


def risk_lines(terms: Terms, answers: Sequence[RiskAnswer], risk: float, *, currency: str | None = None) -> list[str]:
    out = [f"The largest goal (in whole base units of {money(terms.base_unit, currency)}) whose chance of ending at "
           f"the loss limit is at most {risk * 100:g}%:"]
    for a in sorted(answers, key=lambda a: -a.goal_units):
        if a.odds is None:
            out.append(f"  {a.choice.label}: none, even a goal of one base unit risks more "
                       f"(goals up to {a.searched_to} units tried)")
            continue
        out.append(f"  {a.choice.label}: goal {money(a.goal, currency)}, chance of the goal {chance(a.odds.chance)}, "
                   f"of the loss limit {chance(a.odds.loss_limit_chance)}, expected result "
                   f"{money(a.odds.expected_final_balance - terms.balance, currency, signed=True)}, "
                   f"expected spins {a.odds.expected_spins:,.1f}")
    return out


# The chart.

def chart(path: Path, terms: Terms, rows: Sequence[Row], *, currency: str = "USD") -> Path:
    """Left: the chance of the goal against the expected loss per game, one labelled mark per
    system (up and to the left is better). Right: each system's final balances, a dot per
    balance sized by its probability, with the median marked. Saved as a PNG at `path`."""
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    from matplotlib.ticker import FuncFormatter, PercentFormatter

    on_axis = FuncFormatter(lambda x, _: money(round(float(x), 2), currency))
    figure = Figure(figsize=(13, 0.45 * max(len(rows), 6) + 2.5), dpi=100)
    FigureCanvasAgg(figure)
    odds_axes, balance_axes = figure.subplots(1, 2, gridspec_kw={"width_ratios": [1, 1.25]})
    strong = [f"C{i}" for i in range(10)] + ["black", "darkgoldenrod", "navy"]  # no pale shades
    colours = {r.choice: strong[i % len(strong)] for i, r in enumerate(rows)}
    for r in rows:
        loss = -r.expected_result
        odds_axes.scatter(loss, r.odds.chance * 100, s=60, color=colours[r.choice], zorder=3)
        odds_axes.annotate(r.choice.label, (loss, r.odds.chance * 100), xytext=(6, 3), textcoords="offset points",
                           fontsize=9)
    odds_axes.xaxis.set_major_formatter(on_axis)
    odds_axes.yaxis.set_major_formatter(PercentFormatter(decimals=0))
    odds_axes.set_xlabel("expected loss per game")
    odds_axes.set_ylabel("chance of reaching the goal")
    odds_axes.set_title("Chance of the goal against its cost (up and left is better)")
    odds_axes.grid(True, alpha=0.3)
    odds_axes.margins(x=0.25, y=0.1)

    order = list(reversed(rows))  # the best chance at the top
    for y, r in enumerate(order):
        balances = [b for b, _ in r.odds.final_balances]
        sizes = [max(4.0, 400 * p) for _, p in r.odds.final_balances]
        balance_axes.scatter(balances, [y] * len(balances), s=sizes, color=colours[r.choice], alpha=0.6,
                             edgecolors="none")
        balance_axes.scatter([r.odds.median_final_balance], [y], marker="|", s=300, color="black", zorder=4)
    for value, text, style in ((terms.balance - terms.max_loss, "floor", ":"), (terms.balance, "start", "-"),
                               (terms.balance + terms.goal, "target", "--")):
        balance_axes.axvline(value, color="grey", linestyle=style, linewidth=1)
        balance_axes.annotate(text, (value, 1), xycoords=("data", "axes fraction"), xytext=(2, -12),
                              textcoords="offset points", color="grey", fontsize=8)
    balance_axes.set_yticks(range(len(order)), [r.choice.label for r in order])
    balance_axes.xaxis.set_major_formatter(on_axis)
    balance_axes.set_xlabel("final balance (dot area: its chance; bar: the median)")
    balance_axes.set_title("Where the games end")
    balance_axes.grid(True, axis="x", alpha=0.3)
    balance_axes.set_ylim(-0.7, len(order) - 0.3)
    limit = "" if terms.table_max is None else f", table limit {money(terms.table_max, currency)}"
    figure.suptitle(f"Base unit {money(terms.base_unit, currency)}, balance {money(terms.balance, currency)}, "
                    f"goal {money(terms.goal, currency)}, loss limit {money(terms.max_loss, currency)}: {terms.bet} bets, {terms.wheel}-zero wheel{limit}, "
                    f"when short: {terms.when_short}")
    figure.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    figure.savefig(path)
    return path
