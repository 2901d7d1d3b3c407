"""The connections past the server's limit, answered 503 on one thread of their own.

A connection closed while its request is still coming in is reset, and a reset throws away
the answer the client has not read yet. So each one is answered, its writing side shut,
and then what the client sends is read and dropped until it closes (or LINGER seconds have
passed): the client reads its 503 in full, however its request was cut into packets."""
from __future__ import annotations

import queue
import selectors
import socket
import threading
import time

LINGER = 2.0  # seconds a turned-away connection is read before it is closed anyway
MOST = 256  # connections lingering at once; past it, closed at once


def answer(retry_after: int) -> bytes:
    return (b"HTTP/1.0 503 Service Unavailable\r\nRetry-After: %d\r\nContent-Length: 0\r\n"
            b"Connection: close\r\n\r\n" % retry_after)


class Doorman:
    def __init__(self, retry_after: int, *, linger: float = LINGER, most: int = MOST) -> None:
        self.reply = answer(retry_after)
        self.linger, self.most = linger, most
        self._arriving: queue.SimpleQueue[socket.socket | None] = queue.SimpleQueue()
        self._selector = selectors.DefaultSelector()
        self._thread = threading.Thread(target=self._serve, name="doorman", daemon=True)
        self._thread.start()

    def turn_away(self, connection: socket.socket) -> None:
        """Takes the connection over: called by the accept loop, returns at once."""
        self._arriving.put(connection)

    def close(self) -> None:
        self._arriving.put(None)
        self._thread.join()

    def _serve(self) -> None:
        try:
            while self._take(block=not self._selector.get_map()):
                for key, _ in self._selector.select(timeout=0.05):
                    self._drain(key.fileobj)  # type: ignore[arg-type]  # only sockets are registered
                now = time.monotonic()
                for key in list(self._selector.get_map().values()):
                    if key.data <= now:
                        self._close(key.fileobj)  # type: ignore[arg-type]  # only sockets are registered
        finally:
            for key in list(self._selector.get_map().values()):
                self._close(key.fileobj)  # type: ignore[arg-type]  # only sockets are registered
            self._selector.close()

    def _take(self, *, block: bool) -> bool:
        """Answers the connections handed over since the last look; False once closed."""
        while True:
            try:
                connection = self._arriving.get(block=block)
            except queue.Empty:
                return True
            if connection is None:
                return False
            block = False
            try:
                connection.setblocking(False)
                connection.send(self.reply)
                connection.shutdown(socket.SHUT_WR)
            except OSError:
                connection.close()
                continue
            if len(self._selector.get_map()) >= self.most:
                connection.close()
            else:
                self._selector.register(connection, selectors.EVENT_READ, time.monotonic() + self.linger)

    def _drain(self, connection: socket.socket) -> None:
        try:
            if connection.recv(65536):
                return
        except BlockingIOError:
            return
        except OSError:
            pass
        self._close(connection)  # the client has closed its side

    def _close(self, connection: socket.socket) -> None:
        self._selector.unregister(connection)
        connection.close()
