"""ceiling: the best any way of betting can do at a game's amounts, and how."""
from __future__ import annotations

import argparse
import datetime
from dataclasses import dataclass

from ...analysis import ceiling
from ...table import Catalog, Money
from ... import check
from ..arguments import Build, amounts, base_unit_option, checked_by, currency_option, host_setting, table_limit
from ..printing import Console
from ..progress import Bar, bar_delay
from ..requests import Amounts, HostSetting, TableLimit
from ..session import open_session
from ..status import Status

DESCRIPTION = ("Computes, exactly, the highest chance of reaching the goal that any way of betting gives at "
               "these amounts (one bet a spin, whole base units, never past the loss limit or the table's "
               "limit), with its expected result, total staked, spins, largest stake and the policy that "
               "reaches it: at each balance, the bet and the stake. Prints the policy and draws it.")


@dataclass(frozen=True)
class Request:
    base_unit: Money = 1
    amounts: Amounts = Amounts()
    wheel: str = "single"
    bets: str | None = None  # comma-separated; None: all
    limit: TableLimit = TableLimit()
    table_max: Money | None = None
    currency: str = "USD"
    host: HostSetting = HostSetting()


def arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, Request.base_unit)
    amounts_of = amounts(parser)
    parser.add_argument("--wheel", default=Request.wheel, metavar="WHEEL",
                        help=f"single (37 pockets) or double (38) (default: {Request.wheel})")
    parser.add_argument("--bets", metavar="A,B",
                        help="the bets the policy may place, comma-separated, among even, dozen (or column), "
                             "six-line, corner, street, split and straight (default: all)")
    limit_of = table_limit(parser)
    parser.add_argument("--table-max", type=checked_by(lambda text: check.amount("table_max", text)),
                        metavar="AMOUNT", help="the most one bet may stake, instead of a table's limit "
                                               "(default: no table limit)")
    currency_option(parser)
    host_of = host_setting(parser)
    return lambda args: Request(
        base_unit=args.base_unit, amounts=amounts_of(args), wheel=args.wheel, bets=args.bets,
        limit=limit_of(args), table_max=args.table_max, currency=args.currency, host=host_of(args))


def checked(catalog: Catalog, request: Request) -> check.Ceiling:
    a = request.amounts
    return check.ceiling(catalog, base_unit=request.base_unit, balance=a.balance,
                         goal=a.goal, max_loss=a.max_loss, wheel=request.wheel, bets=request.bets,
                         casino=request.limit.casino, table_name=request.limit.table,
                         table_max=request.table_max, currency_name=request.currency)


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console) as session:
        asked = checked(session.host.catalog, request)
        terms, currency = asked.terms, asked.currency
        bar = Bar(console.out, "the best way of betting", delay=bar_delay())
        try:
            best = ceiling.best(terms, bets=asked.bets, progress=bar)
        finally:
            bar.close()
        pace = session.host.catalog.timing.seconds_per_spin
        for line in ceiling.figures_lines(terms, best, bets=asked.bets, seconds_per_spin=pace, currency=currency):
            console.line(line)
        console.line(ceiling.length_line(best, pace))
        for line in ceiling.policy_lines(best, currency=currency):
            console.line(line)
        if best.stakes:
            stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S-%f")
            path = ceiling.policy_chart(session.host.charts_dir / f"ceiling-{stamp}.png", terms, best,
                                        currency=currency)
            console.labelled("Chart", str(path))
    return Status.DONE
