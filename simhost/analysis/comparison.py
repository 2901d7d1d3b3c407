"""The classic betting systems beside Drifting Lanterns, exactly, at the same stake, goal
and loss limit: every chosen system solved by the exact-odds engine under one progress
callback, rows sorted by the chance of the goal, a CSV of them, the house edge's one-line
proof, the largest goal each system reaches within a risk of the loss limit, and a chart.
Nothing here reads the command line: the command gives it the terms and prints what it
returns."""
from __future__ import annotations

import csv
from dataclasses import dataclass, replace
from pathlib import Path
from typing import Any, Callable, Iterable, Sequence, TextIO

# The engine's lists and defaults, re-exported for the command line's choices.
from drifting_lanterns_odds import (BETS as BETS, DEFAULT_BET as DEFAULT_BET, DEFAULT_WHEEL as DEFAULT_WHEEL,
                                    DEFAULT_WHEN_SHORT as DEFAULT_WHEN_SHORT, MODED_SYSTEM, MODES as MODES,
                                    SYSTEMS as SYSTEMS, WHEELS as WHEELS, WHEN_SHORT as WHEN_SHORT, GameOdds,
                                    display_name)

from ..table import columns, figures
from .engine import Setting, Unplayable, bet_edge, limit_held, limit_text, sized, solve_strategy

chance, duration, money = figures.chance, figures.duration, figures.money

LANTERNS = MODED_SYSTEM
CLASSIC = tuple(name for name in SYSTEMS if name != LANTERNS)
EDGE = {"single": 1 / 37, "double": 1 / 19, "triple": 1 / 13}
EDGE_TEXT = {"single": "1/37", "double": "1/19", "triple": "1/13"}
# A game's ties in the chance of the goal: chances equal to 12 decimals are equal.
CHANCE_DECIMALS = 12

Progress = Callable[[int, int], object]


@dataclass(frozen=True)
class Choice:
    """A system to compare, with its mode (Drifting Lanterns plays two), or a player's own
    step table (`table`, named by its name)."""

    name: str
    mode: str = MODES[0]
    table: Any = None

    @property
    def label(self) -> str:
        """The name a player reads: 'Oscar's Grind', 'Drifting Lanterns (Normal mode)', or a
        step table's own name."""
        if self.table is not None:
            return self.name
        return display_name(self.name, self.mode if self.name == LANTERNS else None)

    @property
    def mode_column(self) -> str:
        """The mode as a file records it: only Drifting Lanterns has one."""
        return self.mode if self.name == LANTERNS else ""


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
    odds: GameOdds
    balance: int | float

    @property
    def expected_result(self) -> float:
        return float(self.odds.expected_final_balance - self.balance)


@dataclass(frozen=True)
class Comparison:
    rows: list[Row]  # by the chance of the goal, highest first
    skipped: list[tuple[Choice, str]]  # the systems these terms do not allow, and why


def setting_of(terms: Setting, choice: Choice, *, goal: int | float | None = None) -> Setting:
    """The game one system plays under the terms (at another goal when given)."""
    return replace(terms, strategy=choice.name if choice.table is None else choice.table, mode=choice.mode,
                   rule=terms.rule if choice.table is not None else "none",
                   goal=terms.goal if goal is None else goal)


@dataclass(frozen=True)
class Plan:
    """The chosen systems split by their sizes before any solve: those to solve, and those
    skipped with why, in the one wording of a refusal."""

    playable: list[Choice]
    skipped: list[tuple[Choice, str]]


def plan(terms: Setting, chosen: Sequence[Choice]) -> Plan:
    """Every chosen system sized from the terms (well under a second each); bad amounts or
    names raise BadSetting."""
    playable, skipped = [], []
    for choice in chosen:
        try:
            sized(setting_of(terms, choice))
        except Unplayable as e:
            skipped.append((choice, str(e)))
            continue
        playable.append(choice)
    return Plan(playable, skipped)


def skipped_lines(skipped: Sequence[tuple[Choice, str]], width: int = columns.WIDTH) -> list[str]:
    """The systems not worked out, each with why."""
    out: list[str] = []
    for c, why in skipped:
        out += columns.prose(f"{c.label}: skipped ({why})", width, hang="  ")
    return out


def solve_choice(terms: Setting, choice: Choice, *, goal: int | float | None = None,
                 progress: Progress | None = None) -> GameOdds:
    """One system's StrategyOdds under the terms (at another goal when given)."""
    return solve_strategy(setting_of(terms, choice, goal=goal), progress)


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
    """Highest chance of the goal first; among equal chances (to rounding), the better
    expected result, then the name."""
    return sorted(rows, key=lambda r: (-round(r.odds.chance, CHANCE_DECIMALS), -r.expected_result,
                                       r.choice.label))


@dataclass(frozen=True)
class Stage:
    """Where a comparison stands: the `index`-th (from 0) of `count` systems is under way,
    its own work at `done` of `total` (0 of 0: not told yet; the engine tells a long solve's
    work, in its own units, about ten times a second)."""

    index: int
    count: int
    choice: Choice
    done: int = 0
    total: int = 0


Stages = Callable[[Stage], object]


def compare(terms: Setting, chosen: Sequence[Choice] = ALL, *, progress: Progress | None = None,
            stages: Stages | None = None) -> Comparison:
    """Every chosen system sized from the terms before any solve (plan), then the playable
    ones solved (solved)."""
    return solved(terms, plan(terms, chosen), progress=progress, stages=stages)


def solved(terms: Setting, planned: Plan, *, progress: Progress | None = None,
           stages: Stages | None = None) -> Comparison:
    """The planned systems solved in turn, one progress(done, total) across them all, and
    `stages` told of each system as it starts and of its own work; the planned skipped ones
    among the comparison's. A system the terms do not allow (Drifting Lanterns off a
    single-zero wheel or with another when_short than "stop", a progression without end, a
    chain past the ceiling) is skipped with the one wording of its refusal: before any solve
    when its size tells, else when its solve does (a list system's walk past its cap); bad
    amounts or names raise BadSetting."""
    solving = planned.playable
    rows, skipped = [], list(planned.skipped)
    for index, choice in enumerate(solving):
        if progress is not None:
            progress(index * 1000, len(solving) * 1000)
        overall = _span(progress, index, len(solving))

        def tick(done: int, total: int, index: int = index, choice: Choice = choice,
                 overall: Progress | None = overall) -> None:
            if overall is not None:
                overall(done, total)
            if stages is not None:
                stages(Stage(index, len(solving), choice, done, total))

        if stages is not None:
            stages(Stage(index, len(solving), choice))
        try:
            odds = solve_choice(terms, choice, progress=tick)
        except Unplayable as e:
            skipped.append((choice, str(e)))
            continue
        rows.append(Row(choice, odds, terms.balance))
    if progress is not None:
        progress(len(solving) * 1000, len(solving) * 1000)
    return Comparison(by_chance(rows), skipped)


def house_edge_line(terms: Setting, rows: Sequence[Row]) -> str:
    """The one line of proof under the table, in plain words: every system loses on average
    the edge of what it stakes (its expected result is minus the edge times its expected
    total staked, to rounding; for a step table, each kind of bet's own edge under the rule
    times what is staked on it)."""
    witnesses = [r for r in rows if r.odds.expected_staked > 0]
    if not witnesses:
        return "House edge: no system above placed a stake."
    worst = max(witnesses, key=lambda r: abs(r.expected_result + kept(terms, r)) / kept(terms, r))
    off = abs(worst.expected_result + kept(terms, worst)) / kept(terms, worst)
    own = [r.choice.label for r in witnesses if r.choice.table is not None
           and abs(kept(terms, r) - EDGE[terms.wheel] * r.odds.expected_staked) > 1e-9 * kept(terms, r)]
    each = (f" (for {', '.join(own)}: each kind of bet's own edge under the rule {terms.rule}, times what is "
            f"staked on it)" if own else "")
    if off <= 1e-9:
        return (f"House edge holds: for every system above, the expected result is -{EDGE_TEXT[terms.wheel]} "
                f"of the expected total staked{each}; no system changes the edge.")
    return (f"House edge FAILS: {worst.choice.label}'s expected result is not -{EDGE_TEXT[terms.wheel]} of "
            f"its expected total staked{each} (off by {off:.1%} of it): these figures are wrong.")


def kept(terms: Setting, row: Row) -> float:
    """What the house keeps of a row's stakes on average: each kind of bet's edge (under
    the rule, for a step table) times what is staked on it."""
    by_bet: dict[str, float] | None = getattr(row.odds, "staked_by_bet", None)
    if not by_bet:
        return EDGE[terms.wheel] * row.odds.expected_staked
    rule = terms.rule if row.choice.table is not None else "none"
    return sum(staked * bet_edge(kind, terms.wheel, rule) for kind, staked in by_bet.items())


def _limits(terms: Setting) -> bool:
    """Whether the game has a table limit, so that a column of it says something."""
    return terms.table_max is not None


CSV_COLUMNS = ("system", "mode", "chance_goal", "chance_loss_limit", "chance_table_limit", "expected_result",
               "expected_staked", "expected_spins", "expected_hours", "largest_stake",
               "median_final_balance", "states")


def write_csv(out: TextIO, rows: Sequence[Row], *, seconds_per_spin: float) -> None:
    """One line per row, in the table's order, with full precision; systems by identifier."""
    writer = csv.writer(out)
    writer.writerow(CSV_COLUMNS)
    for r in rows:
        o = r.odds
        writer.writerow([r.choice.name, r.choice.mode_column,
                         repr(o.chance), repr(o.loss_limit_chance), repr(o.table_limit_chance),
                         repr(r.expected_result), repr(o.expected_staked), repr(o.expected_spins),
                         repr(o.expected_spins * seconds_per_spin / 3600), repr(o.largest_stake),
                         repr(o.median_final_balance), o.states])


def read_csv(source: TextIO) -> list[dict[str, Any]]:
    """The rows of write_csv (or write_risk_csv) back, numbers as numbers."""
    out = []
    for line in csv.DictReader(source):
        row: dict[str, Any] = dict(line)
        for column, text in line.items():
            if column in ("states", "goal_units", "searched_to"):
                row[column] = int(text)
            elif column not in ("system", "mode") and text != "":
                row[column] = float(text)
        out.append(row)
    return out


def terms_line(terms: Setting, currency: str | None, unit_from: str = "") -> str:
    """The terms in a sentence; `unit_from`: which base unit it is, when that needs saying."""
    limit = limit_text(terms.table_max, currency)
    which = f" ({unit_from})" if unit_from else ""
    return (f"Base unit {money(terms.base_unit, currency)}{which}, balance {money(terms.balance, currency)}, "
            f"goal {money(terms.goal, currency)}, loss limit {money(terms.max_loss, currency)}, "
            f"{terms.bet} bets, {terms.wheel}-zero wheel, {limit}, when short: {terms.when_short}.")


def table_lines(terms: Setting, comparison: Comparison, *, seconds_per_spin: float,
                currency: str | None = None, width: int = columns.WIDTH, unit_from: str = "") -> list[str]:
    """The comparison as printed, no line wider than `width`: one row per system (a column
    of the table limit only when there is one), the skipped ones named, the proof.
    `seconds_per_spin` is the table's pace (betting time plus spinning time)."""
    def cash(amount: object, *, signed: bool = False) -> str:
        return money(amount, currency, signed=signed)

    limited = _limits(terms)
    head = ["system", "goal", "loss limit", *(["table limit"] if limited else []), "expected result",
            "staked", "spins", "time", "largest stake", "median final"]
    body = [[r.choice.label, chance(r.odds.chance), chance(r.odds.loss_limit_chance),
             *([chance(r.odds.table_limit_chance)] if limited else []), cash(r.expected_result, signed=True),
             cash(r.odds.expected_staked), figures.spins(r.odds.expected_spins),
             duration(r.odds.expected_spins * seconds_per_spin), cash(r.odds.largest_stake),
             cash(r.odds.median_final_balance)] for r in comparison.rows]
    out = columns.prose(f"{terms_line(terms, currency, unit_from)} The chance of each end, the expected result, "
                        f"total staked and spins of a game, sorted by the chance of the goal:", width)
    for said in (_rule_text(terms, comparison.rows), _own_limit_text(terms, comparison.rows, currency)):
        if said:
            out += columns.prose(said, width)
    out += columns.table(head, body, width)
    out += skipped_lines(comparison.skipped, width)
    out += columns.prose(house_edge_line(terms, comparison.rows), width, hang="  ")
    return out


def _rule_text(terms: Setting, rows: Sequence[Row]) -> str:
    own = [r.choice.label for r in rows if r.choice.table is not None]
    return f"{', '.join(own)} under the rule {terms.rule} on even money." if own and terms.rule != "none" else ""


def _own_limit_text(terms: Setting, rows: Sequence[Row], currency: str | None) -> str:
    """The terms line's limit is a round's stake; a step table's holds each of its bets."""
    own = [r.choice.label for r in rows if r.choice.table is not None]
    if not own or terms.table_max is None:
        return ""
    held = limit_held(terms.table_max, currency, each_bet=True)
    return f"{', '.join(own)}: the table limit holds each of a step's bets ({held}), not their total."


# The backward question: the largest goal within a risk of not reaching it.

@dataclass(frozen=True)
class RiskAnswer:
    choice: Choice
    goal_units: int  # 0: not even a goal of one base unit is within the risk
    goal: int | float
    odds: GameOdds | None  # the StrategyOdds at that goal
    searched_to: int  # the goals searched, in base units, 1 to this


def _goal_of(terms: Setting, units: int) -> int | float:
    goal = units * terms.base_unit
    return goal if isinstance(goal, int) else round(goal, 2)


def missed(odds: GameOdds) -> float:
    """The chance of not reaching the goal: of ending at the loss limit or the table limit."""
    return float(odds.loss_limit_chance + odds.table_limit_chance)


def largest_goal_within(terms: Setting, choice: Choice, risk: float, *, most_units: int = 2000,
                        progress: Progress | None = None) -> RiskAnswer:
    """The largest goal, in whole base units, whose chance of not being reached (the game
    ending at the loss limit or at the table limit) is at most `risk` (0 to 1). That chance
    need not grow with the goal (a doubling progression's ruins come in steps), so no
    bisection: goals are tried one by one upward, and the search stops once every goal of a
    stretch as long as the best answer so far (at least 20 goals) has been above the risk,
    or at `most_units`."""
    best_units, best = 0, None
    units = 0
    while units < most_units:
        units += 1
        odds = solve_choice(terms, choice, goal=_goal_of(terms, units))
        if progress is not None:
            progress(units, max(units, 2 * max(best_units, 20)))
        if missed(odds) <= risk:
            best_units, best = units, odds
        elif units - best_units >= max(20, best_units):
            break
    return RiskAnswer(choice, best_units, _goal_of(terms, best_units), best, units)


def risk_lines(terms: Setting, answers: Sequence[RiskAnswer], risk: float, *, currency: str | None = None,
               width: int = columns.WIDTH, unit_from: str = "") -> list[str]:
    ends = "the loss limit or the table limit" if _limits(terms) else "the loss limit"
    out = columns.prose(
        f"{terms_line(terms, currency, unit_from).replace(f', goal {money(terms.goal, currency)}', '')} The largest "
        f"goal (in whole base units of {money(terms.base_unit, currency)}) whose chance of not being "
        f"reached, the game ending at {ends}, is at most {risk * 100:g}%:", width)
    for a in sorted(answers, key=lambda a: -a.goal_units):
        if a.odds is None:
            out += columns.prose(f"{a.choice.label}: no goal qualifies; even a goal of one base unit is "
                                 f"missed more often (goals up to {a.searched_to} units tried)",
                                 width, indent="  ", hang="  ")
            continue
        limit = f", at the table limit {chance(a.odds.table_limit_chance)}" if _limits(terms) else ""
        out += columns.prose(
            f"{a.choice.label}: goal {money(a.goal, currency)}, reached {chance(a.odds.chance)}, ends at "
            f"the loss limit {chance(a.odds.loss_limit_chance)}{limit}, expected result "
            f"{money(a.odds.expected_final_balance - terms.balance, currency, signed=True)}, expected spins "
            f"{figures.spins(a.odds.expected_spins)}", width, indent="  ", hang="  ")
    return out


RISK_CSV_COLUMNS = ("system", "mode", "goal_units", "goal", "chance_goal", "chance_loss_limit",
                    "chance_table_limit", "expected_result", "expected_spins", "searched_to")


def write_risk_csv(out: TextIO, terms: Setting, answers: Sequence[RiskAnswer]) -> None:
    """One line per system, in the printed order; a system for which no goal qualifies has
    goal_units 0 and no figures."""
    writer = csv.writer(out)
    writer.writerow(RISK_CSV_COLUMNS)
    for a in sorted(answers, key=lambda a: -a.goal_units):
        o = a.odds
        figures_ = ([""] * 5 if o is None else
                    [repr(o.chance), repr(o.loss_limit_chance), repr(o.table_limit_chance),
                     repr(o.expected_final_balance - terms.balance), repr(o.expected_spins)])
        writer.writerow([a.choice.name, a.choice.mode_column, a.goal_units, repr(a.goal) if o else "",
                         *figures_, a.searched_to])


# The chart.

def chart(path: Path, terms: Setting, rows: Sequence[Row], *, currency: str = "USD") -> Path:
    """Left: the chance of the goal against the expected loss per game, one mark per system,
    named in the legend (up and to the left is better). Right: each system's final
    balances, a dot per balance sized by its probability, with the median marked. Saved as a
    PNG at `path`."""
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    from matplotlib.ticker import FuncFormatter, MaxNLocator

    plain = FuncFormatter(lambda x, _: money(round(float(x), 2)))  # the currency is the axis's
    figure = Figure(figsize=(13, 0.45 * max(len(rows), 6) + 2.5), dpi=100)
    FigureCanvasAgg(figure)
    odds_axes, balance_axes = figure.subplots(1, 2, gridspec_kw={"width_ratios": [1, 1.25]})
    strong = [f"C{i}" for i in range(10)] + ["black", "darkgoldenrod", "navy"]  # no pale shades
    markers = "osD^vP*Xh<>p8"
    colours = {r.choice: strong[i % len(strong)] for i, r in enumerate(rows)}
    shapes = {r.choice: markers[i % len(markers)] for i, r in enumerate(rows)}
    for r in rows:  # named in a legend: marks that coincide cannot pile their names up
        odds_axes.scatter(-r.expected_result, r.odds.chance * 100, s=60, color=colours[r.choice],
                          marker=shapes[r.choice], zorder=3, label=r.choice.label, alpha=0.85)
    chances = [r.odds.chance * 100 for r in rows]
    low, high = min(chances), max(chances)
    pad = max(2.0, (high - low) * 0.15)
    odds_axes.set_ylim(max(0.0, low - pad) if high - low > 5 else max(0.0, low - 5), min(100.0, high + pad))
    odds_axes.yaxis.set_major_formatter(FuncFormatter(lambda y, _: f"{y:g}%"))
    odds_axes.xaxis.set_major_locator(MaxNLocator(nbins=6))
    odds_axes.xaxis.set_major_formatter(plain)
    odds_axes.set_xlabel(f"expected loss per game ({currency})")
    odds_axes.set_ylabel("chance of reaching the goal")
    odds_axes.set_title("Chance of the goal against its cost (up and left is better)", fontsize=10)
    odds_axes.grid(True, alpha=0.3)
    odds_axes.margins(x=0.15)
    odds_axes.legend(fontsize=8, loc="best", framealpha=0.8)

    order = list(reversed(rows))  # the best chance at the top
    for y, r in enumerate(order):
        balances = [b for b, _ in r.odds.final_balances]
        sizes = [max(4.0, 400 * p) for _, p in r.odds.final_balances]
        balance_axes.scatter(balances, [y] * len(balances), s=sizes, color=colours[r.choice], alpha=0.5,
                             edgecolors="none", zorder=2)
        # The median as a bar taller than any dot, drawn over them.
        balance_axes.vlines(r.odds.median_final_balance, y - 0.42, y + 0.42, color="black", linewidth=2,
                            zorder=4)
    for value, text, style in ((terms.balance - terms.max_loss, "loss limit", ":"),
                               (terms.balance, "starting balance", "-"),
                               (terms.balance + terms.goal, "goal", "--")):
        balance_axes.axvline(value, color="grey", linestyle=style, linewidth=1, zorder=1)
        # Along its line, so that lines close together keep their words apart.
        balance_axes.annotate(text, (value, 0), xycoords=("data", "axes fraction"), xytext=(2, 4),
                              textcoords="offset points", color="dimgrey", fontsize=8, rotation=90,
                              ha="left", va="bottom")
    balance_axes.set_yticks(range(len(order)), [r.choice.label for r in order])
    balance_axes.xaxis.set_major_locator(MaxNLocator(nbins=6))
    balance_axes.xaxis.set_major_formatter(plain)
    balance_axes.set_xlabel(f"final balance ({currency}); dot area: its chance; bar: the median")
    balance_axes.set_title("Where the games end", fontsize=10)
    balance_axes.grid(True, axis="x", alpha=0.3)
    balance_axes.set_ylim(-0.7, len(order) - 0.3)
    figure.suptitle("\n".join(columns.prose(terms_line(terms, currency).rstrip("."), 140)), fontsize=11)
    figure.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    figure.savefig(path)
    return path
