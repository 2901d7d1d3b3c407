# Types of the Drifting_Lanterns extension module.
import datetime as _datetime_module
import json as json
import os as os
import time as time
from types import ModuleType
from typing import Any, Literal, Mapping, Sequence

Rotaplay: ModuleType
Live_Graph: ModuleType
Percentages: ModuleType
datetime = _datetime_module.datetime

_Money = Any  # an int or a float as the host passes it

def read_data_from_file(file_path: str, /) -> Any: ...
def process_data(data: Mapping[str, Any], /) -> tuple[Any, Any]: ...
def bet_amount_per_step(step: Any, /) -> Any: ...
def step_after_conservative(delta: _Money, base_unit: _Money) -> int: ...
def profit_per_step(result: Any, step: Any) -> Any: ...
def Drifting_Lanterns_Strategy(
    casino: Any,
    table: Any,
    currency: Any,
    base_unit: _Money,
    initial_balance: _Money,
    goal: _Money,
    max_loss: _Money,
    number: int | Sequence[Any],
    to_addr: str,
    version: Any,
    liveStats: bool,
) -> None: ...
def Drifting_Lanterns_Simulator(
    base_unit: _Money, initial_balance: _Money, goal: _Money, max_loss: _Money
) -> Literal["yes", "no"]: ...
def Drifting_Lanterns_Percentage(
    base_unit: _Money,
    initial_balance: _Money,
    goal: _Money,
    max_loss: _Money,
    username: Any,
    already_checked: object,
) -> float: ...
def Drifting_Lanterns_Optimal_Base_Unit(
    casino: Any,
    table: Any,
    currency: Any,
    initial_balance: _Money,
    goal: _Money,
    max_loss: _Money,
    username: Any,
) -> tuple[Any, float]: ...
