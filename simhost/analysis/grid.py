"""Exact odds over a grid of goals and loss limits for one base unit, balance and mode."""
from __future__ import annotations

from dataclasses import dataclass
from decimal import Decimal
from typing import Any

from ..table import exact, show
from .engine import BadSetting, Progress, Setting, solve_all

# Without bounds, the grid spans goals of 5% to 50% of the balance and loss limits of 10%
# to 100% of it: the settings a player of that balance would weigh.
DEFAULT_GOALS = (Decimal("0.05"), Decimal("0.5"))
DEFAULT_LOSSES = (Decimal("0.1"), Decimal("1"))
MAX_POINTS = 40


def amount_of(cents: int) -> int | float:
    """A whole number of cents as the amount a user would type: an int when whole."""
    return cents // 100 if cents % 100 == 0 else round(cents / 100, 2)


def _grain(step_cents: float) -> int:
    """The rounding, in cents, of a grid's inner points: whole amounts once the step is 1 or
    more, tenths from 0.10 on, else cents; so a grid reads 5, 10, 15 and not 4.98, 10.03."""
    return 100 if step_cents >= 100 else 10 if step_cents >= 10 else 1


def axis(low: object, high: object, points: int, name: str) -> list[int | float]:
    """`points` amounts evenly spread from `low` to `high` (both kept as given), the inner
    ones rounded to the step's grain, without repeats."""
    if not 1 <= points <= MAX_POINTS:
        raise BadSetting(f"the number of {name} must be from 1 to {MAX_POINTS}, not {points}")
    first, last = (int((exact(v) * 100).to_integral_value()) for v in (low, high))
    if first > last:
        raise BadSetting(f"the smallest of the {name} {show(low)} is above the largest {show(high)}")
    if points == 1:
        return [amount_of(first)]
    step = (last - first) / (points - 1)
    grain = _grain(step)
    inner = {grain * round((first + step * k) / grain) for k in range(1, points - 1)}
    cents = sorted({first, last} | {c for c in inner if first < c < last})
    return [amount_of(c) for c in cents]


def _two_figures(cents: int) -> int:
    """An amount in cents rounded to two significant figures: 15.38 -> 15, 153.85 -> 150."""
    if cents < 100:
        return cents
    scale: int = 10 ** (len(str(cents)) - 2)
    return round(cents / scale) * scale


def default_bounds(balance: object, share: tuple[Decimal, Decimal]) -> tuple[int | float, int | float]:
    """The bounds sized to the balance: its shares, to two significant figures."""
    cents = exact(balance) * 100
    low, high = (amount_of(max(1, _two_figures(int((cents * s).to_integral_value())))) for s in share)
    return low, high


@dataclass
class Grid:
    setting: Setting  # base unit, balance, mode and table limit; goal and loss vary
    goals: list[int | float]
    losses: list[int | float]
    odds: list[list[Any]]  # odds[i][j]: goal i, loss limit j

    def chance(self) -> list[list[float]]:
        return [[o.chance for o in row] for row in self.odds]

    def result(self) -> list[list[float]]:
        return [[o.expected_final_balance - self.setting.balance for o in row] for row in self.odds]

    def ranked(self, values: list[list[float]]) -> list[tuple[int, int]]:
        """Cells from the best value down; among equals the smaller goal, then the smaller
        loss limit first."""
        cells = [(i, j) for i in range(len(self.goals)) for j in range(len(self.losses))]
        return sorted(cells, key=lambda c: (-round(values[c[0]][c[1]], 10), c[0], c[1]))

    def all_lose(self) -> bool:
        return all(v < 0 for row in self.result() for v in row)


def largest_cell(setting: Setting, goals: list[int | float], losses: list[int | float]) -> Setting:
    """The grid's game with the largest chain: the largest goal and loss limit."""
    return Setting(setting.base_unit, setting.balance, goals[-1], losses[-1], setting.mode,
                   setting.table_max)


def compute(setting: Setting, goals: list[int | float], losses: list[int | float], *,
            progress: Progress | None = None) -> Grid:
    settings = [Setting(setting.base_unit, setting.balance, g, m, setting.mode, setting.table_max)
                for g in goals for m in losses]
    flat = solve_all(settings, progress)
    rows = [flat[i * len(losses):(i + 1) * len(losses)] for i in range(len(goals))]
    return Grid(setting, goals, losses, rows)
