"""What the user asked for, one typed request per command, with the defaults of the
command line. The parser builds these; the run functions take nothing else, so the tour
and the tests can build them directly."""
from __future__ import annotations

from dataclasses import dataclass, field
from pathlib import Path

Money = int | float

STRATEGY = "Drifting Lanterns"
OPTIONS = ("DL FTW", "DL NO FTW")
MODES = ("Conservative", "Normal")
DEFAULT_TO = "player@simhost.localhost"
DEFAULT_SPEED = 500.0
DEMO_SPEED = 1000.0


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
    casino: str = "SimCasino"
    table: str = "Roulette 1"
    currency: str = "USD"


@dataclass(frozen=True)
class EstimateRequest:
    base_unit: Money = 1
    amounts: Amounts = Amounts()
    host: HostSetting = HostSetting()


@dataclass(frozen=True)
class OptimalRequest:
    place: Place = Place()
    amounts: Amounts = Amounts()
    mode: str = MODES[0]  # the mode to be played, for the exact ranking
    host: HostSetting = HostSetting()


@dataclass(frozen=True)
class PlayRequest:
    place: Place = Place()
    amounts: Amounts = Amounts()
    base_unit: Money = 1
    option: str = OPTIONS[0]
    mode: str = MODES[0]
    form: bool = False  # take the option and the mode from the saved form instead
    speed: float = DEFAULT_SPEED
    live: bool = True
    to: str = DEFAULT_TO
    from_addr: str | None = None
    plugin_output: bool = False  # show the plug-in's lines during the game, labelled
    host: HostSetting = HostSetting()


@dataclass(frozen=True)
class FrontendRequest:
    folder: Path | None = None  # None: DATA/frontend
    port: int = 8000
    serve: bool = True
    host: HostSetting = HostSetting()


@dataclass(frozen=True)
class TableLimit:
    """The table whose stake limit ends a game; both None: no table limit."""
    casino: str | None = None
    table: str | None = None

    @property
    def given(self) -> bool:
        return self.casino is not None or self.table is not None


@dataclass(frozen=True)
class OddsRequest:
    base_unit: Money = 1
    amounts: Amounts = Amounts()
    modes: tuple[str, ...] = ("Normal", "Conservative")
    limit: TableLimit = TableLimit()
    currency: str = "USD"
    estimate: bool = False  # add the plug-in's own estimate
    host: HostSetting = HostSetting()


@dataclass(frozen=True)
class GridAxis:
    """Bounds of one axis of the explored grid; None: sized to the balance."""
    low: Money | None = None
    high: Money | None = None
    points: int = 10


@dataclass(frozen=True)
class ExploreRequest:
    base_unit: Money = 1
    balance: Money = 100
    mode: str = MODES[0]
    goals: GridAxis = GridAxis()
    losses: GridAxis = GridAxis()
    limit: TableLimit = TableLimit()
    host: HostSetting = HostSetting()


@dataclass(frozen=True)
class DemoRequest:
    speed: float = DEMO_SPEED
    host: HostSetting = HostSetting()
    # The tour's amounts: room for the progression to climb a few steps.
    amounts: Amounts = field(default_factory=lambda: Amounts(balance=300, goal=30, max_loss=200))
