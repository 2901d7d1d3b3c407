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
