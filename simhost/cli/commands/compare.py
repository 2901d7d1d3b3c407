"""compare: the classic betting systems beside Drifting Lanterns, exactly, at the same terms."""
from __future__ import annotations

import argparse
import datetime
from dataclasses import dataclass
from pathlib import Path

from ...analysis import BadSetting, Setting, ceiling, comparison, length_text, night_of, strategy_length
from ...table import figures
from ...table import Catalog, Money
from ... import check
from ..arguments import (Build, amounts, base_unit_option, checked_by, currency_option, host_setting, rule_option,
                         table_limit)
from ..printing import Console
from ..progress import Bar, StagesBar, bar_delay
from ..requests import Amounts, HostSetting, TableLimit
from ..session import Session, open_session
from ..status import Status
from .odds import games_option, show_night

DESCRIPTION = ("Computes, exactly, each betting system's chance of reaching the goal and of each other end, "
               "its expected result, total staked, spins and their time, its largest stake and median final "
               "balance, at the same base unit, balance, goal and loss limit; one row per system, sorted by "
               "the chance of the goal, and a chart. With --risk P instead, the largest goal each system "
               "misses with a chance of at most P% (the game ending at the loss limit or the table limit).")


@dataclass(frozen=True)
class Request:
    base_unit: Money | None = None  # None: the strategy file's, else 1
    amounts: Amounts = Amounts()
    bet: str = comparison.DEFAULT_BET
    wheel: str = comparison.DEFAULT_WHEEL
    when_short: str = comparison.DEFAULT_WHEN_SHORT
    systems: str | None = None  # comma-separated; None: all
    limit: TableLimit = TableLimit()
    table_max: Money | None = None
    currency: str = "USD"
    csv: Path | None = None
    risk: str | None = None  # a percentage, as typed
    goal_given: bool = False  # --goal typed: --risk finds the goal itself, so the two do not go together
    host: HostSetting = HostSetting()
    games: int | None = None  # also the night of this many games
    strategy: Path | None = None  # a strategy file, its row beside the systems
    rule: str | None = None  # the house rule on even money for its bets (None: the file's)


def arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, check.DEFAULT_BASE_UNIT, strategy_file=True)
    amounts_of = amounts(parser)
    parser.set_defaults(goal=None)  # to tell a goal typed from the default one
    parser.add_argument("--bet", default=Request.bet, metavar="BET",
                        help=f"the bet every system places, one of {', '.join(comparison.BETS)} "
                             f"(default: {Request.bet})")
    parser.add_argument("--wheel", default=Request.wheel, metavar="WHEEL",
                        help=f"the wheel, one of {', '.join(comparison.WHEELS)} (a single zero: 37 pockets; "
                             f"a double zero: 38; a triple zero: 39) (default: {Request.wheel})")
    parser.add_argument("--when-short", default=Request.when_short, metavar="RULE",
                        help=f"what a stake that cannot be placed does, one of {', '.join(comparison.WHEN_SHORT)} "
                             f"(the game ends; the most allowed is staked; the progression starts over) "
                             f"(default: {Request.when_short})")
    parser.add_argument("--systems", metavar="A,B,C",
                        help=f"the systems to compare, comma-separated, among {', '.join(comparison.CLASSIC)} "
                             f"and {comparison.LANTERNS} (both modes; one with {comparison.LANTERNS}:Conservative) "
                             f"(default: all)")
    limit_of = table_limit(parser)
    parser.add_argument("--table-max", type=checked_by(lambda text: check.amount("table_max", text)),
                        metavar="AMOUNT", help="the most one bet may stake, instead of a table's limit "
                                               "(default: no table limit)")
    currency_option(parser)
    parser.add_argument("--csv", metavar="FILE", type=Path,
                        help="also write the rows (with --risk: each system's largest goal) to FILE as CSV")
    parser.add_argument("--risk", metavar="P",
                        help="instead of a goal: per system, the largest goal (in whole base units) whose "
                             "chance of not being reached (the game ending at the loss limit or the table "
                             "limit) is at most P%%; not with --goal")
    parser.add_argument("--strategy", metavar="FILE", type=Path,
                        help="also a strategy file's own step table (TOML or JSON), its row beside the "
                             "systems on the same terms")
    rule_option(parser)
    host_of = host_setting(parser, seeded=False)
    games_option(parser)

    def build(args: argparse.Namespace) -> Request:
        goal_given = args.goal is not None
        if not goal_given:
            args.goal = Amounts.goal
        return Request(
            base_unit=args.base_unit, amounts=amounts_of(args), bet=args.bet, wheel=args.wheel,
            when_short=args.when_short, systems=args.systems, limit=limit_of(args), table_max=args.table_max,
            currency=args.currency, csv=args.csv, risk=args.risk, goal_given=goal_given, host=host_of(args),
            games=args.games, strategy=args.strategy, rule=args.rule)
    return build


def checked(catalog: Catalog, request: Request) -> check.Compared:
    a = request.amounts
    if request.risk is not None and request.goal_given:
        raise check.Refused("goal", "--risk finds the largest goal within the risk itself: leave out --goal")
    return check.compared(catalog, base_unit=request.base_unit, balance=a.balance,
                          goal=a.goal, max_loss=a.max_loss, bet=request.bet, wheel=request.wheel,
                          when_short=request.when_short, systems_named=request.systems,
                          casino=request.limit.casino, table_name=request.limit.table,
                          table_max=request.table_max, currency_name=request.currency,
                          risk_asked=request.risk, strategy=request.strategy, rule=request.rule)


def csv_file(path: Path) -> Path:
    """A CSV path whose folder exists, checked before the work rather than after it."""
    if path.is_dir() or not path.parent.is_dir():
        raise check.Refused("csv", f"cannot write the CSV to {path}: "
                                   f"{'it is a folder' if path.is_dir() else 'its folder does not exist'}")
    return path


def best_possible(console: Console, terms: Setting, compared: comparison.Comparison) -> comparison.Comparison:
    """The comparison headed by the best any way of betting can do at its terms."""
    bar = Bar(console.out, "the best possible", delay=bar_delay())
    try:
        row, reason = ceiling.best_row(terms, progress=bar)
    finally:
        bar.close()
    return ceiling.headed(compared, row, reason)


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console) as session:
        asked = checked(session.host.catalog, request)
        target = csv_file(request.csv) if request.csv is not None else None
        pace = session.host.catalog.timing.seconds_per_spin
        terms, currency, width = asked.terms, asked.currency, console.width
        # Every system's size first: the ones not worked out are said before any solve.
        planned = comparison.plan(terms, asked.systems)
        best_refused = None if asked.risk is not None else ceiling.refused(terms)
        console.lines(comparison.skipped_lines(
            planned.skipped + ([(ceiling.BEST, best_refused)] if best_refused is not None else []), width))
        # The bar goes to standard error, so that it shows when the table is piped on.
        bar = StagesBar(console.err, width=width, unit="goals tried", delay=bar_delay())
        try:
            if asked.risk is not None:
                answers = []
                for i, choice in enumerate(planned.playable):
                    def tried(done: int, total: int, i: int = i, label: str = choice.label) -> None:
                        bar(i, len(planned.playable), label, done)
                    answers.append(comparison.largest_goal_within(terms, choice, asked.risk, progress=tried))
            else:
                # The skipped ones are said already: the table names only those a solve refuses.
                compared = comparison.solved(terms, comparison.Plan(planned.playable, []), stages=lambda s: bar(
                    s.index, s.count, s.choice.label, s.done, s.total))
        finally:
            bar.close()
        if asked.risk is not None:
            console.lines(comparison.risk_lines(terms, answers, asked.risk, currency=currency, width=width,
                                                unit_from=asked.base_unit_from))
            if target is not None:
                with target.open("w", encoding="utf-8", newline="") as out:
                    comparison.write_risk_csv(out, terms, answers)
                console.labelled("CSV", str(target))
            return Status.DONE
        length_lines = lengths(session, terms, compared)
        systems_only = compared
        if best_refused is None:  # else said up front
            compared = best_possible(console, terms, compared)
        console.lines(comparison.table_lines(terms, compared, seconds_per_spin=pace, currency=currency,
                                           width=width, unit_from=asked.base_unit_from))
        if (shares := ceiling.share_line(compared)) is not None:
            console.line(shares)
        for line in length_lines:
            console.line(line)
        if compared.rows and compared.rows[0].choice == ceiling.BEST:
            console.line(ceiling.length_entry(compared.rows[0].odds, pace))
        if target is not None:
            with target.open("w", encoding="utf-8", newline="") as out:
                comparison.write_csv(out, compared.rows, seconds_per_spin=pace)
            console.labelled("CSV", str(target))
        if compared.rows:
            stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S-%f")
            path = comparison.chart(session.host.charts_dir / f"compare-{stamp}.png", terms, compared.rows,
                                    currency=currency)
            console.labelled("Chart", str(path))
            if request.games is not None:
                night(session, terms, systems_only, request.games, currency)
    return Status.DONE


def lengths(session: Session, terms: Setting, compared: comparison.Comparison) -> list[str]:
    """How long each system's game lasts at the table's pace, worked out under one bar: the
    lines to print once the table is."""
    pace = session.host.catalog.timing.seconds_per_spin
    lines = [f"How long a game lasts, at {figures.duration(pace)} a spin:"]
    rows = compared.rows
    bar = Bar(session.console.out, f"the length of {len(rows)} games", delay=bar_delay())
    try:
        for index, row in enumerate(rows):
            bar(index, len(rows))
            try:
                length = strategy_length(comparison.setting_of(terms, row.choice))
                text = length_text(length, pace)
            except BadSetting as e:
                text = f"not worked out ({e})"
            lines.append(f"  {row.choice.label}: {text}")
        bar(len(rows), len(rows))
    finally:
        bar.close()
    return lines


def night(session: Session, terms: Setting, compared: comparison.Comparison, games: int,
          currency: str) -> None:
    """The night of `games` games of each system, in words and in a chart."""
    def cash(amount: object) -> str:
        return figures.money(amount, currency)

    shown = (f"base unit {cash(terms.base_unit)}, balance {cash(terms.balance)}, goal {cash(terms.goal)}, "
             f"loss limit {cash(terms.max_loss)}, {terms.bet} bets, {terms.wheel}-zero wheel")
    show_night(session, [(row.choice.label, night_of(row.odds, terms.balance, games)) for row in compared.rows],
               balance=terms.balance, currency=currency, terms=shown, by_chance=True)
