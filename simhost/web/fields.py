"""The odds page's fields as a checked game setting, or a refusal naming the field.

The page's requests go through the same check as the command line's (simhost.check), so a
refusal reads the same in both. The field names are those the page sends and shows refusals
beside.
"""
from __future__ import annotations

import re
from dataclasses import dataclass, field
from typing import Any, Mapping

from .. import check
from ..check import Refused
from ..analysis import MOST_GAMES, Setting, step_table
from ..table import MODES, Catalog, Money, figures


@dataclass(frozen=True)
class Asked:
    """A checked request: the game (for the grid, its goal and loss limit are 0 and its
    axes are given), and the currency its amounts are in."""
    setting: Setting
    currency: str
    goals: list[Money] = field(default_factory=list)
    losses: list[Money] = field(default_factory=list)
    changed: str = "base_unit"  # the amount a game too large to solve is flagged at

    def too_large(self, message: str) -> Refused:
        """The refusal of a game too large to solve, at the amount the player changed last,
        naming every amount."""
        return too_large(self.changed, message, self.setting, self.currency)


def text(fields: Mapping[str, object], name: str) -> str:
    """The field as typed (a number sent by a script reads as its digits)."""
    value = fields.get(name, "")
    if isinstance(value, bool) or not isinstance(value, (str, int, float)):
        raise Refused(name, f"the {check.WORDS.get(name, name)} must be a number, not {value!r}"
                      if name in check.WORDS else f"the {name} must be text, not {value!r}")
    return str(value)


def named(fields: Mapping[str, object], name: str) -> str | None:
    return text(fields, name).strip() or None


def mode(fields: Mapping[str, object]) -> str:
    chosen = text(fields, "mode") or MODES[0]
    if chosen not in MODES:
        raise Refused("mode", f"the mode must be one of {', '.join(MODES)}, not {chosen!r}")
    return chosen


AMOUNTS = ("base_unit", "balance", "goal", "max_loss")


def changed(fields: Mapping[str, object]) -> str:
    """The amount the page says the player changed last; otherwise the base unit, which makes
    every game smaller."""
    last = fields.get("changed")
    return last if isinstance(last, str) and last in AMOUNTS else "base_unit"


def too_large(flagged: str, message: str, setting: Setting, currency: str) -> Refused:
    amounts = ", ".join(f"{check.WORDS[name]} {figures.money(getattr(setting, name), currency)}"
                        for name in AMOUNTS)
    return Refused(flagged, f"{message} ({amounts}); change the {check.WORDS[flagged]} or another amount")


def game(fields: Mapping[str, object], catalog: Catalog) -> Asked:
    chosen = mode(fields)
    # The size of its chain is checked below, where the refusal can name the amount changed.
    checked = check.game(catalog, balance=text(fields, "balance"), goal=text(fields, "goal"),
                         max_loss=text(fields, "max_loss"), base_unit=text(fields, "base_unit"),
                         casino=named(fields, "casino"), table_name=named(fields, "table"),
                         currency_name=named(fields, "currency") or "USD")
    asked = Asked(checked.setting.with_mode(chosen), checked.currency, changed=changed(fields))
    try:
        check.small_enough(asked.setting)
    except check.TooLarge as e:
        raise asked.too_large(e.message) from None
    return asked


def grid(fields: Mapping[str, object], catalog: Catalog) -> Asked:
    """The grid's setting: its goals and loss limits are sized to the balance."""
    checked = check.grid(catalog, base_unit=text(fields, "base_unit"), balance=text(fields, "balance"),
                         mode=mode(fields), casino=named(fields, "casino"), table_name=named(fields, "table"),
                         currency_name=named(fields, "currency") or "USD")
    return Asked(checked.setting, checked.currency, checked.goals, checked.losses)


def comparison(fields: Mapping[str, object], catalog: Catalog) -> check.Compared:
    """The terms the systems are compared under; the stake limit is the named table's."""
    return check.compared(catalog, base_unit=text(fields, "base_unit"), balance=text(fields, "balance"),
                          goal=text(fields, "goal"), max_loss=text(fields, "max_loss"),
                          bet=named(fields, "bet") or "even", wheel=named(fields, "wheel") or "single",
                          when_short=named(fields, "when_short") or "stop",
                          systems_named=named(fields, "systems"), casino=named(fields, "casino"),
                          table_name=named(fields, "table"), currency_name=named(fields, "currency") or "USD")


def night(fields: Mapping[str, object], catalog: Catalog) -> tuple[Asked, int]:
    """The game of the page's fields and the number of games of its night."""
    return game(fields, catalog), check.count("games", text(fields, "games").strip(), 1, MOST_GAMES,
                                              "number of games")


class StepRefused(Refused):
    """A mistake in the page's step table: `where` names the step and the field as the
    engine's check does ("step 2, bets[1].pockets"), `step` the step's number (None for a
    field of the whole table), so the page shows it beside that step."""

    def __init__(self, where: str, message: str) -> None:
        super().__init__("strategy", message)
        self.where = where
        found = re.match(r"step (\d+)", where)
        self.step = int(found.group(1)) if found else None


@dataclass(frozen=True)
class StepsAsked:
    """A checked question of a player's own step table: its game's amounts and place (the
    mode plays no part) and the table, checked whole."""
    asked: Asked
    table: Any


def steps(fields: Mapping[str, object], catalog: Catalog) -> StepsAsked:
    """The amounts are checked as the game's, then the table in its JSON form."""
    checked = check.game(catalog, balance=text(fields, "balance"), goal=text(fields, "goal"),
                         max_loss=text(fields, "max_loss"), base_unit=text(fields, "base_unit"),
                         casino=named(fields, "casino"), table_name=named(fields, "table"),
                         currency_name=named(fields, "currency") or "USD")
    assert checked.base_unit is not None  # given, so checked
    asked = Asked(checked.setting, checked.currency, changed=changed(fields))
    try:
        table = step_table(fields.get("strategy"))
    except ValueError as e:  # the engine's StrategyError, naming the step and the field
        where = str(getattr(e, "where", "the strategy"))
        raise StepRefused(where, str(e)) from None
    return StepsAsked(asked, table)


__all__ = ["Asked", "Refused", "StepRefused", "StepsAsked", "comparison", "game", "grid", "night", "steps"]
