"""estimate: the plug-in's chance of reaching the goal, from its simulated games."""
from __future__ import annotations

import argparse
from dataclasses import dataclass

from ...host import attach
from ..arguments import Build, amounts, base_unit_option, checked, host_setting
from ..printing import Console
from ..requests import Amounts, HostSetting
from ..session import Session, open_session

NAME = "estimate"
HELP = "chance of reaching the goal, from 10000 simulated games"
DESCRIPTION = ("Estimates the chance of reaching the goal before the loss limit stops play, from 10000 "
               "simulated games, with its 95% confidence interval.")


@dataclass(frozen=True)
class Request:
    base_unit: int | float = 1
    amounts: Amounts = Amounts()
    host: HostSetting = HostSetting()


def arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, Request.base_unit)
    amounts_of = amounts(parser)
    host_of = host_setting(parser)
    return lambda args: checked(parser, Request(
        base_unit=args.base_unit, amounts=amounts_of(args), host=host_of(args)), amounts_of(args),
        args.base_unit)


def estimate(session: Session, request: Request) -> float:
    plugin, amounts = session.plugin, request.amounts
    with attach(plugin, session.host):
        percentage = plugin.Drifting_Lanterns_Percentage(
            request.base_unit, amounts.balance, amounts.goal, amounts.max_loss, "simhost", False)
    session.console.estimate(request.base_unit, amounts, percentage)
    return float(percentage)


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console) as session:
        estimate(session, request)
    return 0
