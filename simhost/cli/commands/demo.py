"""demo: the tour of the main job."""
from __future__ import annotations

import argparse
from dataclasses import dataclass, field

from ...table import figures
from ..arguments import Build, host_setting, speed
from ..printing import Console
from ..requests import Amounts, HostSetting, Place
from ..session import open_session
from ..status import Status
from . import odds, optimal, play

DESCRIPTION = ("The tour: an estimate, the optimal base unit and one accelerated game with that base "
               "unit, with the chart, the record and the report.")
DEMO_SPEED = 1000.0
money = figures.money


@dataclass(frozen=True)
class Request:
    speed: float = DEMO_SPEED
    host: HostSetting = HostSetting()
    # The tour's amounts: room for the progression to climb a few steps.
    amounts: Amounts = field(default_factory=lambda: Amounts(balance=300, goal=30, max_loss=200))


def arguments(parser: argparse.ArgumentParser) -> Build:
    parser.add_argument("--speed", type=speed, default=DEMO_SPEED, metavar="FACTOR",
                        help=f"clock speed of the game (default: {DEMO_SPEED:g})")
    host_of = host_setting(parser)
    return lambda args: Request(speed=args.speed, host=host_of(args))


def run(request: Request, console: Console) -> int:
    """The tour: the plug-in's estimate beside the exact odds, the plug-in's optimal base unit
    beside the exact ranking, and one game with the base unit that is exactly best for the
    mode it plays."""
    amounts, place, mode = request.amounts, Place(), play.Request.mode
    with open_session(request.host, console, speed=request.speed) as session:
        # Every part is checked before the first one runs.
        exact = odds.checked(session, odds.Request(base_unit=1, amounts=amounts, currency=place.currency,
                                                   estimate=True, host=request.host))
        search = optimal.checked(session, optimal.Request(place=place, amounts=amounts, mode=mode,
                                                          host=request.host))
        console.heading("1. The chance of reaching the goal with a base unit of 1: the exact odds and "
                        "the plug-in's estimate", first=True)
        odds.odds(session, exact, odds.Request.modes, estimate=True)
        console.heading("2. The optimal base unit among the table's candidates")
        _, _, best = optimal.optimal(session, search, mode)
        console.heading(f"3. One game with the base unit {money(best, place.currency)}, the exact best "
                        f"for {mode} play, accelerated")
        game = play.Request(place=place, amounts=amounts, base_unit=best, mode=mode, speed=request.speed,
                            host=request.host)
        agrees = play.play(session, game, play.checked(session, game))
    return Status.DONE if agrees else Status.FAILED
