"""A player's own progression as a step table, read from a strategy file (TOML, or the
same structure as JSON) or built from a dict, and checked whole before anything is solved.

A file::

    name = "Capped martingale"
    base_unit = 1             # optional: the amount one unit of stake stands for
    when_short = "stop"       # optional: stop, cap or restart
    wheel = "single"          # optional: single, double or triple
    rule = "none"             # optional: none, la-partage, en-prison-lost/-held/-halved

    [[steps]]                 # step 1, where every game starts
    bets = [{ bet = "red", stake = 1 }]
    up = 1                    # the step after a spin that ends up on the step's stake
    down = 2                  # ... down on it
    # even = 1                # ... even (a push): by default the same step

Steps are numbered from 1 in the order they are written; every game starts at step 1. A
bet names its kind (BET_KINDS) and, unless the layout fixes them (red, black, odd, even,
low, high, top-line), its pockets: numbers 0 to 36 and "00", "000" as text; its stake is
in base units (1 by default). A spin's outcome is what all the step's bets return against
their total stake: up (more), even (as much: a push) or down (less). A step with no bets
sits a spin out and goes on to its `even` step. Under en prison an even-money stake held
on a zero is settled on the next spin (which places no new bets) before the spin's outcome
and the game's end are judged. Every mistake raises StrategyError naming the step and field.
"""
from __future__ import annotations

import json
import os
import tomllib
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Mapping

from . import _engine

# The engine's lists: the bets of the layout and the house rules on even-money bets.
BET_KINDS: tuple[str, ...] = _engine.bet_kinds
RULES: tuple[str, ...] = _engine.rules
_WHEELS: tuple[str, ...] = _engine.wheels
_WHEN_SHORT: tuple[str, ...] = _engine.when_short
_POCKET_NAMES = {"00": 37, "000": 38}
_OUTCOMES = ("up", "even", "down")


class StrategyError(ValueError):
    """A mistake in a step table: `where` names the step and field (or the file's field)."""

    def __init__(self, where: str, message: str) -> None:
        super().__init__(f"{where}: {message}")
        self.where = where


def pocket_name(pocket: int) -> str:
    return {v: k for k, v in _POCKET_NAMES.items()}.get(pocket, str(pocket))


@dataclass(frozen=True, slots=True)
class Bet:
    """One bet of a step: its kind, the pockets it covers (0-36, 37 for 00, 38 for 000)
    and its stake in base units."""

    kind: str
    pockets: tuple[int, ...]
    stake: int


@dataclass(frozen=True, slots=True)
class Step:
    """A step's bets (none: a spin sat out) and the steps (numbered from 1) after a spin
    that ends up, even or down on the step's total stake."""

    bets: tuple[Bet, ...]
    up: int
    even: int
    down: int

    @property
    def stake(self) -> int:
        return sum(b.stake for b in self.bets)


@dataclass(frozen=True, slots=True)
class StepTable:
    """A checked step table: made by load() or from_data(), never by hand."""

    name: str
    steps: tuple[Step, ...]
    base_unit: float | int | None = None
    when_short: str = "stop"
    wheel: str = "single"
    rule: str = "none"

    def on(self, wheel: str) -> StepTable:
        """The table on another wheel, its pockets checked against that wheel's layout."""
        if wheel == self.wheel:
            return self
        checked = tuple(Step(tuple(_bet(i + 1, j, {"bet": b.kind, "pockets": _named(b), "stake": b.stake}, wheel)
                                   for j, b in enumerate(s.bets)), s.up, s.even, s.down)
                        for i, s in enumerate(self.steps))
        return StepTable(self.name, checked, self.base_unit, self.when_short, wheel, self.rule)

    def to_data(self) -> dict[str, Any]:
        """The table as the plain structure of its JSON form."""
        data: dict[str, Any] = {"name": self.name, "when_short": self.when_short, "wheel": self.wheel,
                                "rule": self.rule}
        if self.base_unit is not None:
            data["base_unit"] = self.base_unit
        data["steps"] = [{"bets": [{"bet": b.kind, "pockets": _named(b), "stake": b.stake} for b in s.bets],
                          "up": s.up, "even": s.even, "down": s.down} for s in self.steps]
        return data

    def engine_rows(self) -> list[tuple[list[tuple[str, list[int], int]], int, int, int]]:
        """The steps as the engine takes them, numbered from 0."""
        return [([(b.kind, list(b.pockets), b.stake) for b in s.bets], s.up - 1, s.even - 1, s.down - 1)
                for s in self.steps]


def _named(bet: Bet) -> list[int | str]:
    return [p if p < 37 else pocket_name(p) for p in bet.pockets]


def load(path: str | os.PathLike[str]) -> StepTable:
    """The step table of a strategy file: TOML, or JSON when its name ends in .json."""
    path = Path(path)
    try:
        text = path.read_bytes()
    except OSError as e:
        raise StrategyError(str(path), f"cannot read the strategy file ({e.strerror or e})") from None
    try:
        data = json.loads(text) if path.suffix.lower() == ".json" else tomllib.loads(text.decode("utf-8"))
    except (ValueError, UnicodeDecodeError) as e:
        raise StrategyError(str(path), f"not a valid {'JSON' if path.suffix.lower() == '.json' else 'TOML'} "
                                       f"strategy file: {e}") from None
    try:
        return from_data(data, default_name=path.stem)
    except StrategyError as e:
        raise StrategyError(f"{path}, {e.where}", str(e).removeprefix(f"{e.where}: ")) from None


def from_data(data: object, *, default_name: str = "my strategy") -> StepTable:
    """The step table of a strategy's plain structure (a parsed file or its JSON form)."""
    top = _mapping(data, "the strategy", {"name", "base_unit", "when_short", "wheel", "rule", "steps"})
    name = top.get("name", default_name)
    if not isinstance(name, str) or not name.strip():
        raise StrategyError("name", f"must be a non-empty text, not {name!r}")
    base_unit = top.get("base_unit")
    if base_unit is not None and (isinstance(base_unit, bool) or not isinstance(base_unit, (int, float))
                                  or not 0 < base_unit < float("inf")):
        raise StrategyError("base_unit", f"must be an amount above 0, not {base_unit!r}")
    when_short = _choice(top, "when_short", _WHEN_SHORT, "stop")
    wheel = _choice(top, "wheel", _WHEELS, "single")
    rule = _choice(top, "rule", RULES, "none")
    rows = top.get("steps")
    if not isinstance(rows, list) or not rows:
        raise StrategyError("steps", "a strategy needs a list of one or more steps")
    steps = tuple(_step(i + 1, row, len(rows), wheel) for i, row in enumerate(rows))
    _check_flow(steps)
    return StepTable(name.strip(), steps, base_unit, when_short, wheel, rule)


def _mapping(value: object, where: str, known: set[str]) -> Mapping[str, Any]:
    if not isinstance(value, Mapping):
        raise StrategyError(where, f"must be a table of fields, not {type(value).__name__}")
    unknown = sorted(str(k) for k in value if k not in known)
    if unknown:
        raise StrategyError(where, f"unknown field {unknown[0]!r} (known: {', '.join(sorted(known))})")
    return value


def _choice(top: Mapping[str, Any], field: str, allowed: tuple[str, ...], default: str) -> str:
    value = top.get(field, default)
    if value not in allowed:
        raise StrategyError(field, f"must be one of {', '.join(allowed)}, not {value!r}")
    return str(value)


def _step(number: int, row: object, count: int, wheel: str) -> Step:
    where = f"step {number}"
    fields = _mapping(row, where, {"bets", "up", "even", "down"})
    bets = fields.get("bets", [])
    if not isinstance(bets, list):
        raise StrategyError(f"{where}, bets", "must be a list of bets (empty: sit the spin out)")
    placed = tuple(_bet(number, j, b, wheel) for j, b in enumerate(bets))
    after = {}
    for outcome in _OUTCOMES:
        # A push changes nothing by default; a step that bets must say where a win and a loss lead.
        if outcome not in fields and (outcome == "even" or not placed):
            after[outcome] = number
            continue
        if outcome not in fields:
            raise StrategyError(f"{where}, {outcome}", "missing: the step to go to after a spin that ends "
                                                       f"{outcome} on the step's stake")
        target = fields[outcome]
        if isinstance(target, bool) or not isinstance(target, int) or not 1 <= target <= count:
            raise StrategyError(f"{where}, {outcome}",
                                f"no step {target!r}: the table has steps 1 to {count}")
        after[outcome] = target
    return Step(placed, after["up"], after["even"], after["down"])


def _bet(number: int, index: int, raw: object, wheel: str) -> Bet:
    where = f"step {number}, bets[{index + 1}]"
    fields = _mapping(raw, where, {"bet", "pockets", "stake"})
    kind = fields.get("bet")
    if kind not in BET_KINDS:
        raise StrategyError(f"{where}.bet", f"unknown bet {kind!r}: choose among {', '.join(BET_KINDS)}")
    stake = fields.get("stake", 1)
    if isinstance(stake, bool) or not isinstance(stake, int) or not 1 <= stake <= 2 ** 31:
        raise StrategyError(f"{where}.stake", f"must be a whole number of base units, 1 or more, not {stake!r}")
    fixed = _engine.layout_pockets(kind, wheel)
    if fixed is None and kind == "top-line":  # a layout without one
        raise StrategyError(f"{where}.bet", _engine.bet_problem(kind, [], wheel))
    if "pockets" not in fields:
        if fixed is None:
            raise StrategyError(f"{where}.pockets", f"missing: name the pockets this {kind} covers")
        return Bet(kind, tuple(fixed), stake)
    given = fields["pockets"]
    if not isinstance(given, list):
        raise StrategyError(f"{where}.pockets", f"must be a list of pockets, not {given!r}")
    pockets = sorted({_pocket(f"{where}.pockets", p, wheel) for p in given})
    problem = _engine.bet_problem(kind, pockets, wheel)
    if problem:
        raise StrategyError(f"{where}.pockets", problem)
    return Bet(kind, tuple(pockets), stake)


def _pocket(where: str, value: object, wheel: str) -> int:
    on_wheel = 37 + _WHEELS.index(wheel)
    if isinstance(value, str) and value.strip() in _POCKET_NAMES:
        number = _POCKET_NAMES[value.strip()]
    elif isinstance(value, str) and value.strip().isdigit():
        number = int(value.strip())
    elif isinstance(value, int) and not isinstance(value, bool):
        number = value
    else:
        number = -1
    if not 0 <= number < on_wheel or (isinstance(value, int) and number > 36):
        named = ["0 to 36", '"00"', '"000"'][:on_wheel - 36]
        raise StrategyError(where, f"no pocket {value!r} on a {wheel}-zero wheel ({', '.join(named)})")
    return number


def _check_flow(steps: tuple[Step, ...]) -> None:
    """No run of sit-out steps that loops, and every step reachable from step 1."""
    for number in range(1, len(steps) + 1):
        run: list[int] = []
        at = number
        while not steps[at - 1].bets:
            if at in run:
                loop = ", ".join(str(s) for s in run[run.index(at):])
                raise StrategyError(f"step {number}, even", f"sit-out steps {loop} lead back to one another: "
                                                            f"the game would never end; send one to a step "
                                                            f"that bets")
            run.append(at)
            at = steps[at - 1].even
    seen, todo = {1}, [1]
    while todo:
        step = steps[todo.pop() - 1]
        # A sit-out spin always ends even.
        for target in ((step.even,) if not step.bets else (step.up, step.even, step.down)):
            if target not in seen:
                seen.add(target)
                todo.append(target)
    for number in range(1, len(steps) + 1):
        if number not in seen:
            raise StrategyError(f"step {number}", "cannot be reached from step 1 by any transition")
