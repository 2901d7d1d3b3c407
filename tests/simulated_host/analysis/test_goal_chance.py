"""The chance of reaching the goal during a live game: the position followed from the
plug-in's balances, the chance from it, the status line and the chart's second axis."""
import io
import math
from decimal import Decimal

import drifting_lanterns_odds as odds_engine
import pytest

from simhost import Host, attach
from simhost.analysis import GoalChance, PositionTracker, Setting, positions
from simhost.table import exact, figures

from ..conftest import built

CASINO, TABLE = "SimCasino", "Roulette 1"
BASE_UNIT, BALANCE, GOAL, MAX_LOSS = 0.5, 300, 30, 200


def live_game(plugin, folder, seed, mode):
    host = Host(folder / f"host-{seed}", seed=seed, speed=math.inf, out=io.StringIO())
    setting = Setting(BASE_UNIT, BALANCE, GOAL, MAX_LOSS, mode, host.catalog.table_max(CASINO, TABLE))
    solved = positions(setting)
    host.goal_chance = GoalChance(plugin, setting, solved)
    table = host.open_table(CASINO, TABLE, "USD", BALANCE)
    with attach(plugin, host):
        built(lambda: plugin.Drifting_Lanterns_Strategy(
            CASINO, TABLE, "USD", BASE_UNIT, BALANCE, GOAL, MAX_LOSS, ["DL FTW", mode], "p@example.org",
            "v1", True))
    spins, balances = host.records.game(host.games[-1].game_id)["lists"]
    stakes = [r.staked for r in table.rounds if r.result is not None]
    return setting, solved, host.graphs[-1], balances, stakes


@pytest.mark.parametrize("mode", ["Conservative", "Normal"])
def test_chance_after_each_spin_is_the_engines_from_the_plugins_position(plugin, tmp_path, mode):
    step_downs = 0
    for seed in range(6):
        setting, solved, graph, balances, stakes = live_game(plugin, tmp_path, seed, mode)
        assert len(stakes) == len(balances) - 1 and len(graph.chances) == len(balances)
        # Before the first spin: the game's own chance.
        assert graph.chances[0] == pytest.approx(
            odds_engine.game_odds(BASE_UNIT, BALANCE, GOAL, MAX_LOSS, mode=mode,
                                  table_max=setting.table_max).chance, abs=1e-12)
        tracker = PositionTracker(plugin, BASE_UNIT, BALANCE, mode)
        for k, balance in enumerate(balances):
            if k:
                tracker.spin(balance)
            position = tracker.position()
            assert position[0] == exact(balance)
            if k < len(stakes):  # the step the tracker gives is the one whose stake the table took
                assert tracker.stake(position[2]) == stakes[k], f"seed {seed}, spin {k + 1}"
                assert graph.chances[k] == solved.odds_from(*map(float, position[:2]), position[2]).chance
        step_downs += sum(exact(BASE_UNIT) < b < a for a, b in zip(stakes, stakes[1:]))
        end = 1.0 if exact(balances[-1]) >= BALANCE + GOAL else 0.0
        assert graph.chances[-1] == end
        assert graph.status().endswith(f" | chance of the goal {figures.chance(end)}")
    # The seeds take Conservative play down a step short of the first, which Normal play never does.
    assert (step_downs > 0) == (mode == "Conservative")


def test_chart_shows_the_chance_on_axes_of_its_own_beneath_the_balance(plugin, tmp_path):
    graph = live_game(plugin, tmp_path, 1, "Conservative")[2]
    balance_axes, chance_axes = graph.figure().axes
    assert chance_axes.get_ylim() == (0, 100)
    assert "chance of reaching the goal" in " ".join(chance_axes.get_ylabel().split())
    # Beneath, not over the balance: the two lines cannot cross, nor the chance hide a note.
    assert chance_axes.get_position().y1 < balance_axes.get_position().y0
    [line] = chance_axes.get_lines()
    assert list(line.get_ydata()) == [100 * c for c in graph.chances]
    assert graph.chart is not None and graph.chart.stat().st_size > 0


def test_without_the_chance_the_status_and_chart_stay_as_they_were(plugin, tmp_path):
    host = Host(tmp_path / "host", seed=1, speed=math.inf, out=io.StringIO())
    host.open_table(CASINO, TABLE, "USD", BALANCE)
    with attach(plugin, host):
        built(lambda: plugin.Drifting_Lanterns_Strategy(
            CASINO, TABLE, "USD", BASE_UNIT, BALANCE, GOAL, MAX_LOSS, ["DL FTW", "Normal"], "p@example.org",
            "v1", True))
    [graph] = host.graphs
    assert graph.chances == [] and "chance" not in graph.status()
    assert len(graph.figure().axes) == 1


@pytest.mark.parametrize("base_unit", ["0.1", "0.3", "0.5", "2.5"])
def test_the_tracker_follows_losses_at_any_base_unit_in_whole_cents(plugin, base_unit):
    # The live play stakes whole cents: at a base unit of 0.1, 6 units are 0.60, not the
    # float 0.6000000000000001, and a balance that lost exactly that is a loss, not a win.
    unit = Decimal(base_unit)
    tracker = PositionTracker(plugin, float(base_unit), 100, "Normal")
    balance = exact(100)
    for step in (1, 2, 3):
        balance -= unit * int(plugin.bet_amount_per_step(step))
        tracker.spin(float(balance))
    assert tracker.position() == (balance, 100, 4)
