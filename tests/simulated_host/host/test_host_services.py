"""The host's services: records in SQLite, the e-mail outbox, the chart, the catalog, and
the host modules as the plug-in reaches them."""
import email
import io
import email.policy
import importlib
import json
import sys
from pathlib import Path

import pytest

from simhost import Catalog, Host, attach, install
from simhost.host import Outbox, Records, format_time
from simhost.table import CatalogError

REPORT = ("SimCasino", "Roulette 1", "player@example.org", "Won", "USD", 2.5, 100, 110.5, 10,
          "0:12:05", "Drifting Lanterns")
ROW = ["05/03/2024", "SimCasino", "Drifting Lanterns", 2.5, 100, 10, 110.5, "Won", "0:12:05"]


def test_records_keep_the_game_row_and_its_two_lists_exactly(tmp_path):
    records = Records(tmp_path / "r.sqlite3")
    big = 2**70
    records.save_balance([0, 1, 2])
    records.save_balance([100, 97.5, big])
    game = records.game(records.save_data([*ROW[:6], big, *ROW[7:]]))
    assert game["lists"] == [[0, 1, 2], [100, 97.5, big]]
    assert (game["date"], game["base_unit"], game["balance"], game["outcome"]) == (
        "05/03/2024", 2.5, str(big), "Won")
    second = records.game(records.save_data(ROW))
    assert second["lists"] == [] and second["id"] == game["id"] + 1


@pytest.mark.parametrize("row", [ROW[:8], "nine chars", 5])
def test_records_refuse_rows_that_are_not_nine_items(tmp_path, row):
    with pytest.raises(ValueError, match="row of 9 items"):
        Records(tmp_path / "r.sqlite3").save_data(row)


def test_report_is_an_rfc_5322_message_in_the_outbox(tmp_path):
    path = Outbox(tmp_path / "outbox").send_email(*REPORT, from_addr="Reports <reports@example.org>")
    raw = path.read_bytes()
    assert b"\r\n" in raw and b"\n" not in raw.replace(b"\r\n", b"")
    message = email.message_from_bytes(raw, policy=email.policy.default)
    assert message["To"] == "player@example.org"
    assert message["From"].addresses[0].addr_spec == "reports@example.org"
    assert message["Subject"] == "Drifting Lanterns: Won at SimCasino, table Roulette 1"
    assert message["Date"].datetime is not None and message["Message-ID"]
    body = message.get_content()
    assert "Final balance:    110.50" in body and "Base unit:        2.50" in body
    again = Outbox(tmp_path / "outbox").send_email(*REPORT, from_addr="reports@example.org")
    assert again != path


@pytest.mark.parametrize("to_addr", ["player@example.org\r\nBcc: victim@example.org",
                                     "not an address", "", None, "a@"])
def test_report_refuses_bad_addresses_and_writes_nothing(tmp_path, to_addr):
    outbox = Outbox(tmp_path / "outbox")
    report = list(REPORT)
    report[2] = to_addr
    with pytest.raises(ValueError, match="recipient"):
        outbox.send_email(*report, from_addr="reports@example.org")
    assert not (tmp_path / "outbox").exists()


def test_format_time():
    assert [format_time(s) for s in (0, 125, 3600 * 27 + 61)] == ["0 s", "2 min 5 s", "27 h 01 min"]
    with pytest.raises(ValueError):
        format_time(-1)
    with pytest.raises(TypeError):
        format_time(1.5)


def test_catalog_lookups_fall_back_from_table_to_casino_to_default():
    catalog = Catalog.from_mapping({
        "base_units": {"A/T/EUR": [3], "A/T": [2], "A": [1]},
        "limits": {"A/T": [1, 2, 3, 4, 5, 6]},
    })
    assert [catalog.base_units_for("A", "T", c) for c in ("EUR", "USD")] == [[3], [2]]
    assert catalog.base_units_for("A", "X", "EUR") == [1]
    assert catalog.base_units_for("B", "T", "EUR") == Catalog.load().base_units_for("B", "T", "EUR")
    assert catalog.limits_for("A", "T") == [1, 2, 3, 4, 5, 6]
    with pytest.raises(ValueError, match="no chips in the currency 'XYZ'"):
        catalog.chips_for("XYZ")


@pytest.mark.parametrize("data, message", [
    ({"chip": {}}, "unknown section"),
    ({"limits": {"A": [1, 2, 3]}}, "must have 6 items"),
    ({"chips": {"USD": [1, -2]}}, "not a positive amount"),
    ({"base_units": {"default": []}}, "non-empty list"),
    ({"timing": {"bet_seconds": -1}}, "number of seconds"),
    ({"timing": {"bet_secs": 1}}, "unknown timing"),
])
def test_catalog_refuses_bad_configuration(data, message):
    with pytest.raises(CatalogError, match=message):
        Catalog.from_mapping(data)


def test_catalog_file_errors_are_one_line(tmp_path):
    bad = tmp_path / "c.json"
    bad.write_text("{")
    with pytest.raises(CatalogError, match="not valid JSON"):
        Catalog.load(bad)
    with pytest.raises(CatalogError, match="cannot read"):
        Catalog.load(tmp_path / "missing.json")


def test_live_graph_draws_a_png_and_shows_status_only_on_a_terminal(host, capsys):
    from simhost.host import Live_Graph

    graph = Live_Graph.LiveGraph("Live Stats", "Drifting Lanterns", "assets/icon.ico", 100)
    assert host.clock.waiting == graph.count_down  # the table's waits are counted down on its line
    graph.update_graph("Drifting Lanterns", [0, 1, 2], [100, 99, 105], 1)
    graph.keep_alive()
    assert graph.status() == "Live Stats | Drifting Lanterns | spin 2 | balance 105 | stake 1"
    assert capsys.readouterr().out == ""  # not a terminal: no status line
    graph.run()
    assert host.clock.waiting is None
    assert graph.chart.parent == host.charts_dir
    assert graph.chart.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert host.graphs == [graph]


def test_status_line_fits_the_terminal_and_counts_down_a_wait(monkeypatch):
    from simhost.host.live_chart import LiveGraph, StatusTerminal

    class Terminal(io.StringIO):
        def isatty(self):
            return True

    screen = Terminal()
    graph = LiveGraph("Live Stats", "Drifting Lanterns", None, 100, charts=Path("unused"),
                      out=StatusTerminal(screen))
    graph.update_graph("Drifting Lanterns", [0, 1, 2, 3], [100, 94, 76, 1_004], 144)
    graph.chances = [0.62, 0.5, 0.4, 0.5]
    full = graph.status()
    assert full == ("Live Stats | Drifting Lanterns | spin 3 | balance 1004 | stake 144 "
                    "| chance of the goal 50.00%")
    assert graph.status(120) == full
    # Wider than 80 columns: the strategy's name gives way, then the end of the line.
    assert graph.status(80) == "Live Stats | spin 3 | balance 1004 | stake 144 | chance of the goal 50.00%"
    assert len(graph.status(40)) == 39 and graph.status(40).endswith("…")

    # A real-time clock tells the line each second of a wait, then that it is over.
    from simhost.table import clock as clock_module
    slept = []
    monkeypatch.setattr(clock_module._time, "sleep", slept.append)
    monkeypatch.setenv("COLUMNS", "120")
    real = clock_module.Clock(1.0)
    real.waiting = graph.count_down
    real.sleep(2.5)
    real.sleep(1)  # a pause of a second or less: no countdown
    assert slept == [1.0, 1.0, 0.5, 1]
    shown = [part for part in screen.getvalue().split(StatusTerminal.CLEAR) if part]
    assert [s.rsplit(" | ", 1)[1] for s in shown] == ["waiting 3 s", "waiting 2 s", "waiting 1 s",
                                                      "chance of the goal 50.00%"]


def test_host_modules_need_a_running_host():
    from simhost.host import Percentages

    with pytest.raises(RuntimeError, match="no simulated host is running"):
        Percentages.spin_wheel()


def test_seeded_wheel_repeats_and_is_fair(tmp_path):
    from simhost.host import Percentages

    def spins(seed, n):
        with Host(tmp_path, seed=seed).activate():
            return [Percentages.spin_wheel() for _ in range(n)]

    assert spins(3, 50) == spins(3, 50) != spins(4, 50)
    counts = [0] * 37
    for pocket in spins(5, 37 * 2000):
        counts[pocket] += 1
    expected = 2000
    chi_square = sum((c - expected) ** 2 / expected for c in counts)
    assert chi_square < 80  # 36 degrees of freedom: far above the 0.9999 quantile (about 76)


def test_install_and_attach_put_the_host_modules_before_the_plugin(tmp_path, monkeypatch):
    import types

    plugin = types.ModuleType("plugin")
    stand_in = object()
    plugin.Rotaplay = stand_in
    plugin.time = "the time module"
    host = Host(tmp_path, speed=float("inf"))
    with attach(plugin, host):
        assert plugin.Rotaplay is importlib.import_module("simhost.host.Rotaplay")
        assert plugin.Percentages is importlib.import_module("simhost.host.Percentages")
        assert plugin.time is host.clock
        assert plugin.Rotaplay.get_base_units("A", "T", "USD") == host.catalog.base_units_for("A", "T", "USD")
    assert plugin.Rotaplay is stand_in and plugin.time == "the time module"
    assert not hasattr(plugin, "Percentages")

    for name in ("Rotaplay", "Live_Graph", "Percentages"):  # put back afterwards, present or not
        monkeypatch.setitem(sys.modules, name, sys.modules.get(name))
    install()
    import Rotaplay

    assert Rotaplay is importlib.import_module("simhost.host.Rotaplay")


def test_a_game_row_is_checked_against_the_table_and_linked_to_its_report(host):
    import simhost.host.Rotaplay as R

    table = host.open_table("SimCasino", "Roulette 1", "USD", 100)
    R.can_I_bet("SimCasino", "Roulette 1")
    R.click_at_base_unit("SimCasino", "Roulette 1", "USD", 1, 100, 100, None)
    R.click_on_six("SimCasino", "Roulette 1", 6)
    R.bet_time_closed("SimCasino", "Roulette 1")
    R.can_I_bet("SimCasino", "Roulette 1")
    result = R.result_check("SimCasino", "Roulette 1", 1)
    final = 105 if 16 <= result <= 21 else 99
    R.save_balance([0, 1])
    R.save_balance([100, final])
    R.save_data(["05/03/2024", "SimCasino", "Drifting Lanterns", 1, 100, 10, final, "Tied", "0:00:25"])
    R.send_email(*REPORT, from_addr="reports@example.org")
    game = host.games[-1]
    assert game.ledger.agrees and game.ledger.points == 3
    assert host.records.game(game.game_id)["ledger_check"] == str(game.ledger)
    assert game.report.exists() and table.ledger == final

    R.save_balance([0, 1])
    R.save_balance([100, final + 1])
    R.save_data(["05/03/2024", "SimCasino", "Drifting Lanterns", 1, 100, 10, final + 1, "Tied", "0:00:25"])
    wrong = host.games[-1].ledger
    assert not wrong.agrees
    assert [str(d) for d in wrong.differences] == [
        f"after spin 1: the table holds {final}, the plug-in {final + 1}",
        f"at the end: the table holds {final}, the plug-in {final + 1}"]


def test_printed_lines_scroll_above_the_status_line():
    import io

    from simhost.host import StatusTerminal

    screen = io.StringIO()
    terminal = StatusTerminal(screen)
    terminal.show_status("spin 1")
    print("0.6", file=terminal)
    print("0.1", file=terminal)
    terminal.show_status("spin 2")
    terminal.end_status()
    # What a terminal shows: each line as it stands after its last clear.
    shown = [line.rsplit(StatusTerminal.CLEAR, 1)[-1] for line in screen.getvalue().split("\n")]
    assert shown == ["0.6", "0.1", "spin 2", ""]
