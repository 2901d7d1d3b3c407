"""The pieces behind the exact-odds commands: the ranking of candidates and its verdict on
the plug-in's pick, the grid's axes, the estimate's interval."""
from dataclasses import replace
from decimal import Decimal
from types import SimpleNamespace

import pytest

from simhost.analysis.report import ends_text
from simhost.analysis import (DEFAULT_GOALS, DEFAULT_LOSSES, BadSetting, Ranking, Setting, axis, default_bounds, solve,
                          compute, solve_all, verdict, wilson)


def ranking(chances, mode="Conservative"):
    odds = [SimpleNamespace(chance=c) for c in chances.values()]
    return Ranking(list(chances), {mode: odds}, mode)


@pytest.mark.parametrize("chances, pick, estimates, expected", [
    # The exact best is another candidate: say so, whatever the estimates.
    ({0.2: 0.7087, 0.5: 0.7332}, 0.2, {0.2: 70.3, 0.5: 69.1},
     "For Conservative play the exact best base unit is 0.50 (73.32%), not the plug-in's pick 0.20 (70.87%)."),
    # The pick is the exact best, but the runner-up's estimate lies inside its 95% interval.
    ({0.2: 0.7087, 0.5: 0.7332}, 0.5, {0.2: 72.9, 0.5: 73.5},
     "The plug-in's pick 0.50 is also the exact best for Conservative play, but its lead was within "
     "its estimate's noise: the estimate of 0.20 lies inside its 95% interval 72.63% to 74.36%."),
    # The pick is the exact best and clearly ahead of the others' estimates.
    ({0.2: 0.7087, 0.5: 0.7332}, 0.5, {0.2: 70.0, 0.5: 73.5}, None),
    # A tie with an earlier candidate does not make the pick wrong.
    ({1: 0.6, 2: 0.6}, 2, {1: 50.0, 2: 60.0}, None),
])
def test_verdict_on_the_plugins_pick(chances, pick, estimates, expected):
    assert verdict(ranking(chances), pick, estimates) == expected


@pytest.mark.parametrize("table_order, chances, best", [
    # Equal chances: the table's order decides, whichever way the table lists its units.
    ([0.5, 1, 2], [0.70, 0.70, 0.60], 0.5),
    ([2, 1, 0.5], [0.70, 0.70, 0.60], 2),
    ([1, 2, 5], [0.60, 0.71, 0.71], 2),
    ([5, 2, 1], [0.71, 0.60, 0.71], 5),
    # Equal up to rounding in the last bits is equal.
    ([0.1, 0.2], [0.7 + 1e-15, 0.7], 0.1),
    ([0.2, 0.1], [0.7 - 1e-15, 0.7], 0.2),
])
def test_ranking_breaks_a_tie_by_the_tables_order(table_order, chances, best):
    ranked = ranking(dict(zip(table_order, chances)))
    assert ranked.best() == best
    assert [ranked.candidates[k] for k in ranked.order()][0] == best


@pytest.mark.parametrize("low, high, points, expected", [
    (5, 50, 10, [5, 10, 15, 20, 25, 30, 35, 40, 45, 50]),
    (0.05, 0.1, 3, [0.05, 0.08, 0.1]),  # whole cents, an int where the amount is whole
    (1, 1.02, 6, [1, 1.01, 1.02]),  # no amount twice
    (7.5, 7.5, 1, [7.5]),
    # Inner points at the step's grain: whole amounts, not 30.77 or 244.23.
    (20, 400, 14, [20, 49, 78, 108, 137, 166, 195, 225, 254, 283, 312, 342, 371, 400]),
    (1, 2, 5, [1, 1.2, 1.5, 1.8, 2]),
])
def test_grid_axis_in_whole_cents(low, high, points, expected):
    values = axis(low, high, points, "goals")
    assert values == expected
    assert [type(v) for v in values] == [type(v) for v in expected]


@pytest.mark.parametrize("balance, share, expected", [
    (100, DEFAULT_GOALS, (5, 50)),
    (100, DEFAULT_LOSSES, (10, 100)),
    (307.7, DEFAULT_GOALS, (15, 150)),  # two significant figures
    (10, DEFAULT_GOALS, (0.5, 5)),
    (0.1, DEFAULT_GOALS, (0.01, 0.05)),
])
def test_default_grid_bounds_are_round_shares_of_the_balance(balance, share, expected):
    assert default_bounds(balance, share) == expected


def test_grid_the_engine_could_not_play_is_refused():
    with pytest.raises(BadSetting, match="from 1 to 40"):
        axis(1, 2, 41, "goals")


@pytest.mark.parametrize("percentage, low, high", [
    (50.0, 49.02, 50.98),
    (0.0, 0.0, 0.04),     # no success still leaves room above 0
    (100.0, 99.96, 100.0),
])
def test_confidence_interval_of_an_estimate(percentage, low, high):
    assert [round(bound, 2) for bound in wilson(percentage)] == [low, high]


CELLS = [Setting(1, 100, goal, loss, mode, limit)
         for goal in (5, 20, 40) for loss in (20, 60) for mode, limit in (("Normal", None), ("Conservative", 8))]


def test_cells_solved_side_by_side_are_those_solved_in_turn():
    counted = []
    together = solve_all(CELLS, lambda done, total: counted.append((done, total)))
    assert [o.chance for o in together] == [solve(s).chance for s in CELLS]
    assert [o.expected_final_balance for o in together] == [solve(s).expected_final_balance for s in CELLS]
    # One bar: it starts at nothing and counts every cell once, up to all of them.
    assert counted == [(n, len(CELLS)) for n in range(len(CELLS) + 1)]


@pytest.mark.parametrize("refused", [[3], [2, 7], [len(CELLS) - 1]])
def test_a_refused_cell_refuses_the_grid_naming_the_first(refused):
    cells = [replace(s, goal=Decimal(f"{s.goal}.005")) if i in refused else s for i, s in enumerate(CELLS)]
    with pytest.raises(BadSetting, match=rf"goal {CELLS[refused[0]].goal}\.005"):
        solve_all(cells)


def test_every_cell_of_a_grid_plays_under_the_tables_limit():
    # A limit of 5 ends most games of these goals at the table: a cell that forgot it would
    # show the chance of a game without a limit, far higher.
    limited = Setting(1, 100, 0, 0, "Normal", 5)
    grid = compute(limited, [10, 30], [20, 50])
    for i, goal in enumerate(grid.goals):
        for j, loss in enumerate(grid.losses):
            assert grid.odds[i][j] == solve(replace(limited, goal=goal, max_loss=loss))
    assert grid.odds[1][1].table_limit_chance > 0.5


@pytest.mark.parametrize("when_short, limit, says, never", [
    ("stop", 5, "stops at the loss limit when its next stake would take the balance below it, and at the "
                "table's limit", "the most allowed"),
    ("cap", 5, "below the loss limit or be above the table's limit, the most allowed is staked instead",
     "when its next stake would take"),
    ("restart", None, "the progression starts over from its first stake", "table's limit"),
])
def test_the_report_says_how_a_game_ends_by_what_a_short_stake_does(when_short, limit, says, never):
    text = ends_text(Setting(1, 100, 10, 50, table_max=limit, when_short=when_short, strategy="martingale"))
    assert says in text and never not in text
