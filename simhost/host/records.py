"""The host's game records in an SQLite database.

`save_data` rows go to the table `games`, one row per game; `save_balance` lists go to
`balance_lists`, each as a JSON array. The plug-in saves a game's two lists (its spins,
then its balances) before the game's row, so lists saved since the last row are linked
to the next row when it comes (`game_id` stays NULL until then).

Money amounts are stored as SQLite numbers where they fit (ints of 64 bits, floats) and as
their text otherwise, so nothing is rounded on the way in. The database is opened and
closed for each write: no connection outlives a call.
"""
from __future__ import annotations

import contextlib
import datetime as _datetime
import json
import sqlite3
from pathlib import Path
from typing import Any, Iterator

SCHEMA = """
CREATE TABLE IF NOT EXISTS games (
    id INTEGER PRIMARY KEY,
    saved_at TEXT NOT NULL,
    date TEXT, casino TEXT, strategy TEXT,
    base_unit, initial_balance, goal, balance,
    outcome TEXT, total_time TEXT,
    ledger_check TEXT
);
CREATE TABLE IF NOT EXISTS balance_lists (
    id INTEGER PRIMARY KEY,
    saved_at TEXT NOT NULL,
    game_id INTEGER REFERENCES games(id),
    items TEXT NOT NULL
);
"""
ROW_COLUMNS = ("date", "casino", "strategy", "base_unit", "initial_balance", "goal", "balance",
               "outcome", "total_time")
INT64 = range(-(2**63), 2**63)


def cell(value: object) -> Any:
    """A value as SQLite can hold it without losing anything."""
    if value is None or isinstance(value, (str, float)):
        return value
    if isinstance(value, int) and not isinstance(value, bool) and value in INT64:
        return value
    return str(value)


def _json_default(value: object) -> str:
    return str(value)


class Records:
    def __init__(self, path: str | Path) -> None:
        self.path = Path(path)
        self.pending: list[int] = []  # balance lists not yet linked to a game

    @contextlib.contextmanager
    def _connect(self) -> Iterator[sqlite3.Connection]:
        self.path.parent.mkdir(parents=True, exist_ok=True)
        connection = sqlite3.connect(self.path)
        try:
            with connection:
                connection.executescript(SCHEMA)
                yield connection
        finally:
            connection.close()

    @staticmethod
    def _now() -> str:
        return _datetime.datetime.now().isoformat(timespec="seconds")

    def save_balance(self, values: object) -> int:
        if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
            raise TypeError(f"save_balance takes a list, not {type(values).__name__}")
        items = json.dumps(list(values), default=_json_default)
        with self._connect() as db:
            list_id = db.execute("INSERT INTO balance_lists (saved_at, items) VALUES (?, ?)",
                                 (self._now(), items)).lastrowid
        assert list_id is not None
        self.pending.append(list_id)
        return list_id

    @staticmethod
    def row_items(row: object) -> list[Any]:
        """The items of a game row, or ValueError when it is not a sequence of nine."""
        items: list[Any] | None = None
        if not isinstance(row, (str, bytes)):
            try:
                items = list(row)  # type: ignore[call-overload]  # any object: TypeError when not iterable
            except TypeError:
                pass
        if items is None or len(items) != len(ROW_COLUMNS):
            raise ValueError(f"save_data takes a row of {len(ROW_COLUMNS)} items "
                             f"({', '.join(ROW_COLUMNS)}), not {row!r}")
        return items

    def save_data(self, row: object, ledger_check: str | None = None) -> int:
        values = [cell(v) for v in self.row_items(row)]
        with self._connect() as db:
            game_id = db.execute(
                f"INSERT INTO games (saved_at, {', '.join(ROW_COLUMNS)}, ledger_check) "
                f"VALUES (?, {', '.join('?' * len(ROW_COLUMNS))}, ?)",
                [self._now(), *values, ledger_check]).lastrowid
            db.executemany("UPDATE balance_lists SET game_id = ? WHERE id = ?",
                           [(game_id, list_id) for list_id in self.pending])
        assert game_id is not None
        self.pending.clear()
        return game_id

    def game(self, game_id: int) -> dict[str, Any]:
        """A saved game with its balance lists, for reading back."""
        with self._connect() as db:
            db.row_factory = sqlite3.Row
            row = db.execute("SELECT * FROM games WHERE id = ?", (game_id,)).fetchone()
            if row is None:
                raise LookupError(f"no game {game_id} in {self.path}")
            lists = [json.loads(r["items"]) for r in
                     db.execute("SELECT items FROM balance_lists WHERE game_id = ? ORDER BY id", (game_id,))]
        return {**dict(row), "lists": lists}
