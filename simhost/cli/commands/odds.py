"""odds: the exact chance, cost and length of a game."""
from __future__ import annotations

import argparse
import datetime
from dataclasses import dataclass, replace
from pathlib import Path
from typing import Any, Sequence

from drifting_lanterns_odds import WHEELS, WHEN_SHORT

from ...analysis import GAMES_PER_ESTIMATE, BadSetting, Setting, limit_text, report, solve, solve_strategy
from ...analysis import MOST_GAMES, length_text, night_chart, night_lines, night_of, strategy_length
from ...table import BOTH_MODES, MODES, NORMAL, Money, figures
from ... import check
from ..arguments import (Build, amounts, base_unit_option, count, currency_option, host_setting, rule_option,
                         table_limit, word)
from ..printing import ESTIMATE_LABEL, ESTIMATE_MEASURES, Console, amounts_text, estimate_text
from ..progress import Bar, bar_delay
from ..requests import Amounts, HostSetting, TableLimit
from ..session import Session, open_session
from ..status import Status
from .estimate import plugins_estimate

DESCRIPTION = ("Computes a game's exact figures, not sampled: the chance of reaching the goal and of each "
               "other end, the expected result, the expected number of spins and the time they take at "
               "the table. With --strategy, those of a strategy file's own step table instead.")


@dataclass(frozen=True)
class Request:
    base_unit: Money | None = None  # None: the strategy file's, else 1
    amounts: Amounts = Amounts()
    modes: tuple[str, ...] = BOTH_MODES
    limit: TableLimit = TableLimit()
    currency: str = "USD"
    estimate: bool = False  # add the plug-in's own estimate
    host: HostSetting = HostSetting()
    games: int | None = None  # also the night of this many games
    strategy: Path | None = None  # a strategy file's step table instead of the plug-in's game
    wheel: str | None = None  # for the strategy file (None: the file's own), as its rule and when_short
    rule: str | None = None
    when_short: str | None = None


def arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, check.DEFAULT_BASE_UNIT, strategy_file=True)
    amounts_of = amounts(parser)
    parser.add_argument("--mode", choices=(*MODES, "both"), type=word((*MODES, "both")), default="both",
                        help="betting mode, or both side by side (default: both)")
    limit_of = table_limit(parser)
    currency_option(parser)
    parser.add_argument("--estimate", action="store_true",
                        help=f"add the plug-in's own estimate from {GAMES_PER_ESTIMATE} simulated games of "
                             f"{ESTIMATE_MEASURES}, beside the exact chance of that game")
    parser.add_argument("--strategy", metavar="FILE", type=Path,
                        help="instead: the exact figures of a strategy file's own step table (TOML or JSON)")
    parser.add_argument("--wheel", metavar="WHEEL",
                        help=f"with --strategy: {', '.join(WHEELS)} (a single zero: 37 pockets; a double "
                             f"zero: 38; a triple zero: 39) (default: the file's)")
    rule_option(parser, lead='with --strategy: ')
    parser.add_argument("--when-short", metavar="RULE",
                        help=f"with --strategy: when the next stake cannot be placed: {', '.join(WHEN_SHORT)} "
                             f"(default: the file's)")
    host_of = host_setting(parser)  # --data: the night's chart
    games_option(parser)
    return lambda args: Request(
        base_unit=args.base_unit, amounts=amounts_of(args),
        modes=Request.modes if args.mode == "both" else (args.mode,), limit=limit_of(args),
        currency=args.currency, estimate=args.estimate, host=host_of(args), games=args.games,
        strategy=args.strategy, wheel=args.wheel, rule=args.rule, when_short=args.when_short)


def games_option(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("--games", type=count("games", 1, MOST_GAMES, "number of games"), metavar="N",
                        help="also the night of N games in a row, each from the same balance: the chance of "
                             "ending it ahead, its expected result and percentiles, and a chart")


def checked(session: Session, request: Request, own: check.Own | None = None) -> check.Game:
    a = request.amounts
    if request.strategy is None:
        for field, given in (("wheel", request.wheel), ("when_short", request.when_short)):
            if given is not None:
                raise check.Refused(field, f"--{field.replace('_', '-')} applies to a strategy file "
                                           f"(--strategy FILE); Drifting Lanterns plays a single-zero wheel "
                                           f"and stops when its next stake cannot be placed")
        check.own_strategy(None, rule=request.rule)
    # Without a strategy file an untyped base unit is the default one (None would ask check.game
    # for the optimal search's candidates instead).
    unit = request.base_unit if own is not None else check.base_unit_of(request.base_unit, None)[0]
    game = check.game(session.host.catalog, balance=a.balance, goal=a.goal, max_loss=a.max_loss,
                      base_unit=unit, casino=request.limit.casino,
                      table_name=request.limit.table, currency_name=request.currency,
                      sampled=request.estimate, exact_modes=request.modes if own is None else (), own=own)
    if request.estimate:  # the game the estimate measures is solved too
        check.small_enough(measured(game.setting))
    return game


def measured(setting: Setting) -> Setting:
    """The game the plug-in's estimate plays: Normal mode, no table limit."""
    return replace(setting, mode=NORMAL, table_max=None)


def solve_shown(setting: Setting, console: Console) -> Any:
    bar = Bar(console.out, f"solving the {setting.mode} game", delay=bar_delay())
    try:
        return solve(setting, bar)
    finally:
        bar.close()


def odds(session: Session, game: check.Game, modes: Sequence[str], estimate: bool) -> list[tuple[Setting, Any]]:
    """Prints the exact figures of the game in each of `modes`, side by side; with `estimate`,
    the plug-in's estimate beside the exact chance of the game it measures. Returns each
    mode's setting with its figures."""
    console, currency = session.console, game.currency
    setting = game.setting
    settings = [setting.with_mode(m) for m in modes]
    results = [solve_shown(s, console) for s in settings]
    heading = (f"{amounts_text(currency, base_unit=game.base_unit, balance=game.balance, goal=game.goal, max_loss=game.max_loss)}, "
               f"{limit_text(game.table_max, currency)}")
    console.lines(report(settings, results, session.host.catalog.timing, currency=currency, heading=heading,
                       width=console.width))
    if estimate:
        target = measured(setting)
        exact = next((r for s, r in zip(settings, results) if s == target), None)
        if exact is None:
            exact = solve_shown(target, console)
        percentage = plugins_estimate(session, game, "simulating")
        console.line(f"  {ESTIMATE_LABEL[0].upper()}{ESTIMATE_LABEL[1:]}: {estimate_text(percentage)}; "
                     f"the exact chance of that game: {figures.chance(exact.chance)}")
    return list(zip(settings, results))


def lengths(session: Session, games: Sequence[tuple[str, Setting]]) -> list[str]:
    """How long each (label, game) lasts at the table's pace, worked out under its own bar:
    the lines to print once the figures are."""
    console = session.console
    pace = session.host.catalog.timing.seconds_per_spin
    lines = [f"How long a game lasts, at {figures.duration(pace)} a spin:"]
    for label, setting in games:
        bar = Bar(console.out, f"the length of the {label} game", delay=bar_delay())
        try:
            text = length_text(strategy_length(setting, bar), pace)
        except BadSetting as e:
            text = f"not worked out ({e})"
        finally:
            bar.close()
        lines.append(f"  {label}: {text}")
    return lines


def night(session: Session, game: check.Game, solved: Sequence[tuple[Setting, Any]], games: int) -> None:
    """The night of `games` games in each mode, in words and in a chart."""
    currency = game.currency
    terms = (f"{amounts_text(currency, base_unit=game.base_unit, balance=game.balance, goal=game.goal, max_loss=game.max_loss)}, "
             f"{limit_text(game.table_max, currency)}")
    show_night(session, [(setting.mode, night_of(result, game.balance, games)) for setting, result in solved],
               balance=game.balance, currency=currency, terms=terms)


def show_night(session: Session, nights: Sequence[tuple[str, Any]], *, balance: Money, currency: str | None,
               terms: str, by_chance: bool = False) -> None:
    """Prints each (label, night) in words, best chance of ending ahead first when
    `by_chance`, and draws them in a chart in the data folder."""
    console = session.console
    games = figures.count(nights[0][1].games, "game")
    order = sorted(nights, key=lambda pair: -pair[1].chance_ahead) if by_chance else nights
    console.line(f"A night of {games} in a row, each from {figures.money(balance, currency)}"
                 f"{', by the chance of ending it ahead' if by_chance else ''}:")
    for label, each in order:
        for line in night_lines(label, each, currency):
            console.line(line)
    stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S-%f")
    path = night_chart(session.host.charts_dir / f"night-{stamp}.png", nights, title=f"A night of {games}: {terms}",
                       currency=currency)
    console.labelled("Chart", str(path))


def own_odds(session: Session, game: check.Game) -> None:
    """Prints the exact figures of a strategy file's step table in the game (its setting's
    strategy)."""
    console, currency, setting = session.console, game.currency, game.setting
    name = setting.strategy.name
    bar = Bar(console.out, f"solving {name}", delay=bar_delay())
    try:
        result = solve_strategy(setting, bar)
    finally:
        bar.close()
    heading = (f"{amounts_text(currency, base_unit=game.base_unit, balance=game.balance, goal=game.goal, max_loss=game.max_loss, base_unit_from=game.base_unit_from)}, "
               f"{limit_text(game.table_max, currency, each_bet=True)}, {setting.wheel}-zero wheel, rule {setting.rule}, "
               f"when short: {setting.when_short}")
    console.lines(report([setting], [result], session.host.catalog.timing, currency=currency, heading=heading,
                         heads=[name], wheel=setting.wheel, width=console.width))
    console.lines(lengths(session, [(name, setting)]))


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console, writes=request.games is not None) as session:
        own = check.own_strategy(request.strategy, wheel=request.wheel, rule=request.rule,
                                 when_short=request.when_short)
        game = checked(session, request, own)
        if own is not None:
            own_odds(session, game)
            return Status.DONE
        length_lines = lengths(session, [(m, game.setting.with_mode(m)) for m in request.modes])
        solved = odds(session, game, request.modes, request.estimate)
        for line in length_lines:
            console.line(line)
        if request.games is not None:
            night(session, game, solved, request.games)
    return Status.DONE
