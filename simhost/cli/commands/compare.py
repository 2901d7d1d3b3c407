"""compare: the classic betting systems beside Drifting Lanterns, exactly, at the same terms."""
from __future__ import annotations

import argparse
import datetime
from dataclasses import dataclass
from pathlib import Path

from ...odds import comparison
from ...table import Money
from ... import check
from ..arguments import Build, amounts, base_unit_option, checked_by, currency_option, host_setting, table_limit
from ..printing import Console
from ..progress import Bar, bar_delay
from ..requests import Amounts, HostSetting, TableLimit
from ..session import open_session

NAME = "compare"
HELP = "the classic betting systems beside Drifting Lanterns, exactly"
DESCRIPTION = ("Computes, exactly, each betting system's chance of reaching the goal and of each other end, "
               "its expected result, total staked, spins and their time, its largest stake and median final "
               "balance, at the same base unit, balance, goal and loss limit; one row per system, sorted by "
               "the chance of the goal, and a chart. With --risk P, the largest goal each system reaches "
               "with at most a P% chance of ending at the loss limit.")


@dataclass(frozen=True)
class Request:
    base_unit: Money = 1
    amounts: Amounts = Amounts()
    bet: str = "even"
    wheel: str = "single"
    when_short: str = "stop"
    systems: str | None = None  # comma-separated; None: all
    limit: TableLimit = TableLimit()
    table_max: Money | None = None
    currency: str = "USD"
    csv: Path | None = None
    risk: str | None = None  # a percentage, as typed
    host: HostSetting = HostSetting()
    strategy: Path | None = None  # a strategy file, its row beside the systems
    rule: str | None = None  # the house rule on even money for its bets (None: the file's)


def arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, Request.base_unit)
    amounts_of = amounts(parser)
    parser.add_argument("--bet", default=Request.bet, metavar="BET",
                        help=f"the bet every system places: even, dozen, six-line or straight "
                             f"(default: {Request.bet})")
    parser.add_argument("--wheel", default=Request.wheel, metavar="WHEEL",
                        help=f"single (37 pockets), double (38) or triple (39) (default: {Request.wheel})")
    parser.add_argument("--when-short", default=Request.when_short, metavar="RULE",
                        help="when the next stake cannot be placed: stop (the game ends), cap (stake the "
                             "most allowed) or restart (back to the first stake) (default: stop)")
    parser.add_argument("--systems", metavar="A,B,C",
                        help=f"the systems to compare, comma-separated, among {', '.join(comparison.CLASSIC)} "
                             f"and {comparison.LANTERNS} (both modes; one with {comparison.LANTERNS}:Conservative) "
                             f"(default: all)")
    limit_of = table_limit(parser)
    parser.add_argument("--table-max", type=checked_by(lambda text: check.amount("table_max", text)),
                        metavar="AMOUNT", help="the most one bet may stake, instead of a table's limit "
                                               "(default: no table limit)")
    currency_option(parser)
    parser.add_argument("--csv", metavar="FILE", type=Path, help="also write the rows to FILE as CSV")
    parser.add_argument("--risk", metavar="P",
                        help="instead: per system, the largest goal (in whole base units) whose chance of "
                             "ending at the loss limit is at most P%%")
    parser.add_argument("--strategy", metavar="FILE", type=Path,
                        help="also a strategy file's own step table (TOML or JSON), its row beside the "
                             "systems on the same terms")
    parser.add_argument("--rule", metavar="RULE",
                        help="the house rule on the strategy file's even-money bets: none, la-partage, "
                             "en-prison-lost, en-prison-held or en-prison-halved (default: the file's)")
    host_of = host_setting(parser)
    return lambda args: Request(
        base_unit=args.base_unit, amounts=amounts_of(args), bet=args.bet, wheel=args.wheel,
        when_short=args.when_short, systems=args.systems, limit=limit_of(args), table_max=args.table_max,
        currency=args.currency, csv=args.csv, risk=args.risk, host=host_of(args), strategy=args.strategy,
        rule=args.rule)


def checked(catalog: object, request: Request) -> check.Compared:
    a = request.amounts
    return check.compared(catalog, base_unit=request.base_unit, balance=a.balance,  # type: ignore[arg-type]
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


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console) as session:
        asked = checked(session.host.catalog, request)
        target = csv_file(request.csv) if request.csv is not None else None
        pace = session.host.catalog.timing.seconds_per_spin
        terms, currency = asked.terms, asked.currency
        if asked.risk is not None:
            answers = []
            for choice in asked.systems:
                bar = Bar(console.out, f"largest goal, {choice.label}", delay=bar_delay())
                try:
                    answers.append(comparison.largest_goal_within(terms, choice, asked.risk, progress=bar))
                finally:
                    bar.close()
            for line in comparison.risk_lines(terms, answers, asked.risk, currency=currency):
                console.line(line)
            return 0
        bar = Bar(console.out, f"{len(asked.systems)} systems", delay=bar_delay())
        try:
            compared = comparison.compare(terms, asked.systems, progress=bar)
        finally:
            bar.close()
        for line in comparison.table_lines(terms, compared, seconds_per_spin=pace, currency=currency):
            console.line(line)
        if target is not None:
            with target.open("w", encoding="utf-8", newline="") as out:
                comparison.write_csv(out, compared.rows, seconds_per_spin=pace)
            console.line(f"CSV:      {target}")
        if compared.rows:
            stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S-%f")
            path = comparison.chart(session.host.charts_dir / f"compare-{stamp}.png", terms, compared.rows,
                                    currency=currency)
            console.line(f"Chart:    {path}")
    return 0
