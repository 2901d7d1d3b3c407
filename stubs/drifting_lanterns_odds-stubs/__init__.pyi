# Types of the drifting_lanterns_odds extension module.
from collections.abc import Callable
from typing import Literal, final

@final
class GameOdds:
    @property
    def chance(self) -> float: ...
    @property
    def loss_limit_chance(self) -> float: ...
    @property
    def table_limit_chance(self) -> float: ...
    @property
    def expected_spins(self) -> float: ...
    @property
    def expected_final_balance(self) -> float: ...
    @property
    def final_balances(self) -> list[tuple[float, float]]: ...
    @property
    def states(self) -> int: ...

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
