"""The one check of what a user asks the simulated host to do, before any work.

Pure functions: they take amounts as the user typed them (text) or as numbers, the names of
the casino, table and currency and the host's catalog, and return the checked setting, or
raise `Refused` naming the field it concerns and saying, in a player's words, what to
change. The command line calls them before a command starts; anything else that takes a
player's input (a web page's form) can call them the same way.

What is refused: amounts that are not numbers, not above 0, not whole cents or above the
ceiling (thousands separated by commas, as the host prints them, are taken: 1,000.50); amounts no game can be played with together; a casino, table or currency the host
does not know; a base unit the table's chips cannot make (whenever a table is named or a
game is played); a game the plug-in's simulated games would take too long to sample; and
a game whose exact odds need more memory than the engine may take.
"""
from __future__ import annotations

import json
import re
from dataclasses import dataclass, replace
from decimal import Decimal, InvalidOperation
from pathlib import Path
from typing import Any, Sequence

from .analysis import (DEFAULT_GOALS, DEFAULT_LOSSES, MAX_POINTS, BadSetting, Setting, axis, check_size,
                    LANTERNS, comparison, default_bounds, fitting, largest_cell, layout_bet_names, load_strategy,
                    strategy_names)
from .table import MODES, NORMAL, OPTIONS, STRATEGY, Catalog, Money, best_combination, exact, not_whole_cents, show

# The largest amount the host takes: a billion in any currency.
MAX_AMOUNT = 1_000_000_000
# The longest game the plug-in's simulated games may sample, as its goal in base units:
# 10000 games of a goal of 100,000 base units take about 10 s, and the time grows with it.
MAX_GOAL_UNITS = 100_000
# What the plug-in's form names its choices by.
FORM_STRATEGY, FORM_OPTION, FORM_MODE = "option_menu_strategy", "Drifting_Lanterns_option", "option_menu_mode"

WORDS = {"base_unit": "base unit", "balance": "balance", "goal": "goal", "max_loss": "loss limit",
         "goal_min": "smallest goal", "goal_max": "largest goal", "loss_min": "smallest loss limit",
         "loss_max": "largest loss limit", "table_max": "table limit"}


class Refused(ValueError):
    """Input refused before any work: `field` is what it concerns (e.g. "goal"), `message`
    says why in a player's words."""

    def __init__(self, field: str, message: str) -> None:
        super().__init__(message)
        self.field = field
        self.message = message

    def __str__(self) -> str:
        return self.message


# -- one value --------------------------------------------------------------------------------


def amount(field: str, value: object) -> Money:
    """An amount of money as typed ('2.5', '10') or given (2.5, 10): a number above 0, in
    whole cents, at most MAX_AMOUNT. Returns an int when whole, else a float."""
    name = WORDS.get(field, field.replace("_", " "))
    if isinstance(value, str):
        text = value.strip()
        if "," in text:
            text = without_separators(field, name, text)
        try:
            number = Decimal(text)
        except InvalidOperation:
            raise Refused(field, f"the {name} must be a number, not {value!r}") from None
    elif isinstance(value, (int, float)) and not isinstance(value, bool):
        text = repr(value)
        try:
            number = exact(value)
        except ValueError:
            raise Refused(field, f"the {name} must be a number, not {value!r}") from None
    else:
        raise Refused(field, f"the {name} must be a number, not {value!r}")
    if not number.is_finite():
        raise Refused(field, f"the {name} must be a number, not {value!r}")
    if number <= 0:
        raise Refused(field, f"the {name} must be more than 0, not {text}")
    problem = not_whole_cents(name, number)
    if problem is not None:
        raise Refused(field, problem)
    if number > MAX_AMOUNT:
        raise Refused(field, f"the {name} {text} is above the largest amount the host takes, "
                             f"{MAX_AMOUNT:,}")
    return int(number) if number == number.to_integral_value() else float(number)


# Thousands separated by commas, as the host prints amounts: 1,000 or 12,345.50.
GROUPED = re.compile(r"[+-]?\d{1,3}(,\d{3})+(\.\d*)?")


def without_separators(field: str, name: str, text: str) -> str:
    """An amount typed with thousands separators, as the host prints it, without them; commas
    anywhere else are refused (a decimal comma would be read a thousand times too large)."""
    if GROUPED.fullmatch(text) is None:
        raise Refused(field, f"the {name} must be a number, not {text!r}: write thousands as 1,000 "
                             f"or 1000, and decimals with a point (2.50)")
    return text.replace(",", "")


def count(field: str, value: object, low: int, high: int, what: str) -> int:
    """A whole number from `low` to `high`, as typed or given."""
    try:
        number = int(value.strip()) if isinstance(value, str) else value
    except ValueError:
        number = None
    if isinstance(number, bool) or not isinstance(number, int) or not low <= number <= high:
        raise Refused(field, f"the {what} must be a whole number from {low:,} to {high:,}, not {value!r}")
    return number


def seed(value: object) -> int:
    """A seed of the wheel: a whole number of 0 or more (the wheel would repeat -5 as 5)."""
    return count("seed", value, 0, 2 ** 63 - 1, "seed")


# -- where the game is played -----------------------------------------------------------------


def currency(catalog: Catalog, name: object) -> str:
    try:
        catalog.chips_for(name)
    except ValueError:
        raise Refused("currency", f"the host has no chips in the currency {name!r}; it has chips in "
                                  f"{', '.join(sorted(catalog.chips))}") from None
    return str(name)


def table(catalog: Catalog, casino: object, table_name: object) -> tuple[str, str]:
    """A casino and table the catalog names; both or neither must be given."""
    if casino is None or table_name is None:
        missing = "casino" if casino is None else "table"
        raise Refused(missing, "name both the casino and the table (--casino and --table), or neither")
    if not catalog.knows(casino, table_name):
        known = "; ".join(f"{c}, table {t}" for c, t in catalog.tables()) or "none"
        field = "table" if any(c == casino for c, _ in catalog.tables()) else "casino"
        raise Refused(field, f"the host knows no table {table_name!r} at the casino {casino!r}; it "
                             f"knows: {known}")
    return str(casino), str(table_name)


def makeable(catalog: Catalog, base_unit: Money, currency_name: str) -> None:
    try:
        best_combination(base_unit, catalog.chips_for(currency_name))
    except ValueError as e:
        raise Refused("base_unit", f"the base unit {show(base_unit)} {currency_name}: {e}") from None


# -- a game -----------------------------------------------------------------------------------


@dataclass(frozen=True)
class Game:
    """A checked game: `setting`, the game as the engine takes it as is (base unit 0 while the
    optimal search picks one among `candidates`, the table's base units that fit), and
    where it is played when that was named; `base_unit_from` says which base unit it is when
    a strategy file is given."""
    setting: Setting
    currency: str
    casino: str | None = None
    table: str | None = None
    candidates: tuple[Money, ...] = ()
    base_unit_from: str = ""

    @property
    def base_unit(self) -> Money | None:
        """None while the optimal search picks it."""
        return self.setting.base_unit or None

    @property
    def balance(self) -> Money:
        return self.setting.balance

    @property
    def goal(self) -> Money:
        return self.setting.goal

    @property
    def max_loss(self) -> Money:
        return self.setting.max_loss

    @property
    def table_max(self) -> Money | None:
        """The named table's; None: no table limit."""
        return self.setting.table_max


def playable(balance: Money, goal: Money, max_loss: Money, base_unit: Money | None) -> None:
    """Amounts the plug-in would take from a host, but with which no game can be played."""
    if max_loss > balance:
        raise Refused("max_loss", f"the loss limit {show(max_loss)} is more than the balance "
                                  f"{show(balance)}: the table cannot take a loss the balance does not hold")
    if base_unit is not None:
        for field, value in (("balance", balance), ("max_loss", max_loss), ("goal", goal)):
            if base_unit > value:
                raise Refused("base_unit", f"the base unit {show(base_unit)} is more than the "
                                           f"{WORDS[field]} {show(value)}")


def short_enough(base_unit: Money, goal: Money) -> None:
    """The plug-in's simulated games end, but a goal of too many base units takes them hours."""
    if exact(goal) / exact(base_unit) > MAX_GOAL_UNITS:
        raise Refused("goal", f"a goal of {show(goal)} is {float(exact(goal) / exact(base_unit)):,.0f} "
                              f"base units of {show(base_unit)}: the plug-in's games would take too "
                              f"long; keep the goal within {MAX_GOAL_UNITS:,} base units")


class TooLarge(Refused):
    """A game whose exact odds need more than the engine may take; flagged at the base unit,
    the amount that makes every game smaller, unless the caller knows better."""


def small_enough(setting: Setting) -> None:
    """The exact odds of the game are within the host's ceiling (its size, before any solve)."""
    try:
        check_size(setting)
    except BadSetting as e:
        own = setting.strategy if isinstance(setting.strategy, str) else setting.strategy.name
        which = f"{setting.mode} mode" if own == LANTERNS else own
        raise TooLarge("base_unit", f"the exact odds of this game ({which}) {e}") from None


def game(catalog: Catalog, *, balance: object, goal: object, max_loss: object,
         base_unit: object = None, casino: object = None, table_name: object = None,
         currency_name: object = "USD", at_table: bool = False, sampled: bool = False,
         exact_modes: Sequence[str] = (), own: Own | None = None) -> Game:
    """The checked game.

    `at_table`: the game is played at the named table (or its casino and table were named),
    so they must be known and the base unit made from the table's chips; `sampled`: the
    plug-in's simulated games run (their length is bounded); `exact_modes`: the modes whose
    exact odds are asked (their size is checked; the first is the setting's); `own`: a
    strategy file played instead, its size checked, its base unit the one when none is
    typed. Without a base unit (the optimal search), the table's candidates are checked in
    its place.
    """
    typed, unit_from = base_unit_of(base_unit, own) if own is not None else (base_unit, "")
    checked = {field: amount(field, value) for field, value in
               (("balance", balance), ("goal", goal), ("max_loss", max_loss))}
    unit = None if typed is None else amount("base_unit", typed)
    playable(checked["balance"], checked["goal"], checked["max_loss"], unit)
    money = currency(catalog, currency_name)
    named = casino is not None or table_name is not None
    place = table(catalog, casino, table_name) if (at_table or named) else (None, None)
    limit = catalog.table_max(*place) if place[0] is not None else None
    if unit is not None and place[0] is not None:
        makeable(catalog, unit, money)
    candidates: tuple[Money, ...] = ()
    if unit is None and place[0] is not None:
        offered = catalog.base_units_for(place[0], place[1], money)
        candidates = tuple(fitting(offered, checked["balance"], checked["goal"], checked["max_loss"]))
        if not candidates:
            raise Refused("goal", f"none of the table's base units ({', '.join(show(c) for c in offered)}) "
                                  f"is at most the goal, the balance and the loss limit")
    smallest = unit if unit is not None else (min(candidates) if candidates else None)
    if sampled and smallest is not None:
        short_enough(smallest, checked["goal"])
    setting = Setting(unit or 0, checked["balance"], checked["goal"], checked["max_loss"],
                      exact_modes[0] if exact_modes else NORMAL, limit)
    if own is not None:
        setting = replace(setting, strategy=own.table, wheel=own.wheel, when_short=own.when_short, rule=own.rule)
        small_enough(setting)
    elif smallest is not None:
        for mode in exact_modes:
            small_enough(replace(setting, base_unit=smallest, mode=mode))
    return Game(setting, money, place[0], place[1], candidates, unit_from)


# -- the betting systems compared -----------------------------------------------------------------


@dataclass(frozen=True)
class Compared:
    """A checked comparison: the terms every system plays under, the systems, where the stake
    limit comes from, and the risk of `--risk` (0 to 1; None: not asked)."""
    terms: Setting
    systems: tuple[comparison.Choice, ...]
    currency: str
    casino: str | None = None
    table: str | None = None
    risk: float | None = None
    base_unit_from: str = ""  # which base unit, in words, when a strategy file is given


def one_of(field: str, value: object, allowed: Sequence[str], what: str) -> str:
    if value not in allowed:
        raise Refused(field, f"the {what} must be one of {', '.join(allowed)}, not {value!r}")
    return str(value)


def systems(value: object) -> tuple[comparison.Choice, ...]:
    """A comma-separated list of systems (drifting-lanterns: both its modes); None or empty: all."""
    if value is not None and not isinstance(value, str):
        raise Refused("systems", f"the systems must be a comma-separated list, not {value!r}")
    try:
        return tuple(comparison.choices(value.strip() or None if value is not None else None))
    except ValueError as e:
        raise Refused("systems", str(e)) from None


def risk(value: object) -> float:
    """A risk in percent, above 0 and below 100, as typed ('20', '12.5') or given."""
    try:
        number = Decimal(value.strip()) if isinstance(value, str) else exact(value)
    except (InvalidOperation, ValueError, TypeError):
        number = None
    if isinstance(value, bool) or number is None or not number.is_finite() or not 0 < number < 100:
        raise Refused("risk", f"the risk must be a percentage above 0 and below 100, not {value!r}")
    return float(number) / 100


# -- a player's own step table ----------------------------------------------------------------


@dataclass(frozen=True)
class Own:
    """A checked strategy file: its step table on the wheel asked, under the rule asked."""
    table: Any
    wheel: str
    rule: str
    when_short: str


def own_strategy(path: object, *, wheel: object = None, rule: object = None,
                 when_short: object = None) -> Own | None:
    """A strategy file read and checked whole, its pockets on `wheel` (None: the file's
    own), with the house rule on even money and what a short stake does (None: the file's
    own). Without a file (None), a wheel, rule or when_short of its own is refused here,
    where nothing plays it."""
    words = strategy_names()
    if path is None:
        if rule not in (None, "none"):
            raise Refused("rule", "a house rule on even money applies to the bets of a strategy file "
                                  "(--strategy FILE); the named systems play without it")
        return None
    if not isinstance(path, (str, Path)):
        raise Refused("strategy", f"the strategy must be the path of a strategy file, not {path!r}")
    if wheel is not None:
        one_of("wheel", wheel, words["wheels"], "wheel")
    if rule is not None:
        one_of("rule", rule, words["rules"], "house rule")
    if when_short is not None:
        one_of("when_short", when_short, words["when_short"], "when_short")
    try:
        table = load_strategy(path, None if wheel is None else str(wheel))
    except ValueError as e:
        raise Refused("strategy", str(e)) from None
    return Own(table, table.wheel, str(rule or table.rule), str(when_short or table.when_short))


# The base unit when none is typed and no strategy file names one.
DEFAULT_BASE_UNIT = 1


def base_unit_of(given: object, own: Own | None) -> tuple[object, str]:
    """The base unit a game plays at: the one typed (None: not typed), else a strategy
    file's own, else DEFAULT_BASE_UNIT; with which of them in words for the terms line
    ("" without a strategy file)."""
    own_unit = None if own is None else own.table.base_unit
    if given is not None:
        return given, "" if own is None else "as typed" if own_unit is None else "as typed, not the strategy file's"
    if own_unit is not None:
        return own_unit, "the strategy file's"
    return DEFAULT_BASE_UNIT, "" if own is None else "the default; the strategy file names none"


def compared(catalog: Catalog, *, base_unit: object, balance: object, goal: object, max_loss: object,
             bet: object = comparison.DEFAULT_BET, wheel: object = comparison.DEFAULT_WHEEL,
             when_short: object = comparison.DEFAULT_WHEN_SHORT,
             systems_named: object = None, casino: object = None, table_name: object = None,
             table_max: object = None, currency_name: object = "USD", risk_asked: object = None,
             strategy: object = None, rule: object = None) -> Compared:
    """The checked terms of a comparison of the betting systems, with a strategy file's row
    when one is given (on the same wheel and terms, under `rule`, else the file's own). The
    stake limit is a named table's or `table_max`, not both."""
    words = strategy_names()
    chosen_wheel = one_of("wheel", wheel, words["wheels"], "wheel")
    short = one_of("when_short", when_short, words["when_short"], "when_short")
    own = own_strategy(strategy, wheel=chosen_wheel, rule=rule, when_short=short)
    typed, unit_from = base_unit_of(base_unit, own)
    unit = amount("base_unit", typed)
    checked = {field: amount(field, value) for field, value in
               (("balance", balance), ("goal", goal), ("max_loss", max_loss))}
    playable(checked["balance"], checked["goal"], checked["max_loss"], unit)
    chosen_bet = one_of("bet", bet, words["bets"], "bet")
    chosen = systems(systems_named)
    if own is not None:
        chosen += (comparison.Choice(own.table.name, table=own.table),)
    money = currency(catalog, currency_name)
    named = casino is not None or table_name is not None
    if named and table_max is not None:
        raise Refused("table_max", "give the stake limit as a table (--casino and --table) or as an "
                                   "amount (--table-max), not both")
    place = table(catalog, casino, table_name) if named else (None, None)
    if place[0] is not None:
        makeable(catalog, unit, money)
        limit: Money | None = catalog.table_max(*place)
    else:
        limit = None if table_max is None else amount("table_max", table_max)
    terms = Setting(unit, checked["balance"], checked["goal"], checked["max_loss"], table_max=limit, bet=chosen_bet,
                    wheel=chosen_wheel, when_short=short, rule="none" if own is None else own.rule)
    return Compared(terms, chosen, money, place[0], place[1],
                    None if risk_asked is None else risk(risk_asked), unit_from)


# -- the ceiling ----------------------------------------------------------------------------------


@dataclass(frozen=True)
class Ceiling:
    """A checked question of the best any way of betting can do: the terms (their bet and
    when_short play no part), the bets it may place (None: every single bet of the layout)."""
    terms: Setting
    bets: tuple[str, ...] | None
    currency: str


def layout_bets(value: object) -> tuple[str, ...] | None:
    """A comma-separated list of the layout's bets; None or empty: all of them."""
    if value is None:
        return None
    allowed = layout_bet_names()
    if not isinstance(value, str):
        raise Refused("bets", f"the bets must be a comma-separated list, not {value!r}")
    named = [part.strip() for part in value.split(",") if part.strip()]
    for name in named:
        if name not in allowed:
            raise Refused("bets", f"the bets must be among {', '.join(allowed)}, not {name!r}")
    return tuple(dict.fromkeys(named)) or None


def ceiling(catalog: Catalog, *, base_unit: object, balance: object, goal: object, max_loss: object,
            wheel: object = "single", bets: object = None, casino: object = None, table_name: object = None,
            table_max: object = None, currency_name: object = "USD") -> Ceiling:
    """The checked terms of the ceiling: as for a comparison, with the bets allowed."""
    asked = compared(catalog, base_unit=base_unit, balance=balance, goal=goal, max_loss=max_loss, wheel=wheel,
                     casino=casino, table_name=table_name, table_max=table_max, currency_name=currency_name)
    return Ceiling(asked.terms, layout_bets(bets), asked.currency)


# -- a grid of games ----------------------------------------------------------------------------


@dataclass(frozen=True)
class GameGrid:
    """A checked grid: the game as the engine takes it (its goal and loss limit 0: the axes
    give them), the axes, the currency and where it is played when named."""
    setting: Setting
    goals: list[Money]
    losses: list[Money]
    currency: str
    casino: str | None = None
    table: str | None = None


def grid_axis(balance: Money, base_unit: Money, low: object, high: object, points: object,
              share: tuple[Decimal, Decimal], name: str, *, within_balance: bool) -> list[Money]:
    """One axis: the user's bounds, or bounds sized to the balance (never below the base unit,
    which every game needs to place its first stake)."""
    prefix = "goal" if name == "goals" else "loss"
    n = count(f"{prefix}_points", points, 1, MAX_POINTS, f"number of {name}")
    default_low, default_high = default_bounds(balance, share)
    lo = amount(f"{prefix}_min", low) if low is not None else max(default_low, base_unit)
    if within_balance:
        default_high = min(default_high, balance)
    hi = amount(f"{prefix}_max", high) if high is not None else max(default_high, lo)
    singular = "goal" if prefix == "goal" else "loss limit"
    if lo < base_unit:
        raise Refused(f"{prefix}_min", f"the smallest {singular} {show(lo)} is below the base unit "
                                       f"{show(base_unit)}: no game could place its first stake")
    if within_balance and hi > balance:
        raise Refused(f"{prefix}_max", f"the largest {singular} {show(hi)} is above the balance {show(balance)}")
    if lo > hi:
        raise Refused(f"{prefix}_min", f"the smallest {singular} {show(lo)} is above the largest {show(hi)}")
    return axis(lo, hi, n, name)


def grid(catalog: Catalog, *, base_unit: object, balance: object, mode: str,
         goal_min: object = None, goal_max: object = None, goal_points: object = 10,
         loss_min: object = None, loss_max: object = None, loss_points: object = 10,
         casino: object = None, table_name: object = None, currency_name: object = "USD") -> GameGrid:
    """The checked grid of `explore`: its axes, and the size of its largest game's chain."""
    unit = amount("base_unit", base_unit)
    start = amount("balance", balance)
    if unit > start:
        raise Refused("base_unit", f"the base unit {show(unit)} is more than the balance {show(start)}")
    if mode not in MODES:
        raise Refused("mode", f"the mode must be one of {', '.join(MODES)}, not {mode!r}")
    money = currency(catalog, currency_name)
    named = casino is not None or table_name is not None
    place = table(catalog, casino, table_name) if named else (None, None)
    limit = catalog.table_max(*place) if place[0] is not None else None
    if place[0] is not None:
        makeable(catalog, unit, money)
    goals = grid_axis(start, unit, goal_min, goal_max, goal_points, DEFAULT_GOALS, "goals", within_balance=False)
    losses = grid_axis(start, unit, loss_min, loss_max, loss_points, DEFAULT_LOSSES, "loss limits",
                       within_balance=True)
    setting = Setting(unit, start, 0, 0, mode, limit)
    small_enough(largest_cell(setting, goals, losses))
    return GameGrid(setting, goals, losses, money, place[0], place[1])


# -- files --------------------------------------------------------------------------------------


def data_folder(path: Path) -> Path:
    """The folder the host writes its records, reports and charts into, made now if need be,
    so that a folder that cannot be made is refused before the work rather than after it."""
    if path.exists() and not path.is_dir():
        raise Refused("data", f"the data folder {path} is a file")
    try:
        path.mkdir(parents=True, exist_ok=True)
    except OSError as e:
        raise Refused("data", f"the data folder {path} cannot be made ({e.strerror})") from None
    return path


def saved_form(path: Path) -> tuple[str, str] | None:
    """The option and mode of a saved strategy form; None when no form is saved yet (the game
    waits for one)."""
    try:
        text = path.read_text(encoding="utf-8") if path.exists() else ""
    except OSError as e:
        raise Refused("form", f"the saved form {path} cannot be read ({e.strerror})") from None
    if not text.strip():
        return None
    try:
        data: Any = json.loads(text)
    except ValueError as e:
        raise Refused("form", f"the saved form {path} cannot be read as JSON ({e}); submit the form "
                              f"again or empty the file") from None
    return form_choice(data, path)


def form_choice(data: object, path: Path) -> tuple[str, str]:
    """The option and mode a saved form holds, when it is a form of this strategy."""
    if not isinstance(data, dict):
        raise Refused("form", f"the saved form {path} holds no form (a JSON object); submit the form again")
    strategy = data.get(FORM_STRATEGY, STRATEGY)
    option, mode = data.get(FORM_OPTION), data.get(FORM_MODE)
    if strategy != STRATEGY or option not in OPTIONS or mode not in MODES:
        holds = ", ".join(f"{k} {v!r}" for k, v in data.items()) or "nothing"
        raise Refused("form", f"the saved form {path} is not a {STRATEGY} form (it holds {holds}); "
                              f"choose {STRATEGY}, an option and a mode in the front end and save again")
    return option, mode


__all__ = ["Compared", "Game", "GameGrid", "MAX_AMOUNT", "MAX_GOAL_UNITS", "Refused", "TooLarge", "amount", "compared", "count",
           "currency", "data_folder", "form_choice", "game", "grid", "makeable", "one_of", "playable", "risk", "saved_form", "seed",
           "short_enough", "small_enough", "systems", "table"]
