"""The exact odds of the classic betting systems (drifting_lanterns_odds.strategy_odds):
published figures, the gambler's ruin, an exact Fraction rendering of the rules, sampled
games, the house edge, and the refusals."""
import json
import math
import os
import random

import pytest

import drifting_lanterns_odds as odds
from reference import odds_chain, systems as reference
from systems_sampling import assert_agrees_with_sampled_games

CLASSIC = [n for n in odds.SYSTEMS if n != "drifting-lanterns"]
LISTS = ("labouchere", "reverse-labouchere")


def solved(name, *args, **options):
    """The engine's figures, or None for a chain it proves endless (Labouchère's lists)."""
    try:
        return odds.strategy_odds(name, *args, **options)
    except odds.Endless:
        return None


@pytest.mark.parametrize("name, args, chance", [
    ("martingale", (1, 63, 1, 63), 0.978744),
    ("bold", (1, 20, 20, 20), 0.473684),
    ("flat", (1, 20, 20, 20), 0.108398),
])
def test_published_figures_on_a_double_zero_wheel(name, args, chance):
    assert odds.strategy_odds(name, *args, wheel="double").chance == pytest.approx(chance, abs=1e-6)


@pytest.mark.parametrize("base_unit, balance, goal, max_loss, wheel", [
    (1, 50, 10, 30, "single"), (0.5, 100, 7.5, 20, "double"), (2, 300, 40, 60, "single"),
])
def test_flat_is_the_gamblers_ruin(base_unit, balance, goal, max_loss, wheel):
    p = 18 / reference.WHEELS[wheel]
    ratio = (1 - p) / p
    i, n = round(max_loss / base_unit), round((max_loss + goal) / base_unit)
    expected = (ratio ** i - 1) / (ratio ** n - 1)
    got = odds.strategy_odds("flat", base_unit, balance, goal, max_loss, wheel=wheel)
    assert got.chance == pytest.approx(expected, rel=1e-10)
    assert got.loss_limit_chance == pytest.approx(1 - expected, rel=1e-10)


def test_martingale_with_stop_is_a_run_of_series():
    # Stakes 1, 2, ..., 2^(n-1) fit the loss limit: a series wins one unit unless it loses n
    # spins in a row, and the goal takes `goal` series won in a row.
    n, goal = 5, 4
    q = 19 / 37
    got = odds.strategy_odds("martingale", 1, 100, goal, 2 ** n - 1)
    assert got.chance == pytest.approx((1 - q ** n) ** goal, rel=1e-12)


TERMS = [
    ({}, (1, 6, 4, 6)),
    ({"bet": "dozen", "wheel": "double", "table_max": 3}, (1, 6, 4, 5)),
    ({"bet": "six-line", "table_max": 2}, (0.5, 3, 2.5, 2)),
    ({"bet": "even", "wheel": "double", "table_max": 2.5}, (0.5, 4, 2, 2.5)),
]


@pytest.mark.parametrize("name", CLASSIC)
@pytest.mark.parametrize("when_short", odds.WHEN_SHORT)
@pytest.mark.parametrize("options, args", TERMS, ids=[str(o) for o, _ in TERMS])
def test_every_figure_equals_the_exact_rendering(name, when_short, options, args):
    exact = reference.exact_figures(reference.Game(name, *args, when_short=when_short, **options))
    got = odds.strategy_odds(name, *args, when_short=when_short, **options)
    if not (when_short == "cap" and name in ("martingale", "grand-martingale", *LISTS)):
        assert got.states == exact["states"]  # there the engine stops counting a doubling past every limit
    for figure in ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins",
                   "expected_final_balance", "expected_staked", "largest_stake", "median_final_balance"):
        assert getattr(got, figure) == pytest.approx(float(exact[figure]), rel=1e-12, abs=1e-12), figure
    assert [b for b, _ in got.final_balances] == [float(b) for b, _ in exact["final_balances"]]
    for (_, p), (_, q) in zip(got.final_balances, exact["final_balances"]):
        assert p == pytest.approx(float(q), rel=1e-12, abs=1e-12)


SAMPLED = [("even", "single", None, "stop"), ("dozen", "double", 6, "cap"), ("even", "single", 8, "restart")]


@pytest.mark.parametrize("name", CLASSIC)
@pytest.mark.parametrize("bet, wheel, table_max, when_short", SAMPLED)
def test_sampled_games_agree_within_four_standard_errors(name, bet, wheel, table_max, when_short):
    args = (1, 40, 12, 30)
    got = solved(name, *args, bet=bet, wheel=wheel, table_max=table_max, when_short=when_short)
    if got is None:
        pytest.skip("an endless chain: see the refusals")
    game = reference.Game(name, *args, bet=bet, wheel=wheel, table_max=table_max, when_short=when_short)
    assert_agrees_with_sampled_games(got, game, seed=17)


# Drifting Lanterns plays a single-zero wheel only (its refusal of the other is tested below).
@pytest.mark.parametrize("name, bet, wheel", [
    (name, bet, wheel) for name in odds.SYSTEMS for bet in odds.BETS for wheel in odds.WHEELS
    if not (name == "drifting-lanterns" and wheel != "single")])
def test_the_house_keeps_its_edge_of_everything_staked(name, bet, wheel):
    edge = 1 - 36 / reference.WHEELS[wheel]
    staked = []
    for when_short, table_max in (("stop", None), ("cap", 7), ("restart", 5)):
        if name == "drifting-lanterns" and when_short != "stop":
            continue
        try:
            got = solved(name, 1, 60, 25, 45, bet=bet, wheel=wheel, table_max=table_max, when_short=when_short,
                         max_states=200_000 if name in LISTS else None)
        except odds.TooLarge as e:
            # Lists capped at a table's limit on an even-money bet: finite, but millions of lists,
            # past the cap once walked, or at once past the memory a cyclic chain of the cap holds.
            assert name in LISTS and ("(the cap)" in str(e) or "MiB a solve may hold" in str(e)), e
            continue
        if got is None:
            continue
        staked.append(got.expected_staked)
        assert got.expected_final_balance - 60 == pytest.approx(-edge * got.expected_staked, rel=1e-9)
    assert max(staked) > 0


@pytest.mark.parametrize("mode", ["Normal", "Conservative"])
def test_drifting_lanterns_gives_the_engines_figures_and_its_stakes(mode):
    args = (1, 100, 20, 60)
    got = odds.strategy_odds("drifting-lanterns", *args, mode=mode)
    plain = odds.game_odds(*args, mode=mode)
    assert (got.chance, got.final_balances, got.states) == (plain.chance, plain.final_balances, plain.states)
    chain = odds_chain.Chain(*args, mode=mode)
    states, _, _ = chain.explore()
    assert got.largest_stake == max(chain.stake(step) for _, _, step in states)
    below = 0.0
    for balance, p in got.final_balances:
        below += p
        if below >= 0.5:
            assert got.median_final_balance == balance
            break


def test_a_game_that_ends_at_its_start():
    at_goal = odds.strategy_odds("martingale", 1, 100, 0, 50)
    assert (at_goal.chance, at_goal.states, at_goal.expected_staked) == (1.0, 0, 0.0)
    above_table = odds.strategy_odds("flat", 1, 100, 10, 50, table_max=0.5)
    assert above_table.table_limit_chance == 1.0 and above_table.final_balances == [(100.0, 1.0)]


@pytest.mark.parametrize("call, error, words", [
    (lambda: odds.strategy_odds("labouchère", 1, 100, 10, 50), ValueError,
     'name must be one of "flat", "martingale", "grand-martingale", "dalembert", "fibonacci", '
     '"oscars-grind", "paroli", "1-3-2-6", "bold", "labouchere", "reverse-labouchere", "drifting-lanterns", '
     'not \'labouchère\''),
    (lambda: odds.strategy_odds(None, 1, 100, 10, 50), ValueError, "name must be one of"),
    (lambda: odds.strategy_odds("flat", 1, 100, 10, 50, bet="red"), ValueError,
     'bet must be one of "even", "dozen", "six-line", "straight"'),
    (lambda: odds.strategy_odds("flat", 1, 100, 10, 50, wheel="quad"), ValueError,
     'wheel must be one of "single", "double", "triple"'),
    (lambda: odds.strategy_odds("flat", 1, 100, 10, 50, rule="la-partage"), ValueError,
     "applies to a step table's even-money bets"),
    (lambda: odds.strategy_odds("flat", 1, 100, 10, 50, when_short="wait"), ValueError,
     'when_short must be one of "stop", "cap", "restart"'),
    # A falsy value that is not None is not read as the default.
    (lambda: odds.strategy_odds("flat", 1, 100, 10, 50, when_short=""), ValueError,
     'when_short must be one of "stop", "cap", "restart", not \'\''),
    (lambda: odds.strategy_odds("flat", 1, 100, 10, 50, wheel=0), ValueError,
     'wheel must be one of "single", "double", "triple", not 0'),
    (lambda: odds.strategy_odds("flat", 0.001, 100, 10, 50), ValueError, "base_unit has more than 2 decimals"),
    (lambda: odds.strategy_odds("bold", 1, 100.005, 10, 50), ValueError, "initial_balance has more than 2 decimals"),
    (lambda: odds.strategy_odds("flat", 1, 100, 10, 50, table_max=2.001), ValueError, "table_max has more than 2 decimals"),
    (lambda: odds.strategy_odds("flat", 1, 100, 10, 50, mode="fast"), ValueError, "mode must be"),
    (lambda: odds.strategy_odds("drifting-lanterns", 1, 100, 10, 50, wheel="double"), odds.NotOffered,
     'drifting-lanterns plays as the plug-in does, on a single-zero wheel with when_short="stop"'),
    (lambda: odds.strategy_odds("drifting-lanterns", 1, 100, 10, 50, when_short="cap"), odds.NotOffered,
     'choose wheel="single" and when_short="stop" for it'),
    # At the limit of 5 a win (+10, one place down) and two losses (-10, two up) climb for ever:
    # solved by its repeating levels (test_strategy_tail.py), but not walked for its length.
    (lambda: odds.strategy_length("dalembert", 1, 100, 10, 50, bet="dozen", table_max=5, when_short="cap"),
     odds.Endless, 'dalembert with when_short="cap" has no end to its progression here'),
    (lambda: odds.strategy_size("dalembert", 1, 100, 10, 50, bet="dozen", table_max="5"), TypeError,
     "table_max must be an amount"),
    (lambda: odds.strategy_odds("flat", 0.01, 0, 1e6, 1e6), odds.TooLarge, "too wide for the base unit"),
    (lambda: odds.strategy_size("flat", 0.01, 0, 1e6, 1e6), odds.TooLarge, "too wide for the base unit"),
    (lambda: odds.strategy_odds("1-3-2-6", 0.01, 2000, 2000, 2000), odds.TooLarge,
     "MiB a solve may hold: choose a larger base unit"),
    (lambda: odds.strategy_odds("flat", 1, 100, 10, 50, progress=3), TypeError, "progress must be a callable"),
])
def test_bad_input_says_what_to_change(call, error, words):
    with pytest.raises(error) as raised:
        call()
    assert words in str(raised.value)
    assert isinstance(raised.value, odds.NotPlayable) == issubclass(error, odds.NotPlayable)


@pytest.mark.parametrize("name", ["oscars-grind", "drifting-lanterns"])
def test_a_chain_above_the_cap_is_refused_before_it_is_solved(name):
    states = odds.strategy_odds(name, 1, 100, 20, 60).states
    told = []
    with pytest.raises(ValueError) as refused:
        odds.strategy_odds(name, 1, 100, 20, 60, max_states=states - 1, progress=lambda d, t: told.append(d))
    assert f"{states - 1}" in str(refused.value) and "larger base unit" in str(refused.value)
    assert all(done <= states for done in told)  # no solve began
    assert odds.strategy_odds(name, 1, 100, 20, 60, max_states=states).states == states


def test_progress_is_told_and_what_it_raises_stops_the_solve():
    calls = []
    odds.strategy_odds("oscars-grind", 1, 100, 20, 100, when_short="restart", progress=lambda d, t: calls.append((d, t)))
    assert calls and all(0 <= d <= t for d, t in calls)

    class Stop(Exception):
        pass

    def stop(done, total):
        raise Stop

    with pytest.raises(Stop):
        odds.strategy_odds("oscars-grind", 1, 100, 20, 100, when_short="restart", progress=stop)


def _figures_table():
    with open(os.path.join(os.path.dirname(__file__), "system_figures.json")) as table:
        return json.load(table)["rows"]


@pytest.mark.parametrize("row", _figures_table(),
                         ids=lambda r: f"{r['name']}-{r['when_short']}-{'-'.join(map(str, r['game']))}-"
                                       f"{r['terms'].get('bet', 'even')}")
def test_every_figure_equals_the_table_kept_from_the_engine_before(row):
    # tests/system_figures.json: written by tools/system_figures.py with the engine that
    # solved every system by one sparse LU per component.
    got = odds.strategy_odds(row["name"], *row["game"], when_short=row["when_short"], **row["terms"])
    assert got.states == row["states"]
    for figure in ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins",
                   "expected_final_balance", "expected_staked", "largest_stake", "median_final_balance"):
        assert getattr(got, figure) == pytest.approx(row[figure], rel=1e-12, abs=1e-12), figure
    assert [b for b, _ in got.final_balances] == [b for b, _ in row["final_balances"]]
    for (_, p), (_, q) in zip(got.final_balances, row["final_balances"]):
        assert p == pytest.approx(q, rel=1e-12, abs=1e-12)


def test_a_progress_that_raises_mid_solve_stops_a_large_game():
    class Stop(Exception):
        pass

    told = []

    def stop_midway(done, total):
        told.append((done, total))
        if 0 < done < total:
            raise Stop

    with pytest.raises(Stop):
        odds.strategy_odds("oscars-grind", 0.5, 300, 30, 200, progress=stop_midway)
    assert 0 < told[-1][0] < told[-1][1]


@pytest.mark.parametrize("name, args, options", [
    # The stake cut to the table's limit empties the room above the floor or reaches the
    # goal within two spins; once refused as a progression with no end.
    ("fibonacci", (5, 120, 70, 75), {"bet": "six-line", "wheel": "double", "table_max": 115}),
    ("dalembert", (1, 6, 4, 5), {"bet": "dozen", "wheel": "double", "table_max": 3}),
    ("dalembert", (0.5, 3, 2.5, 2), {"bet": "six-line", "table_max": 2}),
])
def test_a_capped_game_with_a_finite_chain_is_solved_exactly(name, args, options):
    exact = reference.exact_figures(reference.Game(name, *args, when_short="cap", **options))
    got = odds.strategy_odds(name, *args, when_short="cap", **options)
    assert got.states == exact["states"]
    for figure in ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins", "expected_staked"):
        assert getattr(got, figure) == pytest.approx(float(exact[figure]), rel=1e-12, abs=1e-12), figure


@pytest.mark.parametrize("row", _figures_table()[::3],
                         ids=lambda r: f"{r['name']}-{r['when_short']}-{'-'.join(map(str, r['game']))}-"
                                       f"{r['terms'].get('bet', 'even')}")
def test_the_size_told_before_any_work_bounds_the_states_solved(row):
    size = odds.strategy_size(row["name"], *row["game"], when_short=row["when_short"], **row["terms"])
    assert size.fits and not size.counted
    assert size.states >= row["states"] and size.largest_level <= size.states


@pytest.mark.parametrize("name, args, options", [
    ("oscars-grind", (1, 400, 40, 200), {}),
    ("oscars-grind", (1, 200, 20, 100), {"when_short": "restart", "bet": "dozen", "wheel": "double"}),
    ("dalembert", (1, 400, 40, 200), {"when_short": "cap"}),
    ("martingale", (0.5, 300, 30, 200), {"when_short": "restart", "table_max": 40}),
])
def test_the_size_of_larger_games_bounds_their_states_closely(name, args, options):
    size = odds.strategy_size(name, *args, **options)
    states = odds.strategy_odds(name, *args, **options).states
    assert states <= size.states <= 7 * states


@pytest.mark.parametrize("name", ["dalembert", "fibonacci"])
@pytest.mark.parametrize("args, options", [
    ((1, 100, 40, 200), {}),
    ((0.5, 100, 10, 30), {"table_max": 5}),
    ((1, 100, 20, 60), {"bet": "dozen", "table_max": 30}),
])
def test_a_capped_progressions_size_is_within_twice_its_states(name, args, options):
    # The bound from the terms once counted every place up to the runaway at every balance.
    size = odds.strategy_size(name, *args, when_short="cap", **options)
    states = odds.strategy_odds(name, *args, when_short="cap", **options).states
    assert states <= size.states <= 2 * states


def test_one_size_call_for_every_strategy_answers_past_the_budget_at_once():
    lanterns = odds.strategy_size("drifting-lanterns", 0.01, 750000, 0.01, 750000, mode="Conservative")
    assert lanterns == odds.game_size(0.01, 750000, 0.01, 750000, mode="Conservative", count=False)
    assert not lanterns.fits and lanterns.bytes > odds.MEMORY_BUDGET
    grind = odds.strategy_size("oscars-grind", 0.01, 1000, 1000, 1000)
    assert not grind.fits
    with pytest.raises(odds.TooLarge) as refused:
        odds.strategy_odds("oscars-grind", 0.01, 1000, 1000, 1000)
    assert (refused.value.bytes, refused.value.states, refused.value.limit) == (
        grind.bytes, grind.states, odds.MEMORY_BUDGET)
    assert "MiB a solve may hold" in str(refused.value)
