"""The odds page's JSON interface: each route's figures against the engine's, each refusal
with its field, only the server's own pages answered, concurrent requests and cancelled ones."""
import contextlib
import http.client
import json
import socket
import threading


import drifting_lanterns_odds
import pytest

from simhost.analysis import comparison
from simhost.table import figures
from simhost.web import api, frontend
from simhost.web.cancel import Cancelled

from .test_frontend_server import request


@contextlib.contextmanager
def started(site, form_file, **options):
    """The front end's server of `site`, on a free port, in a thread of its own."""
    made = frontend.make_server(site, form_file, 0, **options)
    thread = threading.Thread(target=made.serve_forever, args=(0.05,), daemon=True)
    thread.start()
    try:
        yield made
    finally:
        made.shutdown()
        made.server_close()
        thread.join()


@pytest.fixture
def served(tmp_path):
    (tmp_path / "site").mkdir()
    with started(tmp_path / "site", tmp_path / "form_data.txt") as made:
        yield made


def ask(server, route, fields):
    """POSTs the fields as the page does; the status and the decoded answer (a list of the
    lines of a streamed one)."""
    connection = http.client.HTTPConnection("127.0.0.1", server.server_address[1], timeout=60)
    connection.request("POST", route, json.dumps(fields), {"Content-Type": "application/json"})
    response = connection.getresponse()
    body = response.read().decode()
    connection.close()
    if response.getheader("Content-Type") == "application/x-ndjson":
        return response.status, [json.loads(line) for line in body.splitlines()]
    return response.status, json.loads(body)


GAME = {"base_unit": "1", "balance": "100", "goal": "10", "max_loss": "50", "mode": "Normal"}


@pytest.mark.parametrize("fields, engine", [
    (GAME, ((1, 100, 10, 50), {"mode": "Normal"})),
    ({"base_unit": "0.1", "balance": "300", "goal": "30", "max_loss": "200", "mode": "Conservative",
      "casino": "SimCasino", "table": "Roulette 1", "currency": "EUR"},
     ((0.1, 300, 30, 200), {"mode": "Conservative", "table_max": 5000})),
    ({"base_unit": "25", "balance": "1000", "goal": "500", "max_loss": "1000", "mode": "Normal",
      "casino": "SimCasino", "table": "Roulette 1"}, ((25, 1000, 500, 1000), {"mode": "Normal", "table_max": 5000})),
])
def test_a_games_figures_are_the_engines(served, fields, engine):
    status, answer = ask(served, "/api/game", fields)
    assert status == 200
    odds = drifting_lanterns_odds.game_odds(*engine[0], **engine[1])
    balance = engine[0][1]
    assert answer["chance"] == {"goal": odds.chance, "loss_limit": odds.loss_limit_chance,
                                "table_limit": odds.table_limit_chance}
    assert answer["expected_result"] == pytest.approx(odds.expected_final_balance - balance, abs=1e-9)
    assert answer["expected_staked"] == odds.expected_staked
    assert answer["expected_seconds"] == pytest.approx(25 * odds.expected_spins)
    assert answer["setting"]["table_max"] == engine[1].get("table_max")
    assert answer["setting"]["currency"] == fields.get("currency", "USD")
    # Every final balance falls in exactly one bar, and the bars are ordered and apart.
    bars = answer["final_balances"]
    assert all(low < high <= next_low for (low, high, _), (next_low, _, _) in zip(bars, bars[1:]))
    for balance_at_end, p in odds.final_balances:
        assert sum(1 for low, high, _ in bars if low <= balance_at_end < high) == 1
    assert sum(p for _, _, p in bars) == pytest.approx(1)
    assert len(bars) <= api.BINS + 1
    # Each figure's text is the command line's, written once, on the server.
    currency = fields.get("currency", "USD")
    assert answer["shown"]["chance"]["goal"] == figures.chance(odds.chance)
    assert answer["shown"]["expected_result"] == figures.money(odds.expected_final_balance - balance, currency,
                                                               signed=True)
    assert answer["shown"]["expected_time"].startswith(figures.duration(25 * odds.expected_spins) + " (25 s a spin)")
    assert f"goal {figures.money(engine[0][2], currency)}" in answer["shown"]["setting"]


def test_the_grid_streams_every_cell_once_then_done(served):
    status, lines = ask(served, "/api/grid", {"base_unit": "1", "balance": "100", "mode": "Conservative"})
    assert status == 200
    head, cells, end = lines[0], lines[1:-1], lines[-1]
    assert head["goals"] == [5, 10, 15, 20, 25, 30, 35, 40, 45, 50]
    assert head["losses"] == [10, 20, 30, 40, 50, 60, 70, 80, 90, 100]
    assert end["done"] is True
    assert sorted(tuple(c["cell"]) for c in cells) == [(i, j) for i in range(10) for j in range(10)]
    assert [c["shown"]["status"] for c in cells[::33]] == [f"Solving the grid: {k + 1} of 100 games…" for k in range(0, 100, 33)]
    best = max(cells, key=lambda c: c["chance"])
    assert f"goal {best['cell'][0] * 5 + 5} USD, loss limit {best['cell'][1] * 10 + 10} USD, " \
           f"{figures.chance(best['chance'])}" in end["shown"]["best"]
    for cell in cells[::17]:
        i, j = cell["cell"]
        odds = drifting_lanterns_odds.game_odds(1, 100, head["goals"][i], head["losses"][j], mode="Conservative")
        assert cell["chance"] == odds.chance
        assert cell["expected_result"] == pytest.approx(odds.expected_final_balance - 100, abs=1e-9)


def test_grid_cells_the_engine_refuses_say_why_and_the_others_are_solved(served, monkeypatch):
    real = api.game_odds

    def capped(setting, progress):  # as if the games with the larger goals were above the cap
        if setting.goal >= 30:
            raise api.Refused("base_unit", "this game's chain has about 20000000 states, above the cap")
        return real(setting, progress)
    monkeypatch.setattr(api, "game_odds", capped)
    status, lines = ask(served, "/api/grid", {"base_unit": "1", "balance": "100", "mode": "Normal"})
    assert status == 200 and lines[-1]["done"] is True
    goals = lines[0]["goals"]
    for cell in lines[1:-1]:
        assert ("above the cap" in cell.get("error", "")) == (goals[cell["cell"][0]] >= 30)
        assert ("chance" in cell) == (goals[cell["cell"][0]] < 30)


@pytest.mark.parametrize("fields, terms", [
    (GAME, {}),
    ({**GAME, "bet": "six-line", "wheel": "double", "when_short": "cap", "casino": "SimCasino",
      "table": "Roulette 1", "currency": "EUR"}, {"bet": "six-line", "wheel": "double", "when_short": "cap",
                                                 "table_max": 5000}),
])
def test_the_comparisons_figures_are_the_engines(served, fields, terms):
    status, lines = ask(served, "/api/comparison", fields)
    assert status == 200
    answer = lines[-1]
    # First, before any solve, the systems these terms do not allow: Drifting Lanterns plays
    # only its own wheel.
    said = [k["label"] for k in lines[0]["skipped"]]
    assert said == ([c.label for c in comparison.ALL if c.name == comparison.LANTERNS]
                    if terms.get("wheel") == "double" else [])
    assert lines[0]["skipped"] == answer["skipped"] and lines[0]["shown"]["skipped"] == answer["shown"]["skipped"]
    # Then the progress: every other system in turn, in systems and in its own work.
    steps = [line["progress"] for line in lines[1:-1] if "best" not in line["progress"]]
    assert lines[-2]["progress"]["best"] and lines[-2]["progress"]["text"].startswith("Working out the best possible")
    chosen = [c.label for c in comparison.ALL if c.label not in said]
    assert [s["name"] for s in steps if s["done"] == 0] == chosen
    assert all(s["systems"] == len(chosen) and s["text"].startswith(f"Solving system {s['system']} of {len(chosen)}: ")
               for s in steps)
    shown = {row["label"]: row for row in answer["rows"]}
    chances = [row["chance"]["goal"] for row in answer["rows"]]
    assert chances == sorted(chances, reverse=True)
    for choice in comparison.ALL:
        if choice.label not in shown:  # Drifting Lanterns plays only its own wheel and rule
            assert terms.get("wheel") == "double" and choice.name == comparison.LANTERNS
            assert choice.label in {k["label"] for k in answer["skipped"]}
            continue
        odds = drifting_lanterns_odds.strategy_odds(choice.name, 1, 100, 10, 50, mode=choice.mode, **terms)
        row = shown[choice.label]
        assert row["chance"] == {"goal": odds.chance, "loss_limit": odds.loss_limit_chance,
                                 "table_limit": odds.table_limit_chance}
        assert (row["expected_staked"], row["largest_stake"], row["median_final_balance"]) == \
            (odds.expected_staked, odds.largest_stake, odds.median_final_balance)
        assert row["expected_seconds"] == pytest.approx(25 * odds.expected_spins)
        assert row["shown"][:2] == [choice.label, figures.chance(odds.chance)]
    assert answer["setting"]["currency"] == fields.get("currency", "USD")
    assert answer["house_edge"].startswith("House edge holds")


@pytest.mark.parametrize("route, changed, field, words", [
    ("/api/comparison", {"bet": "red"}, "bet", "the bet must be one of even, dozen, six-line, straight, not 'red'"),
    ("/api/comparison", {"wheel": "quad"}, "wheel", "the wheel must be one of single, double, triple"),
    ("/api/comparison", {"when_short": "wait"}, "when_short", "the when_short must be one of stop, cap, restart"),
    ("/api/comparison", {"systems": "flat,whittaker"}, "systems", "unknown system 'whittaker'"),
    ("/api/comparison", {"goal": "10.125"}, "goal", "the goal 10.125 is not a whole number of cents"),
    ("/api/comparison", {"casino": "Nowhere", "table": "Roulette 1"}, "casino", "knows no table 'Roulette 1'"),
    ("/api/game", {"base_unit": "1.005"}, "base_unit", "the base unit 1.005 is not a whole number of cents"),
    ("/api/game", {"goal": "10.125"}, "goal", "the goal 10.125 is not a whole number of cents"),
    ("/api/game", {"balance": "lots"}, "balance", "the balance must be a number, not 'lots'"),
    ("/api/game", {"balance": ""}, "balance", "the balance must be a number, not ''"),
    ("/api/game", {"max_loss": "-5"}, "max_loss", "the loss limit must be more than 0, not -5"),
    ("/api/game", {"base_unit": "0"}, "base_unit", "the base unit must be more than 0, not 0"),
    ("/api/game", {"goal": "0"}, "goal", "the goal must be more than 0"),
    ("/api/game", {"max_loss": "150"}, "max_loss", "the loss limit 150 is more than the balance 100"),
    ("/api/game", {"base_unit": "60"}, "base_unit", "the base unit 60 is more than the loss limit 50"),
    ("/api/game", {"goal": "1e13"}, "goal", "above the largest amount the host takes"),
    ("/api/game", {"mode": "Reckless"}, "mode", "the mode must be one of Conservative, Normal, not 'Reckless'"),
    ("/api/game", {"currency": "XYZ"}, "currency", "no chips in the currency 'XYZ'"),
    ("/api/game", {"base_unit": "0.01", "balance": "100000", "goal": "10000", "max_loss": "100000"},
     "base_unit", "cannot be worked out: it needs up to"),
    ("/api/game", {"base_unit": [1]}, "base_unit", "the base unit must be a number, not [1]"),
    ("/api/game", {"table": {"name": 1}}, "table", "must be text"),
    ("/api/game", {"table": "Roulette 1"}, "casino", "name both the casino and the table"),
    ("/api/game", {"casino": "Nowhere", "table": "Roulette 1"}, "casino", "knows no table 'Roulette 1'"),
    ("/api/grid", {"base_unit": "1.001"}, "base_unit", "is not a whole number of cents"),
    ("/api/grid", {"balance": "0"}, "balance", "the balance must be more than 0"),
    ("/api/grid", {"base_unit": "200"}, "base_unit", "the base unit 200 is more than the balance 100"),
])
def test_each_refusal_names_its_field(served, route, changed, field, words):
    status, answer = ask(served, route, {**GAME, **changed})
    assert status == 400, answer
    assert answer["field"] == field and words in answer["error"], answer


@pytest.mark.parametrize("route", list(api.ROUTES))
@pytest.mark.parametrize("body", [b"[1, 2]", b"{", b"\xff", b"[" * 20000, b'{"a": ' * 40 + b"1" + b"}" * 40,
                                  b'{"base_unit": "\\ud800"}'],
                         ids=["list", "cut", "not UTF-8", "deeply nested", "nested objects", "lone surrogate"])
def test_a_question_that_is_no_sound_json_object_is_refused(served, route, body):
    connection = http.client.HTTPConnection("127.0.0.1", served.server_address[1], timeout=60)
    connection.request("POST", route, body, {"Content-Type": "application/json"})
    response = connection.getresponse()
    assert response.status == 400 and json.loads(response.read())["field"] is None


@pytest.mark.parametrize("fields, terms", [
    (GAME, {}),
    ({**GAME, "wheel": "double"}, {"wheel": "double"}),
])
def test_the_comparison_is_headed_by_the_best_possible(served, fields, terms):
    status, lines = ask(served, "/api/comparison", fields)
    assert status == 200
    best, shown = lines[-1]["best"], lines[-1]["rows"]
    odds = drifting_lanterns_odds.best_odds(1, 100, 10, 50, **terms)
    assert best["chance"] == {"goal": odds.chance, "loss_limit": odds.loss_limit_chance,
                              "table_limit": odds.table_limit_chance}
    assert best["expected_staked"] == odds.expected_staked and best["label"] == "Best possible (any bet)"
    assert [(s["label"], s["share"]) for s in best["shares"]] == [(r["label"], r["chance"]["goal"] / odds.chance)
                                                                   for r in shown]
    policy = best["policy"]
    assert policy["balances"][0] == 51 and policy["balances"][-1] == 109 and len(policy["stakes"]) == 59
    assert policy["bets"] == list(odds.bets) and policy["stakes"] == list(odds.stakes)  # base unit 1
    assert policy["stretches"] == [s.text(lambda x: figures.money(x, "USD")) for s in odds.policy]


def test_a_best_possible_too_large_to_solve_says_why(served):
    fields = {**GAME, "base_unit": "0.01", "balance": "20000", "goal": "20000", "max_loss": "20000"}
    status, lines = ask(served, "/api/comparison", {**fields, "systems": "bold"})
    assert status == 200
    answer = lines[-1]
    assert answer["best"]["label"] == "Best possible (any bet)" and "larger base unit" in answer["best"]["reason"]
    assert "chance" not in answer["best"]
    # Known from its size, and said in the first line, before any solve.
    assert lines[0]["skipped"][-1] == answer["best"]
    assert not any(line.get("progress", {}).get("best") for line in lines)
@pytest.mark.parametrize("route", list(api.ROUTES))
def test_an_amount_past_the_decimal_precision_is_refused_naming_its_field(served, route):
    status, answer = ask(served, route, {**GAME, "balance": "1e30"})
    assert status == 400
    assert answer["field"] == "balance" and "above the largest amount the host takes" in answer["error"]


TOO_LARGE = {**GAME, "base_unit": "0.01", "balance": "100000", "goal": "10000", "max_loss": "100000"}


@pytest.mark.parametrize("changed, flagged", [
    ("goal", "goal"), ("max_loss", "max_loss"), ("base_unit", "base_unit"),
    (None, "base_unit"), ("mode", "base_unit"), ("page", "base_unit"),
])
def test_a_game_too_large_is_flagged_at_the_amount_changed_last_and_names_the_amounts(served, changed, flagged):
    status, answer = ask(served, "/api/game", {**TOO_LARGE, "changed": changed} if changed else TOO_LARGE)
    assert status == 400 and answer["field"] == flagged
    for amount in ("base unit 0.01 USD", "balance 100,000 USD", "goal 10,000 USD", "loss limit 100,000 USD"):
        assert amount in answer["error"]
    assert "cannot be worked out" in answer["error"]


@pytest.mark.parametrize("method, path", [("POST", "/api/game"), ("POST", "/api/grid"), ("POST", "/api/comparison"),
                                          ("GET", "/odds/"), ("GET", "/odds/odds.js")])
@pytest.mark.parametrize("foreign", ["origin", "host"])
def test_other_sites_get_nothing_from_any_route(served, monkeypatch, method, path, foreign):
    asked = []
    monkeypatch.setattr(api, "game_odds", lambda *a: asked.append(a))
    monkeypatch.setattr(comparison, "solve_strategy", lambda *a, **k: asked.append(a))
    own = f"127.0.0.1:{served.server_address[1]}"
    headers = ([("Host", own), ("Origin", "http://evil.example")] if foreign == "origin"
               else [("Host", "evil.example"), ("Origin", "http://evil.example")])
    body = json.dumps(GAME).encode() if method == "POST" else b""
    assert request(f"http://{own}", method, path, headers + [("Content-Type", "application/json")], body) == 403
    assert asked == []


def test_the_page_is_served_from_the_package(served):
    connection = http.client.HTTPConnection("127.0.0.1", served.server_address[1], timeout=60)
    for path, kind in (("/odds/", "text/html"), ("/odds/odds.js", "javascript"), ("/odds/odds.css", "text/css")):
        connection.request("GET", path)
        response = connection.getresponse()
        assert response.status == 200 and kind in response.getheader("Content-Type")
        response.read()
    connection.request("GET", "/odds/../../cancel.py")
    response = connection.getresponse()
    assert response.status == 404


SLOW = 3  # the base unit of the games the stand-in solver holds until released


class HeldSolver:
    """The engine for every game but those of base unit SLOW, which it holds, calling the
    progress callback as the engine does, until released or cancelled."""

    def __init__(self):
        self.real = api.game_odds
        self.entered = threading.Event()
        self.release = threading.Event()
        self.stopped = threading.Event()

    def __call__(self, setting, progress):
        if setting.base_unit != SLOW:
            return self.real(setting, progress)
        self.hold(progress)
        return self.real(setting, progress)

    def strategy(self, setting, progress=None):
        """The same for a betting system's game, as the comparison asks it."""
        if setting.base_unit == SLOW:
            self.hold(progress)
        return self.real_strategy(setting, progress)

    def hold(self, progress):
        self.entered.set()
        try:
            while not self.release.wait(0.01):
                progress(0, 1)
        except Cancelled:
            self.stopped.set()
            raise


@pytest.fixture
def held(monkeypatch):
    solver = HeldSolver()
    solver.real_strategy = comparison.solve_strategy
    monkeypatch.setattr(api, "game_odds", solver)
    monkeypatch.setattr(comparison, "solve_strategy", solver.strategy)
    yield solver
    solver.release.set()


def in_background(call):
    answers = []
    thread = threading.Thread(target=lambda: answers.append(call()), daemon=True)
    thread.start()
    return thread, answers


SLOW_GAME = {**GAME, "base_unit": str(SLOW), "page": "p"}


@pytest.mark.parametrize("route", ["/api/game", "/api/grid"])
def test_a_slow_solve_does_not_hold_up_a_quick_one(served, held, route):
    slow, answers = in_background(lambda: ask(served, route, SLOW_GAME))
    assert held.entered.wait(60)
    assert ask(served, "/api/game", {**GAME, "page": "another page"})[0] == 200
    assert slow.is_alive() and answers == []  # still held while the quick one was answered
    held.release.set()
    slow.join(60)
    assert answers[0][0] == 200


@pytest.mark.parametrize("route", ["/api/game", "/api/grid", "/api/comparison"])
def test_a_newer_request_of_the_same_page_supersedes_the_older(served, held, route):
    older, answers = in_background(lambda: ask(served, route, SLOW_GAME))
    assert held.entered.wait(60)
    status, newer = ask(served, route, {**SLOW_GAME, "base_unit": "1"})
    assert status == 200
    assert held.stopped.wait(60)
    older.join(60)
    status, answer = answers[0]
    if route == "/api/game":
        assert status == 409 and "newer request" in answer["error"]
    else:  # the stream had begun: it ends with the reason instead of "done"
        assert status == 200 and "newer request" in answer[-1]["cancelled"]
    assert served.latest.cancelled == {route: 1}
    assert served.latest.running() == 0


def test_other_pages_and_routes_are_not_superseded(served, held):
    first, answers = in_background(lambda: ask(served, "/api/game", SLOW_GAME))
    assert held.entered.wait(60)
    assert ask(served, "/api/grid", {**SLOW_GAME, "base_unit": "1"})[0] == 200
    assert ask(served, "/api/game", {**SLOW_GAME, "base_unit": "1", "page": "q"})[0] == 200
    assert first.is_alive() and not held.stopped.is_set()
    held.release.set()
    first.join(60)
    assert answers[0][0] == 200


def raw_question(server, route, fields):
    """Sends a question on a bare socket, for the test to close it unanswered."""
    body = json.dumps(fields).encode()
    connection = socket.create_connection(("127.0.0.1", server.server_address[1]))
    connection.sendall(f"POST {route} HTTP/1.1\r\nHost: 127.0.0.1:{server.server_address[1]}\r\n"
                       f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n\r\n".encode() + body)
    return connection


@pytest.mark.parametrize("route", ["/api/game", "/api/grid", "/api/comparison"])
def test_a_solve_stops_when_its_page_goes_away(served, held, route):
    connection = raw_question(served, route, SLOW_GAME)
    assert held.entered.wait(60)
    connection.close()
    assert held.stopped.wait(60)
    for _ in range(600):  # the handler counts it once the solve has unwound
        if served.latest.cancelled[route]:
            break
        threading.Event().wait(0.05)
    assert served.latest.cancelled == {route: 1}


def test_the_engine_stops_a_long_solve_when_its_page_goes_away(served, monkeypatch):
    """With the real engine: a game of some 96 million states (half a minute's solve), left
    after its first progress call."""
    started, stopped = threading.Event(), threading.Event()
    real = api.game_odds

    def watched(setting, progress):
        def tick(done, total):
            started.set()
            try:
                progress(done, total)
            except Cancelled:
                stopped.set()
                raise
        return real(setting, tick)
    monkeypatch.setattr(api, "game_odds", watched)
    connection = raw_question(served, "/api/game", {"base_unit": "0.01", "balance": "5000", "goal": "500", "mode": "Normal",
                                                    "max_loss": "5000"})
    assert started.wait(120)
    connection.close()
    assert stopped.wait(120)
