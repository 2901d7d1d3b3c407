"""Stopping solves nobody waits for any more: the page went away (its connection closed, as
when it aborts a fetch or is closed), or a newer request of the same page asked the same
question with other amounts. The engine calls a solve's progress callback about ten times a
second; the ticket raises Cancelled there, which stops the solve."""
from __future__ import annotations

import select
import socket
import threading
from collections import Counter


class Cancelled(Exception):
    """The answer is no longer wanted; `reason` says why."""


def gone(connection: socket.socket) -> bool:
    """True when the client closed its side. Its request has been read whole, so a readable
    socket means the end of the stream (or an error), never more of the request."""
    try:
        readable, _, _ = select.select([connection], [], [], 0)
        return bool(readable) and connection.recv(1, socket.MSG_PEEK) == b""
    except (OSError, ValueError):
        return True


class Ticket:
    """One request's right to go on: checked before each piece of work and by the engine."""

    def __init__(self, connection: socket.socket) -> None:
        self.connection = connection
        self.superseded = False

    def check(self) -> None:
        if self.superseded:
            raise Cancelled("a newer request of the same page asked the same question")
        if gone(self.connection):
            raise Cancelled("the page went away")

    def stopped(self) -> Cancelled | None:
        """Why the request need not go on, or None while it must."""
        try:
            self.check()
        except Cancelled as why:
            return why
        return None

    def __call__(self, done: int, total: int) -> None:  # the engine's progress(done, total)
        self.check()


class Latest:
    """The newest request per page and route; starting one supersedes the page's one before
    it on that route. `cancelled` counts the requests stopped per route, for whoever watches
    the server."""

    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._running: dict[tuple[str, str], Ticket] = {}
        self.cancelled: Counter[str] = Counter()

    def start(self, page: str | None, route: str, connection: socket.socket) -> Ticket:
        """A ticket for a request; without a page id it supersedes nothing and is never
        superseded."""
        ticket = Ticket(connection)
        if page is not None:
            with self._lock:
                older = self._running.get((page, route))
                if older is not None:
                    older.superseded = True
                self._running[(page, route)] = ticket
        return ticket

    def finish(self, page: str | None, route: str, ticket: Ticket, *, cancelled: bool) -> None:
        with self._lock:
            if page is not None and self._running.get((page, route)) is ticket:
                del self._running[(page, route)]
            if cancelled:
                self.cancelled[route] += 1

    def running(self) -> int:
        with self._lock:
            return len(self._running)
