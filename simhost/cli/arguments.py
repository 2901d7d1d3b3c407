"""The parser's shared parts: argument types (each a door to the one input check) and the
option groups several commands share. Each command adds its own options in its module."""
from __future__ import annotations

import argparse
import math
from pathlib import Path
from typing import Any, Callable, NoReturn, Sequence

from drifting_lanterns_odds import RULES

from ..host import check_address
from ..table import Money
from .. import check
from .requests import Amounts, HostSetting, Place, TableLimit
from .status import Status

Build = Callable[[argparse.Namespace], object]


class Parser(argparse.ArgumentParser):
    """Bad input ends the command with one line on standard error and exit status 2."""

    def error(self, message: str) -> NoReturn:
        self.exit(Status.BAD_INPUT, f"{self.prog}: error: {message}\n")


# -- argument types ------------------------------------------------------------------------


def checked_by(function: Callable[[str], Any]) -> Callable[[str], Any]:
    """An argument type that hands the text to the input check; its refusal becomes the
    parser's one line."""
    def convert(text: str) -> Any:
        try:
            return function(text)
        except check.Refused as e:
            raise argparse.ArgumentTypeError(e.message) from None
    return convert


def amount(field: str) -> Callable[[str], Money]:
    return checked_by(lambda text: check.amount(field, text))


def count(field: str, low: int, high: int, what: str) -> Callable[[str], int]:
    return checked_by(lambda text: check.count(field, text, low, high, what))


def word(words: Sequence[str]) -> Callable[[str], str]:
    """An argument type for one of `words`, taken in any case ('normal' for 'Normal'), as the
    systems, bets and wheels are; argparse's `choices` then names the words on a refusal."""
    def canonical(text: str) -> str:
        return next((w for w in words if w.lower() == text.strip().lower()), text)
    return canonical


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


def address(what: str) -> Callable[[str], str]:
    def checked(text: str) -> str:
        try:
            return check_address(text, what)
        except ValueError as e:
            raise argparse.ArgumentTypeError(str(e)) from None
    return checked


def port(text: str) -> int:
    return count("port", 0, 65535, "port number")(text)


# -- option groups ---------------------------------------------------------------------------


def host_setting(parser: argparse.ArgumentParser, *, writes: bool = True,
                 seeded: bool = True) -> Callable[[argparse.Namespace], HostSetting]:
    """--config, --data for the commands that write files, and --seed for those that spin
    the wheel."""
    default = HostSetting()
    if writes:
        parser.add_argument("--data", metavar="DIR", type=Path, default=default.data,
                            help=f"folder of the records, the outbox, the charts and the saved form "
                                 f"(default: ./{default.data})")
    parser.add_argument("--config", metavar="FILE", type=Path,
                        help="JSON file replacing chips, limits, base units or table timing")
    if seeded:
        parser.add_argument("--seed", type=checked_by(check.seed), help="seed of the wheel, for a reproducible run")
    return lambda args: HostSetting(data=getattr(args, "data", default.data), config=args.config,
                                    seed=getattr(args, "seed", None))


def amounts(parser: argparse.ArgumentParser, default: Amounts = Amounts()) -> Callable[[argparse.Namespace], Amounts]:
    parser.add_argument("--balance", type=amount("balance"), default=default.balance, metavar="AMOUNT",
                        help=f"starting balance (default: {default.balance})")
    parser.add_argument("--goal", type=amount("goal"), default=default.goal, metavar="AMOUNT",
                        help=f"profit to reach (default: {default.goal})")
    parser.add_argument("--max-loss", type=amount("max_loss"), default=default.max_loss, metavar="AMOUNT",
                        help=f"loss limit below the starting balance (default: {default.max_loss})")
    return lambda args: Amounts(balance=args.balance, goal=args.goal, max_loss=args.max_loss)


def base_unit_option(parser: argparse.ArgumentParser, default: Money, *, strategy_file: bool = False) -> None:
    """--base-unit; with `strategy_file`, None when not typed, so that a strategy file's own applies."""
    told = f"a strategy file's, else {default}" if strategy_file else str(default)
    parser.add_argument("--base-unit", type=amount("base_unit"), default=None if strategy_file else default,
                        metavar="AMOUNT", help=f"money value of one unit of stake (default: {told})")


def rule_option(parser: argparse.ArgumentParser, *, lead: str = "") -> None:
    """--rule: the house rule on a strategy file's even-money bets, among the engine's."""
    parser.add_argument("--rule", metavar="RULE",
                        help=f"{lead}the house rule on the strategy file's even-money bets: "
                             f"{', '.join(RULES)} (default: the file's)")


def currency_option(parser: argparse.ArgumentParser, default: str = Place.currency) -> None:
    parser.add_argument("--currency", default=default, help=f"currency of the amounts (default: {default})")


def place(parser: argparse.ArgumentParser) -> Callable[[argparse.Namespace], Place]:
    default = Place()
    parser.add_argument("--casino", default=default.casino, help=f"casino name (default: {default.casino})")
    parser.add_argument("--table", default=default.table, help=f"table name (default: '{default.table}')")
    currency_option(parser)
    return lambda args: Place(casino=args.casino, table=args.table, currency=args.currency)


def table_limit(parser: argparse.ArgumentParser) -> Callable[[argparse.Namespace], TableLimit]:
    parser.add_argument("--casino", help="with --table: end the game at that table's stake limit "
                                         "(default: no table limit)")
    parser.add_argument("--table", help="with --casino: the table whose stake limit ends the game")
    return lambda args: TableLimit(casino=args.casino, table=args.table)
