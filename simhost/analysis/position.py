"""Where a live game stands between spins, as the exact odds see it: its balance, the
balance its cycle started from and its step, followed from the balance after each spin, and
the chance of reaching the goal from there."""
from __future__ import annotations

from decimal import Decimal
from typing import Any, Protocol

from ..table import CONSERVATIVE, Money, exact
from .engine import BadSetting, Setting, odds_at


class Rules(Protocol):
    """The progression as the plug-in defines it (the plug-in module itself will do)."""

    def bet_amount_per_step(self, step: int) -> Any: ...
    def step_after_conservative(self, delta: float, base_unit: float) -> Any: ...


class PositionTracker:
    """The position before each spin. A spin that took exactly the step's stake lost and
    moves one step up; any other won: the cycle ends (a new one starts at the balance, step
    1) when the win came at step 1 or 2 or brought the balance to the cycle's start or above;
    otherwise Conservative play moves down to the step whose win covers the shortfall when
    that step's stake is lower, and Normal play keeps its step."""

    def __init__(self, rules: Rules, base_unit: Money, initial_balance: Money, mode: str) -> None:
        self.rules = rules
        self.base_unit = exact(base_unit)
        self.mode = mode
        self.balance = self.cycle_start = exact(initial_balance)
        self.step = 1

    def position(self) -> tuple[Decimal, Decimal, int]:
        return self.balance, self.cycle_start, self.step

    def stake(self, step: int) -> Decimal:
        # The plug-in's stake: its units times the base unit, rounded to cents.
        return exact(round(float(self.rules.bet_amount_per_step(step)) * float(self.base_unit), 2))

    def spin(self, balance_after: Money) -> None:
        after = exact(balance_after)
        if after == self.balance - self.stake(self.step):
            self.step += 1
        elif self.step <= 2 or after >= self.cycle_start:
            self.cycle_start, self.step = after, 1
        elif self.mode == CONSERVATIVE:
            # The shortfall as the plug-in works it out, in floats.
            lower = int(self.rules.step_after_conservative(float(self.cycle_start) - float(after),
                                                           float(self.base_unit)))
            if self.rules.bet_amount_per_step(lower) < self.rules.bet_amount_per_step(self.step):
                self.step = lower
        self.balance = after


class GoalChance:
    """The chance of reaching the goal before each spin of a live game, from the balances the
    plug-in reports (the starting balance first, then one after each spin; a list that
    grows). `solved` is the game from `positions(setting)`."""

    def __init__(self, rules: Rules, setting: Setting, solved: Any) -> None:
        self.rules, self.setting, self.solved = rules, setting, solved
        self.target = exact(setting.balance) + exact(setting.goal)
        self.chances: list[float | None] = []
        self._start()

    def _start(self) -> None:
        s = self.setting
        self.tracker = PositionTracker(self.rules, s.base_unit, s.balance, s.mode)
        self.chances = [self._chance()]

    def _chance(self) -> float | None:
        balance, cycle_start, step = self.tracker.position()
        if balance >= self.target:
            return 1.0  # the goal is reached: the engine knows no cycle from there
        try:
            return float(odds_at(self.solved, balance, cycle_start, step).chance)
        except BadSetting:
            return None  # a position off the game's chain (balances not of this game)

    def __call__(self, balances: list[Any]) -> list[float | None]:
        """The chance before each of `balances` (one a spin, the starting balance first)."""
        if len(balances) < len(self.chances):  # a list begun afresh: a new game
            self._start()
        for balance in balances[len(self.chances):]:
            self.tracker.spin(balance)
            self.chances.append(self._chance())
        return self.chances[:max(1, len(balances))]
