"""The solves of the odds page, on a fixed number of worker threads with a short queue, so
that no number of requests starts more solves than the machine has cores for. A question
whose page went away or asked anew while it waited is dropped before any of its work (its
input check and the size of its chain included); a full queue refuses the newest question,
which the page asks again after a moment."""
from __future__ import annotations

import queue
import threading
from collections import deque
from typing import Any, Callable, Iterator

from .cancel import Cancelled, Ticket

SOLVERS = 2  # the machine's cores: the engine releases the interpreter's lock while it solves
WAITING = 6  # a page asks three questions at once; two pages' worth may wait


class Busy(Exception):
    """Every worker is solving and the queue is full."""


class Job:
    """One question's work. `run(job)` returns the answer, or emits lines of a streamed one
    with `job.emit`; it calls `job(done, total)` as the engine's progress callback, which
    stops it once nobody waits for it. What it emits, returns or raises reaches the request's
    handler, in order, through `results()`."""

    def __init__(self, run: Callable[[Job], Any], ticket: Ticket) -> None:
        self.run = run
        self.ticket = ticket
        self._outbox: queue.SimpleQueue[tuple[str, Any]] = queue.SimpleQueue()

    def __call__(self, done: int, total: int) -> None:
        self.ticket.check()

    def emit(self, line: object) -> None:
        self._outbox.put(("line", line))

    def work(self) -> None:
        try:
            self.ticket.check()
            self._outbox.put(("done", self.run(self)))
        except BaseException as e:  # noqa: B036 (handed to the handler, which raises it)
            self._outbox.put(("raised", e))

    def drop(self, why: Cancelled) -> None:
        self._outbox.put(("raised", why))

    def results(self) -> Iterator[tuple[str, Any]]:
        """("line", line) for each line emitted, then ("done", answer); raises what the work
        raised."""
        while True:
            kind, value = self._outbox.get()
            if kind == "raised":
                raise value
            yield kind, value
            if kind == "done":
                return


class Workers:
    def __init__(self, solvers: int = SOLVERS, waiting: int = WAITING) -> None:
        self.waiting = waiting
        self._queue: deque[Job] = deque()
        self._ready = threading.Condition()
        self._closed = False
        self._threads = [threading.Thread(target=self._serve, name=f"solver-{k}", daemon=True)
                         for k in range(solvers)]
        for thread in self._threads:
            thread.start()

    def submit(self, job: Job) -> None:
        """Queues the job, first dropping the queued ones nobody waits for; Busy when the
        queue is still full."""
        with self._ready:
            for old in list(self._queue):
                why = old.ticket.stopped()
                if why is not None:
                    self._queue.remove(old)
                    old.drop(why)
            if self._closed or len(self._queue) >= self.waiting:
                raise Busy()
            self._queue.append(job)
            self._ready.notify()

    def queued(self) -> int:
        with self._ready:
            return len(self._queue)

    def _serve(self) -> None:
        while True:
            with self._ready:
                while not self._queue and not self._closed:
                    self._ready.wait()
                if self._closed:
                    return
                job = self._queue.popleft()
            job.work()

    def close(self) -> None:
        """Drops the queued jobs; the workers end once their solves have."""
        with self._ready:
            self._closed = True
            for job in self._queue:
                job.drop(Cancelled("the server is stopping"))
            self._queue.clear()
            self._ready.notify_all()
