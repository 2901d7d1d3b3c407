"""Whole games of the plug-in on the simulated table: the table's ledger, counted from the
chips actually placed and paid, equals the plug-in's balance after every spin."""
import io
import itertools
import json
import math

import pytest

from simhost import Catalog, Host, attach
from simhost.table import GameTerms, exact

from ..conftest import PrefixWheel, built

CASINO, TABLE = "SimCasino", "Roulette 1"


def play(plugin, folder, *, seed, base_unit, number, balance=300, goal=30, max_loss=200,
         live=False, casino=CASINO, first_pockets=(), terms=None, catalog=None):
    host = Host(folder / f"host-{seed}", seed=seed, speed=math.inf, out=io.StringIO(), catalog=catalog)
    table = host.open_table(casino, TABLE, "USD", balance, terms)
    if first_pockets:
        table.wheel = PrefixWheel(first_pockets, table.wheel)
    with attach(plugin, host):
        built(lambda: plugin.Drifting_Lanterns_Strategy(
            casino, TABLE, "USD", base_unit, balance, goal, max_loss, number, "player@example.org",
            "v1", live))
    return host, table


def assert_ledger_follows_the_plugin(host, table):
    game = host.games[-1]
    spins, balances = host.records.game(game.game_id)["lists"]
    # One bet per pass and one round per pass: the k-th bet saw k results.
    assert spins == list(range(len(spins))) and len(balances) == len(spins)
    assert spins[-1] == len(table.results)
    for spin, balance in zip(spins, balances):
        assert exact(balance) == table.ledger_after[spin], f"after spin {spin}"
    assert exact(game.row[6]) == table.ledger
    settled = [r for r in table.rounds if r.result is not None]
    assert all(r.staked > 0 for r in settled)  # no round was settled without the plug-in's bet
    assert table.notices == []
    assert game.ledger.agrees, str(game.ledger)
    return [r.staked for r in settled]


@pytest.mark.parametrize("base_unit", [3, 0.3], ids=["int", "float"])
@pytest.mark.parametrize("option, mode", list(itertools.product(["DL FTW", "DL NO FTW"],
                                                                ["Conservative", "Normal"])))
def test_table_ledger_equals_plugin_balance_after_every_spin(plugin, tmp_path, base_unit, option, mode):
    balance, goal, max_loss = (round(units * base_unit, 2) for units in (400, 40, 300))
    games = [assert_ledger_follows_the_plugin(*play(
        plugin, tmp_path, seed=seed, base_unit=base_unit, number=[option, mode], balance=balance,
        goal=goal, max_loss=max_loss))
        for seed in range(8)]
    unit = exact(base_unit)
    # The seeds reach step 5 at least, where the extra doubles come in ...
    assert max(max(stakes) for stakes in games) >= 72 * unit
    # ... and only the conservative mode steps down to a lower step other than the first.
    step_downs = sum(unit < later < earlier for stakes in games for earlier, later in zip(stakes, stakes[1:]))
    assert (step_downs > 0) == (mode == "Conservative")


def test_zeros_before_any_side_still_agree(plugin, tmp_path):
    host, table = play(plugin, tmp_path, seed=1, base_unit=1, number=["DL FTW", "Conservative"],
                       first_pockets=[0, 0])
    assert table.results[:2] == [0, 0]
    assert_ledger_follows_the_plugin(host, table)


def test_live_window_gets_every_point_and_draws_the_chart(plugin, tmp_path):
    host, table = play(plugin, tmp_path, seed=2, base_unit=0.5, number=["DL NO FTW", "Normal"],
                       live=True)
    assert_ledger_follows_the_plugin(host, table)
    [graph] = host.graphs
    spins, balances = host.records.game(host.games[-1].game_id)["lists"]
    assert (graph.spins, graph.balances, graph.stake) == (spins, balances, 0)
    assert host.games[-1].chart == graph.chart and graph.chart.stat().st_size > 0


def test_records_and_report_of_a_game(plugin, tmp_path):
    host, table = play(plugin, tmp_path, seed=4, base_unit=2, number=["DL FTW", "Normal"],
                       casino="Stake_us")
    game = host.games[-1]
    saved = host.records.game(game.game_id)
    assert saved["casino"] == "Stake_us" and saved["strategy"] == "Drifting Lanterns"
    assert saved["outcome"] in ("Won", "Lost", "Table Limit", "Tied")
    assert saved["ledger_check"].startswith("table ledger and plug-in balance agree")
    report = game.report.read_text()
    assert "To: player@example.org" in report and f"Outcome:          {saved['outcome']}" in report


def test_a_game_started_with_number_0_plays_the_saved_form(plugin, tmp_path, monkeypatch):
    monkeypatch.setenv("APPDATA", str(tmp_path / "appdata"))
    form = tmp_path / "appdata" / "Marrowfield_Roulette" / "form_data.txt"
    form.parent.mkdir(parents=True)
    form.write_text(json.dumps({"option_menu_strategy": "Drifting Lanterns",
                                "Drifting_Lanterns_option": "DL NO FTW",
                                "option_menu_mode": "Conservative"}))
    from_form = play(plugin, tmp_path / "form", seed=5, base_unit=1, number=0)[1]
    assert form.read_text() == ""
    chosen = play(plugin, tmp_path / "chosen", seed=5, base_unit=1, number=["DL NO FTW", "Conservative"])[1]
    other = play(plugin, tmp_path / "other", seed=5, base_unit=1, number=["DL FTW", "Conservative"])[1]
    assert from_form.results == chosen.results
    assert from_form.ledger_after == chosen.ledger_after != other.ledger_after  # the option mattered


# Three losing spins from step 1 (stakes 1, 6 and 18) leave 75 of 100; the next stake is 36.
@pytest.mark.parametrize("max_loss, round_limit, outcome, kind, text", [
    (25, 5000, "Lost", "loss limit", "the next stake of 36 USD would take the balance 75 USD below the "
                                     "loss-limit floor of 75 USD (the starting 100 USD less the loss limit 25 USD)"),
    (90, 35, "Tied", "table limit", "the next stake of 36 USD would pass the table's limit of 35 USD on one round"),
    (90, 36, None, "", None),  # 36 is within a limit of 36: the game goes on
])
def test_the_host_names_the_stake_and_the_limit_that_ended_the_game(plugin, tmp_path, max_loss, round_limit,
                                                                   outcome, kind, text):
    terms = GameTerms(base_unit=1, balance=100, goal=10, max_loss=max_loss)
    catalog = Catalog.from_mapping({"limits": {"default": [0.1, 500, 1000, 2000, 3000, round_limit]}})
    host, table = play(plugin, tmp_path, seed=3, base_unit=1, number=["DL FTW", "Normal"], balance=100,
                       goal=10, max_loss=max_loss, live=True, first_pockets=[30, 30, 13], terms=terms,
                       catalog=catalog)
    game = host.games[-1]
    if outcome is None:
        assert len(table.results) > 3 and game.ending.kind != "table limit"
        return
    assert (game.row[7], game.spins, game.ending.kind, game.ending.text) == (outcome, 3, kind, text)
    [graph] = host.graphs
    assert (graph.goal_line, graph.floor_line) == (110, 100 - max_loss)
    assert "36" in graph.end_label and graph.chart.read_bytes()[:4] == b"\x89PNG"
    assert f"Why it ended:     {text}"[:60] in game.report.read_text()
