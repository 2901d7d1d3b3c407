"""The odds page's fields as a checked game setting, or a refusal naming the field.

The one place where the page's requests are checked: every amount, the mode, the table
whose stake limit ends the game and the currency, in the command line's own words (its
argument types, its whole-cents rule and its check of amounts a game cannot be played with).
The field names are those the page sends and shows refusals beside.
"""
from __future__ import annotations

import argparse
from dataclasses import dataclass
from typing import Callable, Mapping

from ..catalog import Catalog
from ..cli.arguments import amount, base_unit, unplayable
from ..cli.requests import MODES, Amounts, Money, TableLimit
from ..cli.running import stake_limit
from ..exact_odds import Setting
from ..money import not_whole_cents

# field -> (the name the command line's messages use, how the typed text is read)
AMOUNTS: dict[str, tuple[str, Callable[[str], Money]]] = {
    "base_unit": ("base unit", base_unit),
    "balance": ("balance", amount),
    "goal": ("goal", amount),
    "max_loss": ("loss limit", amount),
}
# The engine names its arguments otherwise; a refusal of the engine's is shown beside these.
ENGINE_NAMES = {"base_unit": "base_unit", "initial_balance": "balance", "goal": "goal",
                "max_loss": "max_loss", "mode": "mode", "table_max": "table"}


class Refused(ValueError):
    """A request the page must change: `field` names the field, `message` says what is wrong."""

    def __init__(self, field: str, message: str) -> None:
        super().__init__(message)
        self.field, self.message = field, message


@dataclass(frozen=True)
class Asked:
    """A checked request: the game (for the grid, its goal and loss limit are 0) and the
    currency its amounts are in."""
    setting: Setting
    currency: str


def text(fields: Mapping[str, object], name: str) -> str:
    """The field as typed (a number sent by a script reads as its digits)."""
    value = fields.get(name, "")
    if isinstance(value, bool) or not isinstance(value, (str, int, float)):
        raise Refused(name, f"not a number: {value!r}" if name in AMOUNTS else f"not text: {value!r}")
    return str(value)


def money(fields: Mapping[str, object], name: str) -> Money:
    words, read = AMOUNTS[name]
    try:
        value = read(text(fields, name))
    except argparse.ArgumentTypeError as e:
        raise Refused(name, str(e)) from None
    problem = not_whole_cents(words, value)
    if problem is not None:
        raise Refused(name, problem)
    return value


def subject_field(message: str) -> str:
    """The field a message of the command line's amounts check is about: its subject."""
    for name, (words, _) in AMOUNTS.items():
        if message.startswith(f"the {words} "):
            return name
    return "base_unit"


def engine_field(message: str) -> str:
    """The field an engine's refusal is about: the argument it names first, else the base
    unit (a chain too large is made smaller with a larger base unit first)."""
    first = message.split(" ", 1)[0]
    return ENGINE_NAMES.get(first, "base_unit")


def common(fields: Mapping[str, object], catalog: Catalog) -> tuple[Money, Money, str, Money | None, str]:
    """What every question asks about: base unit, balance, mode, stake limit and currency."""
    unit, balance = money(fields, "base_unit"), money(fields, "balance")
    mode = text(fields, "mode") or MODES[0]
    if mode not in MODES:
        raise Refused("mode", f"invalid choice: {mode!r} (choose from {', '.join(map(repr, MODES))})")
    casino, table = (text(fields, name).strip() or None for name in ("casino", "table"))
    limit = stake_limit(catalog, TableLimit(casino=casino, table=table))
    currency = text(fields, "currency").strip() or "USD"
    try:
        catalog.chips_for(currency)
    except ValueError as e:
        raise Refused("currency", str(e)) from None
    return unit, balance, mode, limit, currency


def game(fields: Mapping[str, object], catalog: Catalog) -> Asked:
    unit, balance, mode, limit, currency = common(fields, catalog)
    goal, max_loss = money(fields, "goal"), money(fields, "max_loss")
    problem = unplayable(Amounts(balance, goal, max_loss), unit)
    if problem is not None:
        raise Refused(subject_field(problem), problem)
    return Asked(Setting(unit, balance, goal, max_loss, mode, limit), currency)


def grid(fields: Mapping[str, object], catalog: Catalog) -> Asked:
    """The grid's setting: its goals and loss limits are sized to the balance."""
    unit, balance, mode, limit, currency = common(fields, catalog)
    problem = unplayable(Amounts(balance, balance, balance), unit)
    if problem is not None:
        raise Refused(subject_field(problem), problem)
    return Asked(Setting(unit, balance, 0, 0, mode, limit), currency)
