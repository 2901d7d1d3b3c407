"""The parser: argument types, the option groups several commands share, and per command a
function that adds its options to its subparser and returns how to turn the parsed
arguments into its request. The argparse namespace goes no further than this module."""
from __future__ import annotations

import argparse
import math
from pathlib import Path
from typing import Callable, NoReturn

from ..host import check_address
from ..table import Money, parse_amount, show
from .requests import Amounts, HostSetting, Place, TableLimit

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


def table_limit(parser: argparse.ArgumentParser) -> Callable[[argparse.Namespace], TableLimit]:
    parser.add_argument("--casino", help="with --table: end the game at that table's stake limit "
                                         "(default: no table limit)")
    parser.add_argument("--table", help="with --casino: the table whose stake limit ends the game")
    return lambda args: TableLimit(casino=args.casino, table=args.table)
