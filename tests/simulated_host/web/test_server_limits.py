"""The server's bounds: solves on a few workers with a short queue, a bounded number of
connections, clients that stop sending let go, an accept loop that waits while the process
is out of descriptors, and a quiet terminal."""
import errno
import http.client
import json
import socket
import threading

import pytest

from simhost import check
from simhost.web import frontend
from simhost.web.workers import Workers

from .test_odds_api import GAME, SLOW_GAME, ask, held, in_background, started  # noqa: F401 (a fixture)

WAIT = 60  # seconds: a bound for a failing test, not a speed target


@pytest.fixture
def site(tmp_path):
    (tmp_path / "site").mkdir()
    (tmp_path / "site" / "index.html").write_text("<p>page</p>")
    return tmp_path / "site", tmp_path / "form_data.txt"


def until(condition):
    for _ in range(WAIT * 20):
        if condition():
            return True
        threading.Event().wait(0.05)
    return False


def answered(server, route, fields):
    """The status and headers of a question, however its answer is shaped."""
    connection = http.client.HTTPConnection("127.0.0.1", server.server_address[1], timeout=WAIT)
    connection.request("POST", route, json.dumps(fields), {"Content-Type": "application/json"})
    response = connection.getresponse()
    response.read()
    connection.close()
    return response.status, response.headers


def test_a_full_queue_is_told_to_come_back_and_the_queued_are_then_served(site, held):
    workers = Workers(solvers=1, waiting=1)
    with started(*site, workers=workers) as server:
        running, first = in_background(lambda: ask(server, "/api/game", SLOW_GAME))
        assert held.entered.wait(WAIT)
        waiting, second = in_background(lambda: ask(server, "/api/game", {**SLOW_GAME, "page": "q"}))
        assert until(lambda: workers.queued() == 1)
        status, headers = answered(server, "/api/game", {**GAME, "page": "r"})
        assert status == 503 and headers["Retry-After"] == str(frontend.RETRY_AFTER)
        held.release.set()
        running.join(WAIT)
        waiting.join(WAIT)
        assert first[0][0] == second[0][0] == 200
        assert answered(server, "/api/game", {**GAME, "page": "r"})[0] == 200


def test_a_queued_question_asked_anew_is_dropped_before_its_check(site, held, monkeypatch):
    checked = []
    real = check.small_enough
    monkeypatch.setattr(check, "small_enough", lambda setting: (checked.append(setting.goal), real(setting)))
    workers = Workers(solvers=1, waiting=2)
    with started(*site, workers=workers) as server:
        running, _ = in_background(lambda: ask(server, "/api/game", SLOW_GAME))
        assert held.entered.wait(WAIT)
        older, dropped = in_background(lambda: ask(server, "/api/game", {**GAME, "goal": "11", "page": "q"}))
        assert until(lambda: workers.queued() == 1)
        newer, kept = in_background(lambda: ask(server, "/api/game", {**GAME, "goal": "12", "page": "q"}))
        older.join(WAIT)
        assert dropped[0][0] == 409 and "newer request" in dropped[0][1]["error"]
        held.release.set()
        newer.join(WAIT)
        running.join(WAIT)
        assert kept[0][0] == 200 and kept[0][1]["setting"]["goal"] == 12
    assert 11 not in checked and 12 in checked


def raw(server, data=b""):
    connection = socket.create_connection(("127.0.0.1", server.server_address[1]), timeout=WAIT)
    connection.sendall(data)
    return connection


def test_connections_past_the_limit_are_turned_away_at_once(site):
    with started(*site, connections=2, read_timeout=WAIT) as server:
        idle = [raw(server) for _ in range(2)]  # each holds a thread, sending nothing
        assert until(lambda: server.serving == 2)
        extra = raw(server)
        answer = extra.recv(4096)
        assert answer.startswith(b"HTTP/1.0 503") and b"Retry-After: 1" in answer
        # A request sent after the answer is read and dropped, not answered with a reset.
        extra.sendall(b"POST /submit HTTP/1.0\r\nContent-Length: 3\r\n\r\na=1")
        extra.shutdown(socket.SHUT_WR)
        assert extra.recv(4096) == b""
        for connection in [*idle, extra]:
            connection.close()
        assert until(lambda: server.serving == 0)


def test_a_client_that_stops_sending_its_body_is_let_go(site):
    with started(*site, connections=1, read_timeout=0.5) as server:
        port = server.server_address[1]
        stalled = raw(server, f"POST /submit HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nContent-Length: 100\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\n\r\na=short".encode())
        assert stalled.recv(4096) == b""  # closed by the server, unanswered
        stalled.close()
        assert not site[1].exists()
        assert until(lambda: server.serving == 0)
        with raw(server, b"GET /index.html HTTP/1.0\r\nHost: 127.0.0.1:%d\r\n\r\n" % port) as again:
            assert again.recv(4096).startswith(b"HTTP/1.0 200")  # its one slot is free again


class Exhausted:
    """A listening socket whose accept() fails as a process out of descriptors sees it."""

    def __init__(self, failures):
        self.failures = list(failures)

    def accept(self):
        failure = self.failures.pop(0)
        if failure is None:
            return socket.socket(), ("127.0.0.1", 1)
        raise OSError(failure, "accept failed")


def test_the_accept_loop_waits_longer_while_out_of_descriptors_and_not_otherwise(site):
    server = frontend.make_server(*site, 0)
    try:
        pauses = []
        server.pause = pauses.append
        real, server.socket = server.socket, Exhausted(
            [errno.EMFILE] * 7 + [None, errno.ENFILE, errno.ECONNABORTED])
        for _ in range(10):
            try:
                accepted, _ = server.get_request()
                accepted.close()
            except OSError:
                pass
        assert pauses == [0.05, 0.1, 0.2, 0.4, 0.8, 1.0, 1.0, 0.05]  # reset by a connection; none for an abort
        server.socket = real
    finally:
        server.server_close()


@pytest.mark.parametrize("log_requests", [False, True])
def test_requests_are_logged_only_when_asked(site, capfd, log_requests):
    with started(*site, log_requests=log_requests) as server:
        with raw(server, b"GET /index.html HTTP/1.0\r\nHost: 127.0.0.1:%d\r\n\r\n" % server.server_address[1]) as c:
            assert c.recv(4096).startswith(b"HTTP/1.0 200")
    logged = capfd.readouterr().err
    assert ('"GET /index.html HTTP/1.0" 200' in logged) == log_requests
    assert logged.count("\n") == int(log_requests)
