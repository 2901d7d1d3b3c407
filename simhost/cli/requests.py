"""The parts of what the user asks for that several commands share, with the command line's
defaults. Each command's own request lives in its module; the run functions take nothing
else, so the tour and the tests can build requests directly."""
from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path

from ..table import HOME_TABLE, Money


@dataclass(frozen=True)
class HostSetting:
    """Where the simulated host keeps its files, what replaces its catalog, its wheel's seed."""
    data: Path = Path("simhost-data")
    config: Path | None = None
    seed: int | None = None


@dataclass(frozen=True)
class Amounts:
    balance: Money = 100
    goal: Money = 10
    max_loss: Money = 50


@dataclass(frozen=True)
class Place:
    """The casino, the table and the currency played in."""
    casino: str = HOME_TABLE[0]
    table: str = HOME_TABLE[1]
    currency: str = "USD"


@dataclass(frozen=True)
class TableLimit:
    """The table whose stake limit ends a game; both None: no table limit."""
    casino: str | None = None
    table: str | None = None

    @property
    def given(self) -> bool:
        return self.casino is not None or self.table is not None
