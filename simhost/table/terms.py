"""The words of a game, defined once: the money type, the strategy's name, its options and
modes, and the terms the host is asked to play."""
from __future__ import annotations

from dataclasses import dataclass
from decimal import Decimal

from drifting_lanterns_odds import MODES as ENGINE_MODES

from .money import exact

Money = int | float

STRATEGY = "Drifting Lanterns"
OPTIONS = ("DL FTW", "DL NO FTW")
NORMAL, CONSERVATIVE = ENGINE_MODES  # the engine's list of modes is the one list
MODES = (CONSERVATIVE, NORMAL)  # the order the strategy form offers them
BOTH_MODES = (NORMAL, CONSERVATIVE)  # side by side: the plug-in's own mode first


@dataclass(frozen=True)
class GameTerms:
    """What the host was asked to play: the amounts, and the option and mode when known."""
    base_unit: Money
    balance: Money
    goal: Money
    max_loss: Money
    option: str | None = None
    mode: str | None = None

    @property
    def target(self) -> Decimal:
        return exact(self.balance) + exact(self.goal)

    @property
    def floor(self) -> Decimal:
        return exact(self.balance) - exact(self.max_loss)
