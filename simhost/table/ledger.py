"""The host's end-of-game comparison of its table ledger with the plug-in's balance.

The plug-in saves two lists at the end of a game: `spins`, the number of results it had
read before each bet and once more at the end, and `balances`, its balance at those same
moments. For each pair the table knows what it held after that many rounds had been
paid (`Table.ledger_after`), so every point of the game is checked, not just the end.
"""
from __future__ import annotations

import operator
from dataclasses import dataclass, field
from decimal import Decimal

from .money import exact, show
from .table import Table


@dataclass
class Difference:
    where: str
    table: Decimal | None
    plugin: object

    def __str__(self) -> str:
        table = "nothing" if self.table is None else show(self.table)
        return f"{self.where}: the table holds {table}, the plug-in {show(self.plugin)}"


@dataclass
class LedgerCheck:
    points: int = 0
    differences: list[Difference] = field(default_factory=list)
    notices: list[str] = field(default_factory=list)

    @property
    def agrees(self) -> bool:
        return not self.differences

    def __str__(self) -> str:
        if self.agrees:
            text = (f"table ledger and plug-in balance agree at all {self.points} points the plug-in "
                    f"saved (its balance before each spin and at the end)")
        else:
            shown = "; ".join(map(str, self.differences[:3]))
            more = len(self.differences) - 3
            text = (f"table ledger and plug-in balance DIFFER at {len(self.differences)} of "
                    f"{self.points} points: {shown}" + (f" (and {more} more)" if more > 0 else ""))
        if self.notices:
            text += f"; the table refused {len(self.notices)} action(s), first: {self.notices[0]}"
        return text


def _same(table_value: Decimal | None, plugin_value: object) -> bool:
    try:
        return table_value is not None and exact(plugin_value) == table_value
    except (TypeError, ValueError, ArithmeticError):
        return False


def check(table: Table, spins: list[object] | None, balances: list[object] | None,
          final_balance: object) -> LedgerCheck:
    result = LedgerCheck(notices=list(table.notices))
    if spins is not None and balances is not None:
        if len(spins) != len(balances):
            result.differences.append(Difference(
                f"the plug-in saved {len(spins)} spins but {len(balances)} balances", None, None))
        for spin, balance in zip(spins, balances):
            try:
                paid = operator.index(spin)  # type: ignore[arg-type]  # any object: TypeError when not whole
            except TypeError:
                paid = -1
            table_value = table.ledger_after[paid] if 0 <= paid < len(table.ledger_after) else None
            result.points += 1
            if not _same(table_value, balance):
                result.differences.append(Difference(f"after spin {spin}", table_value, balance))
    result.points += 1
    if not _same(table.ledger, final_balance):
        result.differences.append(Difference("at the end", table.ledger, final_balance))
    return result
