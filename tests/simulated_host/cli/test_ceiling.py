"""ceiling, run as a user runs it: the engine's ceiling, its policy line by line, its chart."""
import re

import pytest

import drifting_lanterns_odds as engine
from simhost.table import figures

from .test_cli import simhost


@pytest.fixture(scope="module")
def ran(tmp_path_factory):
    folder = tmp_path_factory.mktemp("ceiling")
    done = simhost("ceiling", "--base-unit", "2", "--balance", "100", "--goal", "40", "--max-loss", "60",
                   "--table-max", "20", "--wheel", "double", "--bets", "even,dozen,straight", "--currency", "EUR",
                   "--data", "data", cwd=folder)
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    return folder, done.stdout


def test_the_figures_are_the_engines(ran):
    _, out = ran
    best = engine.best_odds(2, 100, 40, 60, wheel="double", table_max=20, bets=["even", "dozen", "straight"])
    assert out.startswith("Base unit 2 EUR, balance 100 EUR, goal 40 EUR, loss limit 60 EUR, double-zero wheel, "
                          "table limit 20 EUR a round, even, dozen, straight bets only, one bet a spin.")
    assert f"a chance of {figures.chance(best.chance)} of reaching the goal" in out
    assert f"expected result {figures.money(best.expected_final_balance - 100, 'EUR', signed=True)}" in out
    assert f"largest stake {figures.money(best.largest_stake, 'EUR')}" in out


def test_the_policy_is_printed_stretch_by_stretch_and_drawn(ran):
    folder, out = ran
    best = engine.best_odds(2, 100, 40, 60, wheel="double", table_max=20, bets=["even", "dozen", "straight"])
    lines = out.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("Policy, at each balance"))
    printed = [line.strip() for line in lines[start + 1:start + 1 + len(best.policy)]]
    assert printed == [s.text(lambda x: figures.money(x, "EUR")) for s in best.policy]
    assert printed[0].startswith("from 42 EUR to ") or printed[0].startswith("at 42 EUR:")
    chart = re.search(r"Chart: +(\S+)", out).group(1)
    assert (folder / chart).read_bytes()[:4] == b"\x89PNG" and "/charts/ceiling-" in chart


def test_a_game_that_ends_at_once_has_no_policy_to_draw(tmp_path):
    done = simhost("ceiling", "--base-unit", "1", "--balance", "100", "--goal", "10", "--max-loss", "50",
                   "--table-max", "0.5", "--data", "data", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert "a chance of 0.00% of reaching the goal (the loss limit 0.00%, the table limit 100.00%)" in done.stdout
    assert "Policy: none, the game ends before its first spin." in done.stdout and "Chart:" not in done.stdout
