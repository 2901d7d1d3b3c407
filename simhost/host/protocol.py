"""The host's side of the plug-in: every operation the strategy module calls in the host
modules `Rotaplay`, `Live_Graph` and `Percentages`, with its parameters and what the
strategy relies on in its answer.

This table is the one description of the protocol. The simulated host's modules implement
it, the test suite's recording stand-ins are made from it, and the tests check both against
it (and the plug-in's calls too). The plug-in passes every argument by position, in the
order listed, except the keyword-only ones.
"""
from __future__ import annotations

from dataclasses import dataclass


@dataclass(frozen=True)
class Operation:
    module: str  # the host module that offers it
    name: str  # its name in the module, or on the window for the window's operations
    parameters: tuple[str, ...]  # passed by position, in this order
    returns: str  # what the strategy relies on in the answer
    keyword_only: tuple[str, ...] = ()
    on_window: bool = False  # an operation of the window that `Live_Graph.LiveGraph` makes

    def parameter_list(self) -> str:
        """The parameters as a Python parameter list: "casino, table, *, from_addr"."""
        return ", ".join([*self.parameters, *(["*", *self.keyword_only] if self.keyword_only else [])])

    def argument_list(self) -> str:
        """The arguments that pass the parameters on: "casino, table, from_addr=from_addr"."""
        return ", ".join([*self.parameters, *(f"{k}={k}" for k in self.keyword_only)])


IGNORED = "ignored"

OPERATIONS: tuple[Operation, ...] = (
    # The table.
    Operation("Rotaplay", "max_bets", ("casino", "table"),
              "indexable table limits: item 5 bounds the stake, item 4 is compared with the base unit"),
    Operation("Rotaplay", "is_light", ("casino", "table"), "true while the game must not start"),
    Operation("Rotaplay", "mute", ("casino", "table"), IGNORED),
    Operation("Rotaplay", "speak_message", (), IGNORED),
    Operation("Rotaplay", "can_I_bet", ("casino", "table"), "true when bets can be placed"),
    Operation("Rotaplay", "bet_time_closed", ("casino", "table"),
              "true once the betting time of the spin has closed"),
    Operation("Rotaplay", "result_check", ("casino", "table", "n"),
              "the winning number, an integer 0 to 36 (n is 1: the last number)"),
    # Chips and clicks.
    Operation("Rotaplay", "find_best_combination", ("casino", "table", "currency", "amount", "version"),
              "a mapping whose items() pair chip values with integer counts adding up to the amount"),
    Operation("Rotaplay", "click_at_base_unit",
              ("casino", "table", "currency", "chip", "balance", "initial_balance", "version"), IGNORED),
    Operation("Rotaplay", "click_on_six", ("casino", "table", "k"), IGNORED),
    Operation("Rotaplay", "click_on_square", ("casino", "table", "a", "b"), IGNORED),
    Operation("Rotaplay", "click_at_double", ("casino", "table", "initial_balance", "x"), IGNORED),
    # Records, report, candidates.
    Operation("Rotaplay", "format_time", ("seconds",), "a text for the duration"),
    Operation("Rotaplay", "save_balance", ("values",), IGNORED),
    Operation("Rotaplay", "save_data", ("row",), IGNORED),
    Operation("Rotaplay", "send_email",
              ("casino", "table", "to_addr", "outcome", "currency", "base_unit", "initial_balance",
               "balance", "goal", "total_time", "strategy"), IGNORED, keyword_only=("from_addr",)),
    Operation("Rotaplay", "get_base_units", ("casino", "table", "currency"),
              "an indexable sequence of candidate base units, comparable with money amounts"),
    # The statistics window.
    Operation("Live_Graph", "LiveGraph", ("title", "strategy", "icon", "initial_balance"),
              "a window offering update_graph, keep_alive and run"),
    Operation("Live_Graph", "update_graph", ("strategy", "spins", "balances", "stake"), IGNORED,
              on_window=True),
    Operation("Live_Graph", "keep_alive", (), IGNORED, on_window=True),
    Operation("Live_Graph", "run", (), "returns when the window is done", on_window=True),
    # The simulated wheel.
    Operation("Percentages", "spin_wheel", (), "the winning number of a simulated spin, an integer"),
)

MODULES = ("Rotaplay", "Live_Graph", "Percentages")
WINDOW = "LiveGraph"  # the operation of `Live_Graph` that makes the window


def of_module(module: str) -> tuple[Operation, ...]:
    """The operations that `module` itself offers (not the window's)."""
    return tuple(op for op in OPERATIONS if op.module == module and not op.on_window)


def of_window() -> tuple[Operation, ...]:
    return tuple(op for op in OPERATIONS if op.on_window)
