"""The simulated host: one object holding the clock, the wheel, the tables, the records,
the outbox and the charts, and the glue that lets the plug-in reach it.

The plug-in imports the host modules by the top-level names `Rotaplay`, `Live_Graph` and
`Percentages`, and looks them up in its own namespace at each call. This package ships
them as `simhost.host.Rotaplay`, `simhost.host.Live_Graph` and `simhost.host.Percentages`, whose
operations act on the host made current by `Host.activate()`. Two ways to put them in
front of the plug-in:

- `install()` registers them in `sys.modules` under the top-level names; done before the
  plug-in is imported, the plug-in binds them at load (the command line does this);
- `attach(plugin, host)` binds them, and the host's clock as `time`, in the namespace of
  an already imported plug-in for the length of a `with` block, and restores the names
  it found there afterwards (the end-to-end tests do this, so the suite's other tests
  keep their own stand-ins).
"""
from __future__ import annotations

import contextlib
import importlib
import operator
import sys
from dataclasses import dataclass
from pathlib import Path
from types import ModuleType
from typing import Any, Callable, Iterator, TextIO

from ..table import (Catalog, Clock, Ending, GameTerms, LedgerCheck, Table, Wheel, best_combination,
                     check_ledger, explain, figures, show)
from .live_chart import LiveGraph
from .outbox import Outbox
from .protocol import MODULES as HOST_MODULES
from .records import Records

_current: "Host | None" = None


def current() -> "Host":
    if _current is None:
        raise RuntimeError("no simulated host is running: make one with simhost.Host(...) "
                           "and enter host.activate()")
    return _current


def install() -> None:
    """Registers the simulated host modules under their top-level names."""
    for name in HOST_MODULES:
        sys.modules[name] = importlib.import_module(f"{__package__}.{name}")


_MISSING = object()


@contextlib.contextmanager
def attach(plugin: ModuleType, host: "Host") -> Iterator["Host"]:
    """Points an imported plug-in at `host` (its modules and its clock) for a `with` block."""
    namespace = vars(plugin)
    names = (*HOST_MODULES, "time")
    saved = {name: namespace.get(name, _MISSING) for name in names}
    served = host.plugin
    try:
        host.plugin = plugin
        for name in HOST_MODULES:
            namespace[name] = importlib.import_module(f"{__package__}.{name}")
        namespace["time"] = host.clock
        with host.activate():
            yield host
    finally:
        host.plugin = served
        for name, value in saved.items():
            if value is _MISSING:
                namespace.pop(name, None)
            else:
                namespace[name] = value


@dataclass
class GameRecord:
    """What the host kept of one finished game."""
    game_id: int
    row: list[Any]
    ledger: LedgerCheck | None
    report: Path | None = None
    chart: Path | None = None
    terms: GameTerms | None = None
    ending: Ending | None = None  # why it ended, when the host knows the game's terms
    spins: int = 0  # the rounds the table settled
    log: Path | None = None  # what the plug-in printed during the game


def format_time(seconds: object) -> str:
    """A game's duration for its record and report, in the host's one form ('3 min 46 s')."""
    whole = operator.index(seconds)  # type: ignore[arg-type]  # any object: TypeError when not whole
    if whole < 0:
        raise ValueError(f"a duration cannot be negative ({whole} s)")
    return figures.duration(whole)


def report_details(game: GameRecord) -> list[tuple[str, str]]:
    """What the host adds to the plug-in's report from its own knowledge of the game."""
    details = []
    if game.terms is not None:
        details.append(("Loss limit", show(game.terms.max_loss)))
        details.append(("Loss-limit floor", show(game.terms.floor)))
    details.append(("Spins", str(game.spins)))
    if game.terms is not None and game.terms.option is not None:
        details.append(("Option", game.terms.option))
    if game.terms is not None and game.terms.mode is not None:
        details.append(("Mode", game.terms.mode))
    if game.ending is not None:
        details.append(("Why it ended", game.ending.text))
    return details


class Host:
    def __init__(self, data_dir: str | Path, *, catalog: Catalog | None = None,
                 seed: int | None = None, speed: float = 1.0, out: TextIO | None = None) -> None:
        self.data_dir = Path(data_dir)
        self.catalog = catalog or Catalog.load()
        self.seed = seed
        self.clock = Clock(speed)
        self.wheel = Wheel(seed)
        self.records = Records(self.data_dir / "records.sqlite3")
        self.outbox = Outbox(self.data_dir / "outbox")
        self.charts_dir = self.data_dir / "charts"
        self.stream = out  # None: sys.stdout as it is at each use
        self.tables: dict[tuple[object, object], Table] = {}
        self.last_table: Table | None = None
        self.graphs: list[LiveGraph] = []
        self.games: list[GameRecord] = []
        self.spoken: list[str] = []
        self._lists: list[list[Any]] = []  # lists saved since the last game row
        self._tables_opened = 0
        self.plugin: ModuleType | None = None  # the plug-in attached to this host, if any
        # Given to each live window: the chance of reaching the goal before each spin, from
        # the balances so far (see LiveGraph.goal_chance); None: not shown.
        self.goal_chance: Callable[[list[Any]], list[float | None]] | None = None

    @property
    def out(self) -> TextIO:
        """Where the host writes: the given stream, else sys.stdout as it is at each use."""
        return self.stream if self.stream is not None else sys.stdout

    @contextlib.contextmanager
    def activate(self) -> Iterator["Host"]:
        global _current
        previous, _current = _current, self
        try:
            yield self
        finally:
            _current = previous

    # -- tables ----------------------------------------------------------------------

    def open_table(self, casino: object, table: object, currency: object, bankroll: object,
                   terms: GameTerms | None = None) -> Table:
        """Seats the player at a fresh table holding `bankroll`, to play `terms` when given."""
        self.catalog.chips_for(currency)  # an unknown currency fails here, not mid-game
        self._tables_opened += 1
        seed = None if self.seed is None else self.seed * 1_000_003 + self._tables_opened
        opened = Table(casino, table, currency, bankroll, self.clock, Wheel(seed),
                       self.catalog.limits_for(casino, table), self.catalog.chips_for(currency),
                       self.catalog.timing, terms)
        self.tables[(casino, table)] = opened
        return opened

    def table(self, casino: object, table: object) -> Table:
        try:
            found = self.tables[(casino, table)]
        except (KeyError, TypeError):
            raise LookupError(f"no simulated table {table!r} is open at {casino!r}") from None
        self.last_table = found
        return found

    # -- Rotaplay: the table ---------------------------------------------------------

    def max_bets(self, casino: object, table: object) -> list[int | float]:
        return self.catalog.limits_for(casino, table)

    def is_light(self, casino: object, table: object) -> bool:
        return self.table(casino, table).is_light()

    def mute(self, casino: object, table: object) -> None:
        self.table(casino, table).muted = True

    def speak_message(self) -> None:
        text = "The table is not ready yet: the game starts as soon as it is."
        self.spoken.append(text)
        print(f"[host] {text}", file=self.out, flush=True)

    def can_I_bet(self, casino: object, table: object) -> bool:
        return self.table(casino, table).can_I_bet()

    def bet_time_closed(self, casino: object, table: object) -> bool:
        return self.table(casino, table).bet_time_closed()

    def result_check(self, casino: object, table: object, n: object) -> int | list[int]:
        return self.table(casino, table).result_check(n)

    # -- Rotaplay: chips and clicks ----------------------------------------------------

    def find_best_combination(self, casino: object, table: object, currency: object, amount: object,
                              version: object) -> dict[int | float, int]:
        return best_combination(amount, self.catalog.chips_for(currency))

    def click_at_base_unit(self, casino: object, table: object, currency: object, chip: object,
                           balance: object, initial_balance: object, version: object) -> None:
        self.table(casino, table).select_chip(currency, chip)

    def click_on_six(self, casino: object, table: object, k: object) -> None:
        self.table(casino, table).click_on_six(k)

    def click_on_square(self, casino: object, table: object, a: object, b: object) -> None:
        self.table(casino, table).click_on_square(a, b)

    def click_at_double(self, casino: object, table: object, initial_balance: object, x: object) -> None:
        self.table(casino, table).double()

    # -- Rotaplay: records, report, candidates -------------------------------------------

    @staticmethod
    def format_time(seconds: object) -> str:
        return format_time(seconds)

    def save_balance(self, values: object) -> None:
        self.records.save_balance(values)
        self._lists.append(list(values))  # type: ignore[call-overload]  # an iterable: save_balance checked it

    def save_data(self, row: object) -> None:
        """Saves a game's row; the two lists saved since the last row are its spins and
        balances, which the ledger check compares with the table the game was played on."""
        items = self.records.row_items(row)
        spins, balances = (self._lists[-2], self._lists[-1]) if len(self._lists) >= 2 else (None, None)
        ledger = None if self.last_table is None else check_ledger(self.last_table, spins, balances, items[6])
        game_id = self.records.save_data(items, None if ledger is None else str(ledger))
        self._lists.clear()
        table = self.last_table
        terms = None if table is None else table.terms
        ending = None
        if table is not None and terms is not None:
            ending = explain(terms, items[6], table, getattr(self.plugin, "bet_amount_per_step", None))
        self.games.append(GameRecord(game_id, items, ledger, terms=terms, ending=ending,
                                     spins=0 if table is None else len(table.results)))

    def send_email(self, *report: object, from_addr: object) -> None:
        if len(report) != 11:
            raise TypeError(f"send_email takes the 11 items of a report, not {len(report)}")
        game = self.games[-1] if self.games else None
        path = self.outbox.send_email(*report, from_addr=from_addr,
                                      details=None if game is None else report_details(game))
        if self.games:
            self.games[-1].report = path

    def save_log(self, game: GameRecord, lines: list[str]) -> Path:
        """Keeps the lines the plug-in printed during `game` beside its record and chart."""
        folder = self.data_dir / "logs"
        folder.mkdir(parents=True, exist_ok=True)
        game.log = folder / f"game-{game.game_id}.log"
        game.log.write_text("".join(f"{line}\n" for line in lines), encoding="utf-8")
        return game.log

    def get_base_units(self, casino: object, table: object, currency: object) -> list[int | float]:
        return self.catalog.base_units_for(casino, table, currency)

    # -- Percentages ------------------------------------------------------

    def spin_wheel(self) -> int:
        return self.wheel.spin()
