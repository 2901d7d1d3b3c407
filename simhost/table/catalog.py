"""What the simulated host knows about its casinos: chips, limits, base units, timing.

Every value has a default, and a JSON file can replace parts of them (`load`):

    {
      "chips":      {"USD": [0.1, 0.5, 1, 5, 25, 100]},
      "limits":     {"Stake_us/Lightning": [0.1, 500, 1000, 2000, 3000, 5000]},
      "base_units": {"Stake_us/Lightning/USD": [0.5, 1, 2.5], "default": [1, 2]},
      "timing":     {"bet_seconds": 15, "spin_seconds": 10, "light_seconds": 0}
    }

Limits and base units are looked up by "casino/table/currency" (base units only), then
"casino/table", then "casino", then "default". Chips are per currency. The tables a user
may name are the host's own (SimCasino, "Roulette 1") and those the catalog lists by
"casino/table"; the "default" entries answer the plug-in about any other.

The limits are the six items `max_bets` gives: the minimum chip, then the most one spot
may hold for a straight-up number, a split, a corner and a six-line, and last the most a
whole round may stake. The plug-in reads item 4 (six-line) and item 5 (round) of them.
"""
from __future__ import annotations

import copy
import json
import math
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any

from .money import exact

LIMIT_NAMES = ("minimum chip", "straight-up", "split", "corner", "six-line", "round")
# Positions in the limits: the most on one corner, on one six-line and on one round. The
# round limit is the table's stake limit: the live play reads it as its `max_dozen`.
CORNER_LIMIT, SIX_LINE_LIMIT, ROUND_LIMIT = 3, 4, 5
# The simulated host's own table, always there; its limits and base units are the defaults
# unless the catalog names it.
HOME_TABLE = ("SimCasino", "Roulette 1")

DEFAULTS: dict[str, Any] = {
    "chips": {
        currency: [0.1, 0.2, 0.5, 1, 2, 5, 10, 25, 100, 500, 1000]
        for currency in ("USD", "EUR", "GBP", "CAD", "AUD")
    },
    "limits": {"default": [0.1, 500, 1000, 2000, 3000, 5000]},
    "base_units": {"default": [0.1, 0.2, 0.5, 1, 2, 5, 10]},
    "timing": {"bet_seconds": 15.0, "spin_seconds": 10.0, "light_seconds": 0.0},
}


class CatalogError(ValueError):
    """A configuration that the host cannot use."""


def _amounts(values: object, where: str) -> list[int | float]:
    if not isinstance(values, list) or not values:
        raise CatalogError(f"{where} must be a non-empty list of amounts")
    for v in values:
        if isinstance(v, bool) or not isinstance(v, (int, float)) or not math.isfinite(v) or v <= 0:
            raise CatalogError(f"{where}: {v!r} is not a positive amount")
    return list(values)


@dataclass
class Timing:
    bet_seconds: float = 15.0  # betting stays open at least this long after a round opens
    spin_seconds: float = 10.0  # from the close of betting to the result and the next round
    light_seconds: float = 0.0  # how long the table must not be played at the start

    @property
    def seconds_per_spin(self) -> float:
        """A pass of the live play's loop takes one round: betting stays open `bet_seconds`
        (the play's 1-second pause and its clicks fall inside that), then the ball spins."""
        return self.bet_seconds + self.spin_seconds


@dataclass
class Catalog:
    chips: dict[str, list[int | float]] = field(default_factory=dict)
    limits: dict[str, list[int | float]] = field(default_factory=dict)
    base_units: dict[str, list[int | float]] = field(default_factory=dict)
    timing: Timing = field(default_factory=Timing)

    @classmethod
    def from_mapping(cls, data: dict[str, Any]) -> "Catalog":
        merged = copy.deepcopy(DEFAULTS)
        unknown = set(data) - set(merged)
        if unknown:
            raise CatalogError(f"unknown section(s) {sorted(unknown)}; known: {sorted(merged)}")
        for section, values in data.items():
            if not isinstance(values, dict):
                raise CatalogError(f"section {section!r} must be an object")
            merged[section].update(values)
        catalog = cls()
        for currency, chips in merged["chips"].items():
            catalog.chips[currency] = sorted(_amounts(chips, f"chips of {currency}"), key=exact, reverse=True)
        for key, limits in merged["limits"].items():
            limits = _amounts(limits, f"limits of {key}")
            if len(limits) != len(LIMIT_NAMES):
                raise CatalogError(f"limits of {key} must have {len(LIMIT_NAMES)} items: {', '.join(LIMIT_NAMES)}")
            catalog.limits[key] = limits
        for key, units in merged["base_units"].items():
            catalog.base_units[key] = _amounts(units, f"base units of {key}")
        timing = merged["timing"]
        unknown = set(timing) - set(Timing.__dataclass_fields__)
        if unknown:
            raise CatalogError(f"unknown timing value(s) {sorted(unknown)}")
        for name, value in timing.items():
            if isinstance(value, bool) or not isinstance(value, (int, float)) or not value >= 0:
                raise CatalogError(f"timing {name} must be a number of seconds, not {value!r}")
        catalog.timing = Timing(**{k: float(v) for k, v in timing.items()})
        return catalog

    @classmethod
    def load(cls, path: str | Path | None = None) -> "Catalog":
        if path is None:
            return cls.from_mapping({})
        try:
            data = json.loads(Path(path).read_text(encoding="utf-8"))
        except OSError as e:
            raise CatalogError(f"cannot read the configuration {path}: {e.strerror}") from None
        except json.JSONDecodeError as e:
            raise CatalogError(f"the configuration {path} is not valid JSON: {e}") from None
        if not isinstance(data, dict):
            raise CatalogError(f"the configuration {path} must hold a JSON object")
        return cls.from_mapping(data)

    @staticmethod
    def _lookup(table: dict[str, list[int | float]], *keys: object) -> list[int | float]:
        for n in range(len(keys), 0, -1):
            key = "/".join(str(k) for k in keys[:n])
            if key in table:
                return list(table[key])
        return list(table["default"])

    def limits_for(self, casino: object, table: object) -> list[int | float]:
        return self._lookup(self.limits, casino, table)

    def table_max(self, casino: object, table: object) -> int | float:
        """The most the plug-in stakes in one round at that table: the round limit, which the
        live play reads as its `max_dozen` and stops at."""
        return self.limits_for(casino, table)[ROUND_LIMIT]

    def base_units_for(self, casino: object, table: object, currency: object) -> list[int | float]:
        return self._lookup(self.base_units, casino, table, currency)

    def tables(self) -> list[tuple[str, str]]:
        """The (casino, table) pairs the catalog names: those of its "casino/table" keys."""
        named = {(parts[0], parts[1]) for parts in (key.split("/") for key in (*self.limits, *self.base_units))
                 if len(parts) >= 2}
        return sorted(named | {HOME_TABLE})

    def knows(self, casino: object, table: object) -> bool:
        return (casino, table) in self.tables()

    def chips_for(self, currency: object) -> list[int | float]:
        try:
            return list(self.chips[currency])  # type: ignore[index]  # any object: KeyError or TypeError, caught
        except (KeyError, TypeError):
            raise ValueError(f"the table has no chips in the currency {currency!r}; "
                             f"it has chips in {', '.join(sorted(self.chips))}") from None
