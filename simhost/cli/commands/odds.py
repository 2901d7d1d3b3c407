"""odds: the exact chance, cost and length of a game."""
from __future__ import annotations

import argparse
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Sequence

from ...odds import GAMES_PER_ESTIMATE, Setting, report, solve, solve_strategy
from ...table import BOTH_MODES, MODES, NORMAL, Money, figures
from ... import check
from ..arguments import Build, amounts, base_unit_option, currency_option, host_setting, table_limit
from ..printing import ESTIMATE_LABEL, ESTIMATE_MEASURES, Console, amounts_text, estimate_text, limit_text
from ..progress import Bar, bar_delay
from ..requests import Amounts, HostSetting, TableLimit
from ..session import Session, open_session
from .estimate import plugins_estimate

NAME = "odds"
HELP = "the exact chance, cost and length of a game"
DESCRIPTION = ("Computes a game's exact figures, not sampled: the chance of reaching the goal and of each "
               "other end, the expected result, the expected number of spins and the time they take at "
               "the table. With --strategy, those of a strategy file's own step table instead.")


@dataclass(frozen=True)
class Request:
    base_unit: Money = 1
    amounts: Amounts = Amounts()
    modes: tuple[str, ...] = BOTH_MODES
    limit: TableLimit = TableLimit()
    currency: str = "USD"
    estimate: bool = False  # add the plug-in's own estimate
    host: HostSetting = HostSetting()
    strategy: Path | None = None  # a strategy file's step table instead of the plug-in's game
    wheel: str | None = None  # for the strategy file (None: the file's own), as its rule and when_short
    rule: str | None = None
    when_short: str | None = None


def arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, Request.base_unit)
    amounts_of = amounts(parser)
    parser.add_argument("--mode", choices=(*MODES, "both"), default="both",
                        help="betting mode, or both side by side (default: both)")
    limit_of = table_limit(parser)
    currency_option(parser)
    parser.add_argument("--estimate", action="store_true",
                        help=f"add the plug-in's own estimate from {GAMES_PER_ESTIMATE} simulated games of "
                             f"{ESTIMATE_MEASURES}, beside the exact chance of that game")
    parser.add_argument("--strategy", metavar="FILE", type=Path,
                        help="instead: the exact figures of a strategy file's own step table (TOML or JSON)")
    parser.add_argument("--wheel", metavar="WHEEL",
                        help="with --strategy: single (37 pockets), double (38) or triple (39) (default: the file's)")
    parser.add_argument("--rule", metavar="RULE",
                        help="with --strategy: the house rule on even-money bets: none, la-partage, "
                             "en-prison-lost, en-prison-held or en-prison-halved (default: the file's)")
    parser.add_argument("--when-short", metavar="RULE",
                        help="with --strategy: when the next stake cannot be placed: stop, cap or restart "
                             "(default: the file's)")
    host_of = host_setting(parser, writes=False)
    return lambda args: Request(
        base_unit=args.base_unit, amounts=amounts_of(args),
        modes=Request.modes if args.mode == "both" else (args.mode,), limit=limit_of(args),
        currency=args.currency, estimate=args.estimate, host=host_of(args), strategy=args.strategy,
        wheel=args.wheel, rule=args.rule, when_short=args.when_short)


def checked(session: Session, request: Request) -> check.Game:
    a = request.amounts
    if request.strategy is None:
        for field, given in (("wheel", request.wheel), ("when_short", request.when_short)):
            if given is not None:
                raise check.Refused(field, f"--{field.replace('_', '-')} applies to a strategy file "
                                           f"(--strategy FILE); Drifting Lanterns plays a single-zero wheel "
                                           f"and stops when its next stake cannot be placed")
        check.own_strategy(None, rule=request.rule)
    game = check.game(session.host.catalog, balance=a.balance, goal=a.goal, max_loss=a.max_loss,
                      base_unit=request.base_unit, casino=request.limit.casino,
                      table_name=request.limit.table, currency_name=request.currency,
                      sampled=request.estimate, exact_modes=request.modes if request.strategy is None else ())
    if request.estimate:  # the game the estimate measures is solved too
        check.small_enough(measured(setting_of(game)))
    return game


def setting_of(game: check.Game) -> Setting:
    return Setting(game.base_unit or 0, game.balance, game.goal, game.max_loss, NORMAL, game.stake_limit)


def measured(setting: Setting) -> Setting:
    """The game the plug-in's estimate plays: Normal mode, no table limit."""
    return Setting(setting.base_unit, setting.balance, setting.goal, setting.max_loss, NORMAL, None)


def solve_shown(setting: Setting, console: Console) -> Any:
    bar = Bar(console.out, f"solving the {setting.mode} game", delay=bar_delay())
    try:
        return solve(setting, bar)
    finally:
        bar.close()


def odds(session: Session, game: check.Game, modes: Sequence[str], estimate: bool) -> None:
    """Prints the exact figures of the game in each of `modes`, side by side; with `estimate`,
    the plug-in's estimate beside the exact chance of the game it measures."""
    console, currency = session.console, game.currency
    setting = setting_of(game)
    settings = [setting.with_mode(m) for m in modes]
    results = [solve_shown(s, console) for s in settings]
    heading = (f"{amounts_text(currency, base_unit=game.base_unit, balance=game.balance, goal=game.goal, max_loss=game.max_loss)}, "
               f"{limit_text(game.stake_limit, currency)}")
    for line in report(settings, results, session.host.catalog.timing, currency=currency, heading=heading):
        console.line(line)
    if estimate:
        target = measured(setting)
        exact = next((r for s, r in zip(settings, results) if s == target), None)
        if exact is None:
            exact = solve_shown(target, console)
        percentage = plugins_estimate(session, game, "simulating")
        console.line(f"  {ESTIMATE_LABEL[0].upper()}{ESTIMATE_LABEL[1:]}: {estimate_text(percentage)}; "
                     f"the exact chance of that game: {figures.chance(exact.chance)}")


def own_odds(session: Session, game: check.Game, own: check.Own) -> None:
    """Prints the exact figures of a strategy file's step table in the game."""
    console, currency = session.console, game.currency
    setting = setting_of(game)
    bar = Bar(console.out, f"solving {own.table.name}", delay=bar_delay())
    try:
        result = solve_strategy(own.table, setting.base_unit, setting.balance, setting.goal, setting.max_loss,
                                wheel=own.wheel, table_max=setting.table_max, when_short=own.when_short,
                                rule=own.rule, progress=bar)
    finally:
        bar.close()
    heading = (f"{amounts_text(currency, base_unit=game.base_unit, balance=game.balance, goal=game.goal, max_loss=game.max_loss)}, "
               f"{limit_text(game.stake_limit, currency)}, {own.wheel}-zero wheel, rule {own.rule}, "
               f"when short: {own.when_short}")
    for line in report([setting], [result], session.host.catalog.timing, currency=currency, heading=heading,
                       heads=[own.table.name], wheel=own.wheel):
        console.line(line)


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console, writes=False) as session:
        own = check.own_strategy(request.strategy, wheel=request.wheel, rule=request.rule,
                                 when_short=request.when_short)
        game = checked(session, request)
        if own is not None:
            own_odds(session, game, own)
        else:
            odds(session, game, request.modes, request.estimate)
    return 0
