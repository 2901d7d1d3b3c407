"""odds: the exact chance, cost and length of a game."""
from __future__ import annotations

import argparse
from dataclasses import dataclass
from typing import Any, Callable, Sequence

from ...host import attach
from ...odds import Setting, report, solve
from ...table import BOTH_MODES, MODES, Catalog, Money, Timing
from ..arguments import Build, amounts, base_unit_option, checked, host_setting, table_limit
from ..printing import Console
from ..progress import Bar, bar_delay
from ..requests import Amounts, HostSetting, Place, TableLimit
from ..session import Session, open_session

NAME = "odds"
HELP = "the exact chance, cost and length of a game"
DESCRIPTION = ("Computes a game's exact figures, not sampled: the chance of reaching the goal and of each "
               "other end, the expected result, the expected number of spins and the time they take at "
               "the table.")


@dataclass(frozen=True)
class Request:
    base_unit: Money = 1
    amounts: Amounts = Amounts()
    modes: tuple[str, ...] = BOTH_MODES
    limit: TableLimit = TableLimit()
    currency: str = "USD"
    estimate: bool = False  # add the plug-in's own estimate
    host: HostSetting = HostSetting()


def arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, Request.base_unit)
    amounts_of = amounts(parser)
    parser.add_argument("--mode", choices=(*MODES, "both"), default="both",
                        help="betting mode, or both side by side (default: both)")
    limit_of = table_limit(parser)
    parser.add_argument("--currency", default=Request.currency,
                        help=f"currency of the amounts (default: {Request.currency})")
    parser.add_argument("--estimate", action="store_true",
                        help="add the plug-in's own estimate from 10000 simulated games")
    host_of = host_setting(parser)
    return lambda args: checked(parser, Request(
        base_unit=args.base_unit, amounts=amounts_of(args),
        modes=Request.modes if args.mode == "both" else (args.mode,), limit=limit_of(args),
        currency=args.currency, estimate=args.estimate, host=host_of(args)), amounts_of(args),
        args.base_unit)


def stake_limit(catalog: Catalog, limit: TableLimit) -> Money | None:
    """The stake limit of the table asked for; None when no table was named."""
    if not limit.given:
        return None
    default = Place()
    return catalog.stake_limit(limit.casino or default.casino, limit.table or default.table)


def print_odds(setting: Setting, modes: Sequence[str], timing: Timing, *, currency: object,
               estimate: Callable[[], float] | None, console: Console) -> list[Any]:
    """Prints the exact figures of `setting` in each of `modes`, side by side, with the
    plug-in's own estimate beside the chance when `estimate` is given."""
    settings = [setting.with_mode(m) for m in modes]
    results = []
    for s in settings:
        bar = Bar(console.out, f"solving the {s.mode} game", delay=bar_delay())
        try:
            results.append(solve(s, bar))
        finally:
            bar.close()
    percentage = float(estimate()) if estimate is not None else None
    for line in report(settings, results, timing, currency=currency, estimate=percentage):
        console.line(line)
    return results


def odds(session: Session, request: Request) -> None:
    amounts = request.amounts
    setting = Setting(request.base_unit, amounts.balance, amounts.goal, amounts.max_loss,
                      table_max=stake_limit(session.host.catalog, request.limit))

    def plugins_estimate() -> float:
        plugin = session.plugin
        with attach(plugin, session.host):
            return plugin.Drifting_Lanterns_Percentage(request.base_unit, amounts.balance,
                                                       amounts.goal, amounts.max_loss, "simhost", False)
    print_odds(setting, request.modes, session.host.catalog.timing, currency=request.currency,
               estimate=plugins_estimate if request.estimate else None, console=session.console)


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console) as session:
        odds(session, request)
    return 0
