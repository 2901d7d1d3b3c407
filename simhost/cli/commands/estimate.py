"""estimate: the plug-in's chance of reaching the goal, from its simulated games."""
from __future__ import annotations

import argparse
from dataclasses import dataclass
from typing import Any, Callable

from ...host import attach
from ...analysis import GAMES_PER_ESTIMATE
from ...table import Money
from ... import check
from ..arguments import Build, amounts, base_unit_option, currency_option, host_setting
from ..printing import ESTIMATE_MEASURES, Console, amounts_text
from ..requests import Amounts, HostSetting
from ..session import Session, observed, open_session
from ..status import Status

DESCRIPTION = ("Estimates the chance of reaching the goal before the loss limit stops play, from the "
               f"plug-in's {GAMES_PER_ESTIMATE} simulated games of {ESTIMATE_MEASURES}, with its 95% interval.")


@dataclass(frozen=True)
class Request:
    base_unit: Money = 1
    amounts: Amounts = Amounts()
    currency: str = "USD"
    host: HostSetting = HostSetting()


def arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, Request.base_unit)
    amounts_of = amounts(parser)
    currency_option(parser)
    host_of = host_setting(parser, writes=False)
    return lambda args: Request(base_unit=args.base_unit, amounts=amounts_of(args),
                                currency=args.currency, host=host_of(args))


def checked(session: Session, request: Request) -> check.Game:
    a = request.amounts
    return check.game(session.host.catalog, balance=a.balance, goal=a.goal, max_loss=a.max_loss,
                      base_unit=request.base_unit, currency_name=request.currency, sampled=True)


def plugins_estimate(session: Session, game: check.Game, label: str) -> float:
    """The plug-in's estimate of the game, with a bar of its simulated games on a terminal."""
    plugin, progress = session.plugin, session.console.progress()

    def watch_game(original: Callable[..., Any]) -> Callable[..., Any]:
        def one_game(*a: Any, **k: Any) -> Any:
            progress.tick()
            return original(*a, **k)
        return one_game

    progress.start(label)
    try:
        with attach(plugin, session.host), observed(plugin, "Drifting_Lanterns_Simulator", watch_game), \
                progress.above():
            percentage = plugin.Drifting_Lanterns_Percentage(
                game.base_unit, game.balance, game.goal, game.max_loss, "simhost", False)
    finally:
        progress.finish(game.base_unit)
    return float(percentage)


def estimate(session: Session, game: check.Game) -> float:
    session.console.line(f"Chance of reaching the goal: {amounts_text(game.currency, base_unit=game.base_unit, balance=game.balance, goal=game.goal, max_loss=game.max_loss)}")
    percentage = plugins_estimate(session, game, "simulating")
    session.console.estimate(percentage)
    return percentage


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console, writes=False) as session:
        estimate(session, checked(session, request))
    return Status.DONE
