# Types of the drifting_lanterns_odds extension module.
from collections.abc import Callable
from dataclasses import dataclass
from typing import Literal

__all__ = ["GameOdds", "game_odds", "estimate_states", "step_downs"]

@dataclass(frozen=True, slots=True, repr=False)
class GameOdds:
    chance: float
    loss_limit_chance: float
    table_limit_chance: float
    expected_spins: float
    expected_final_balance: float
    final_balances: list[tuple[float, float]]
    states: int

def game_odds(
    base_unit: int | float,
    initial_balance: int | float,
    goal: int | float,
    max_loss: int | float,
    *,
    mode: Literal["Normal", "Conservative"] | str = "Normal",
    table_max: int | float | None = None,
    max_states: int | None = None,
    progress: Callable[[int, int], object] | None = None,
) -> GameOdds: ...
def estimate_states(
    base_unit: int | float,
    initial_balance: int | float,
    goal: int | float,
    max_loss: int | float,
    *,
    mode: Literal["Normal", "Conservative"] | str = "Normal",
    table_max: int | float | None = None,
) -> int: ...
def step_downs(
    base_unit: int | float,
    initial_balance: int | float,
    goal: int | float,
    max_loss: int | float,
    *,
    table_max: int | float | None = None,
    max_states: int | None = None,
) -> list[tuple[float, int]]: ...

# The classic betting systems beside Drifting Lanterns, on the same terms.

__all__ += ["StrategyOdds", "strategy_odds", "SYSTEMS", "BETS", "WHEELS", "WHEN_SHORT"]

SYSTEMS: tuple[str, ...]
BETS: tuple[str, ...]
WHEELS: tuple[str, ...]
WHEN_SHORT: tuple[str, ...]

@dataclass(frozen=True, slots=True, repr=False)
class StrategyOdds:
    chance: float
    loss_limit_chance: float
    table_limit_chance: float
    expected_spins: float
    expected_final_balance: float
    final_balances: list[tuple[float, float]]
    states: int
    expected_staked: float
    largest_stake: float
    median_final_balance: float

def strategy_odds(
    name: str,
    base_unit: int | float,
    initial_balance: int | float,
    goal: int | float,
    max_loss: int | float,
    *,
    bet: Literal["even", "dozen", "six-line", "straight"] | str = "even",
    wheel: Literal["single", "double"] | str = "single",
    table_max: int | float | None = None,
    when_short: Literal["stop", "cap", "restart"] | str = "stop",
    mode: Literal["Normal", "Conservative"] | str = "Normal",
    max_states: int | None = None,
    progress: Callable[[int, int], object] | None = None,
) -> StrategyOdds: ...
