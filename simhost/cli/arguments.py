"""The parser: argument types, the option groups several commands share, and per command a
function that adds its options to its subparser and returns how to turn the parsed
arguments into its request. The argparse namespace goes no further than this module."""
from __future__ import annotations

import argparse
import math
from pathlib import Path
from typing import Callable, NoReturn

from ..money import not_whole_cents, parse_amount, show
from ..outbox import check_address
from .requests import (DEFAULT_SPEED, DEFAULT_TO, DEMO_SPEED, MODES, OPTIONS, Amounts, DemoRequest,
                       EstimateRequest, ExploreRequest, FrontendRequest, GridAxis, HostSetting, Money,
                       OddsRequest, OptimalRequest, Place, PlayRequest, TableLimit)

Build = Callable[[argparse.Namespace], object]


class Parser(argparse.ArgumentParser):
    """Bad input ends the command with one line on standard error and exit status 2."""

    def error(self, message: str) -> NoReturn:
        self.exit(2, f"{self.prog}: error: {message}\n")

# The environment variable from which the plug-in takes the sender of its reports.
FROM_ADDR_VARIABLE = "DRIFTING_LANTERNS_FROM_ADDR"


# -- argument types ------------------------------------------------------------------------


def amount(text: str) -> Money:
    try:
        value = parse_amount(text)
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None
    if value < 0:
        raise argparse.ArgumentTypeError(f"must not be negative: {text!r}")
    return value


def base_unit(text: str) -> Money:
    value = amount(text)
    if value < 0.01:
        raise argparse.ArgumentTypeError(f"a base unit must be at least 0.01, not {text!r}")
    return value


def speed(text: str) -> float:
    if text.strip().lower() in ("max", "inf"):
        return math.inf
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number: {text!r}") from None
    if not (value >= 1):
        raise argparse.ArgumentTypeError(f"the speed is a factor of at least 1 (or 'max'), not {text!r}")
    return value


def seed(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a whole number: {text!r}") from None
    # The wheel takes a seed's absolute value: -5 would repeat 5.
    if value < 0:
        raise argparse.ArgumentTypeError(f"a seed is a whole number of 0 or more, not {text!r}")
    return value


def address(what: str) -> Callable[[str], str]:
    def checked(text: str) -> str:
        try:
            return check_address(text, what)
        except ValueError as e:
            raise argparse.ArgumentTypeError(str(e)) from None
    return checked


def port(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a port number: {text!r}") from None
    if not 0 <= value <= 65535:
        raise argparse.ArgumentTypeError(f"not a port number: {text!r}")
    return value


# -- amounts a game cannot be played with ------------------------------------------------------


def unplayable(amounts: Amounts, base_unit: Money | None = None) -> str | None:
    """Why the simulated host will not play these amounts, or None. The plug-in would take
    them from a host; this host refuses them from its own user before anything runs."""
    balance, goal, max_loss = amounts.balance, amounts.goal, amounts.max_loss
    if balance <= 0:
        return f"the balance must be more than 0, not {show(balance)}"
    if goal <= 0:
        return f"the goal must be more than 0, not {show(goal)}: the game would end before its first spin"
    if max_loss <= 0:
        return f"the loss limit must be more than 0, not {show(max_loss)}: no stake could be played"
    if base_unit is not None:
        for name, value in (("balance", balance), ("loss limit", max_loss), ("goal", goal)):
            if base_unit > value:
                return f"the base unit {show(base_unit)} is more than the {name} {show(value)}"
    if max_loss > balance:
        return (f"the loss limit {show(max_loss)} is more than the balance {show(balance)}: "
                f"the table cannot take a loss the balance does not hold")
    return None


def checked(parser: argparse.ArgumentParser, request: object, amounts: Amounts,
            base_unit: Money | None = None) -> object:
    problem = unplayable(amounts, base_unit)
    if problem is not None:
        parser.error(problem)
    return request


# -- option groups ---------------------------------------------------------------------------


def host_setting(parser: argparse.ArgumentParser) -> Callable[[argparse.Namespace], HostSetting]:
    default = HostSetting()
    parser.add_argument("--data", metavar="DIR", type=Path, default=default.data,
                        help=f"folder of the records, the outbox, the charts and the saved form "
                             f"(default: ./{default.data})")
    parser.add_argument("--config", metavar="FILE", type=Path,
                        help="JSON file replacing chips, limits, base units or table timing")
    parser.add_argument("--seed", type=seed, help="seed of the wheel, for a reproducible run")
    return lambda args: HostSetting(data=args.data, config=args.config, seed=args.seed)


def amounts(parser: argparse.ArgumentParser) -> Callable[[argparse.Namespace], Amounts]:
    default = Amounts()
    parser.add_argument("--balance", type=amount, default=default.balance, metavar="AMOUNT",
                        help=f"starting balance (default: {default.balance})")
    parser.add_argument("--goal", type=amount, default=default.goal, metavar="AMOUNT",
                        help=f"profit to reach (default: {default.goal})")
    parser.add_argument("--max-loss", type=amount, default=default.max_loss, metavar="AMOUNT",
                        help=f"loss limit below the starting balance (default: {default.max_loss})")
    return lambda args: Amounts(balance=args.balance, goal=args.goal, max_loss=args.max_loss)


def base_unit_option(parser: argparse.ArgumentParser, default: Money) -> None:
    parser.add_argument("--base-unit", type=base_unit, default=default, metavar="AMOUNT",
                        help=f"money value of one unit of stake (default: {default})")


def place(parser: argparse.ArgumentParser) -> Callable[[argparse.Namespace], Place]:
    default = Place()
    parser.add_argument("--casino", default=default.casino, help=f"casino name (default: {default.casino})")
    parser.add_argument("--table", default=default.table, help=f"table name (default: '{default.table}')")
    parser.add_argument("--currency", default=default.currency,
                        help=f"currency of the table (default: {default.currency})")
    return lambda args: Place(casino=args.casino, table=args.table, currency=args.currency)


# -- one function per command ------------------------------------------------------------------


def estimate_arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, EstimateRequest.base_unit)
    amounts_of = amounts(parser)
    host_of = host_setting(parser)
    return lambda args: checked(parser, EstimateRequest(
        base_unit=args.base_unit, amounts=amounts_of(args), host=host_of(args)), amounts_of(args),
        args.base_unit)


def optimal_arguments(parser: argparse.ArgumentParser) -> Build:
    place_of = place(parser)
    amounts_of = amounts(parser)
    parser.add_argument("--mode", choices=MODES, default=OptimalRequest.mode,
                        help=f"the betting mode to be played, for the exact ranking "
                             f"(default: {OptimalRequest.mode})")
    host_of = host_setting(parser)
    return lambda args: checked(parser, OptimalRequest(
        place=place_of(args), amounts=amounts_of(args), mode=args.mode, host=host_of(args)),
        amounts_of(args))


def play_arguments(parser: argparse.ArgumentParser) -> Build:
    place_of = place(parser)
    base_unit_option(parser, PlayRequest.base_unit)
    amounts_of = amounts(parser)
    parser.add_argument("--option", choices=OPTIONS, default=PlayRequest.option,
                        help=f"side rule from the third step on (default: '{PlayRequest.option}')")
    parser.add_argument("--mode", choices=MODES, default=PlayRequest.mode,
                        help=f"betting mode (default: {PlayRequest.mode})")
    clock = parser.add_mutually_exclusive_group()
    clock.add_argument("--speed", type=speed, default=DEFAULT_SPEED, metavar="FACTOR",
                       help=f"run the table's clock this many times faster than real time, "
                            f"or 'max' (default: {DEFAULT_SPEED:g})")
    clock.add_argument("--real-time", dest="speed", action="store_const", const=1.0,
                       help="run the table in real time")
    parser.add_argument("--no-live", dest="live", action="store_false",
                        help="no live status line and no chart")
    parser.add_argument("--to", type=address("recipient"), default=DEFAULT_TO, metavar="ADDRESS",
                        help=f"recipient of the game's report (default: {DEFAULT_TO})")
    parser.add_argument("--from", dest="from_addr", type=address("sender"), metavar="ADDRESS",
                        help=f"sender of the reports (default: ${FROM_ADDR_VARIABLE}, else the plug-in's own)")
    parser.add_argument("--form", action="store_true",
                        help="take the option and the mode from the form saved by the front end "
                             "(waits for one to be submitted) instead of --option and --mode")
    parser.add_argument("--plugin-output", action="store_true",
                        help="show the plug-in's own lines during the game, labelled [plug-in] "
                             "(they are kept in the game's log in any case)")
    host_of = host_setting(parser)

    def build(args: argparse.Namespace) -> object:
        request = PlayRequest(
            place=place_of(args), amounts=amounts_of(args), base_unit=args.base_unit,
            option=args.option, mode=args.mode, form=args.form, speed=args.speed, live=args.live,
            to=args.to, from_addr=args.from_addr, plugin_output=args.plugin_output,
            host=host_of(args))
        problem = not_whole_cents("base unit", args.base_unit) or not_whole_cents("balance", args.balance)
        if problem is not None:
            parser.error(problem)
        return checked(parser, request, request.amounts, request.base_unit)
    return build


def frontend_arguments(parser: argparse.ArgumentParser) -> Build:
    parser.add_argument("--dir", type=Path, metavar="DIR",
                        help="folder for the front end (default: DATA/frontend)")
    parser.add_argument("--port", type=port, default=FrontendRequest.port,
                        help=f"port on 127.0.0.1 (default: {FrontendRequest.port}; 0 picks a free one)")
    parser.add_argument("--no-serve", dest="serve", action="store_false",
                        help="install only, do not serve")
    host_of = host_setting(parser)
    return lambda args: FrontendRequest(folder=args.dir, port=args.port, serve=args.serve,
                                        host=host_of(args))


def demo_arguments(parser: argparse.ArgumentParser) -> Build:
    parser.add_argument("--speed", type=speed, default=DEMO_SPEED, metavar="FACTOR",
                        help=f"clock speed of the game (default: {DEMO_SPEED:g})")
    host_of = host_setting(parser)
    return lambda args: DemoRequest(speed=args.speed, host=host_of(args))


def table_limit(parser: argparse.ArgumentParser) -> Callable[[argparse.Namespace], TableLimit]:
    parser.add_argument("--casino", help="with --table: end the game at that table's stake limit "
                                         "(default: no table limit)")
    parser.add_argument("--table", help="with --casino: the table whose stake limit ends the game")
    return lambda args: TableLimit(casino=args.casino, table=args.table)


def odds_arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, OddsRequest.base_unit)
    amounts_of = amounts(parser)
    parser.add_argument("--mode", choices=(*MODES, "both"), default="both",
                        help="betting mode, or both side by side (default: both)")
    limit_of = table_limit(parser)
    parser.add_argument("--currency", default=OddsRequest.currency,
                        help=f"currency of the amounts (default: {OddsRequest.currency})")
    parser.add_argument("--estimate", action="store_true",
                        help="add the plug-in's own estimate from 10000 simulated games")
    host_of = host_setting(parser)
    return lambda args: checked(parser, OddsRequest(
        base_unit=args.base_unit, amounts=amounts_of(args),
        modes=OddsRequest.modes if args.mode == "both" else (args.mode,), limit=limit_of(args),
        currency=args.currency, estimate=args.estimate, host=host_of(args)), amounts_of(args),
        args.base_unit)


def explore_arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, ExploreRequest.base_unit)
    parser.add_argument("--balance", type=amount, default=ExploreRequest.balance, metavar="AMOUNT",
                        help=f"starting balance (default: {ExploreRequest.balance})")
    parser.add_argument("--mode", choices=MODES, default=ExploreRequest.mode,
                        help=f"betting mode (default: {ExploreRequest.mode})")
    for name, what, low, high in (("goal", "goals", "5%", "50%"), ("loss", "loss limits", "10%", "100%")):
        parser.add_argument(f"--{name}-min", type=amount, metavar="AMOUNT",
                            help=f"smallest of the {what} (default: {low} of the balance, at least "
                                 f"the base unit)")
        parser.add_argument(f"--{name}-max", type=amount, metavar="AMOUNT",
                            help=f"largest of the {what} (default: {high} of the balance)")
        parser.add_argument(f"--{name}-points", type=seed, default=GridAxis.points, metavar="N",
                            help=f"number of {what} (default: {GridAxis.points})")
    limit_of = table_limit(parser)
    host_of = host_setting(parser)

    def build(args: argparse.Namespace) -> ExploreRequest:
        if args.balance <= 0:
            parser.error(f"the balance must be more than 0, not {show(args.balance)}")
        if args.base_unit > args.balance:
            parser.error(f"the base unit {show(args.base_unit)} is more than the balance "
                         f"{show(args.balance)}")
        return ExploreRequest(
            base_unit=args.base_unit, balance=args.balance, mode=args.mode,
            goals=GridAxis(args.goal_min, args.goal_max, args.goal_points),
            losses=GridAxis(args.loss_min, args.loss_max, args.loss_points),
            limit=limit_of(args), host=host_of(args))
    return build
