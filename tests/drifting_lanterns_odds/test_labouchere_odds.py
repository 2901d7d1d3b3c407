"""Labouchère and reverse Labouchère in the exact-odds engine (strategy_odds): every figure
against the exact Fraction rendering of the rules, whatever list the series start with;
sampled games; the refusals of a bad list and of a chain that has no end or passes the cap."""
import pytest

import drifting_lanterns_odds as odds
from reference import systems as reference
from systems_sampling import assert_agrees_with_sampled_games

LISTS = ("labouchere", "reverse-labouchere")
FIGURES = ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins", "expected_final_balance",
           "expected_staked", "largest_stake", "median_final_balance")

# Tiny games (tens of states): the default list and others, a list of one number, a list
# that comes back inside a series ((2, 2): lose 4, win, lose 2), each rule when short.
GAMES = [
    ((1, 20, 8, 12), {}),
    ((1, 30, 10, 15), {"start_list": (2, 2)}),
    ((1, 20, 8, 12), {"start_list": (3,), "when_short": "cap"}),
    ((0.5, 10, 4, 6), {"table_max": 4, "when_short": "restart"}),
    ((1, 12, 6, 9), {"start_list": [1, 1], "bet": "dozen", "wheel": "double", "when_short": "restart"}),
    ((1, 12, 6, 9), {"start_list": (2, 1), "bet": "six-line", "table_max": 4, "when_short": "cap"}),
    ((1, 9, 5, 7), {"start_list": (1, 5, 1), "wheel": "double", "table_max": 3}),
]


@pytest.mark.parametrize("name", LISTS)
@pytest.mark.parametrize("args, options", GAMES, ids=[f"{a}-{o}" for a, o in GAMES])
def test_every_figure_equals_the_exact_rendering(name, args, options):
    exact = reference.exact_figures(reference.Game(name, *args, **options))
    got = odds.strategy_odds(name, *args, **options)
    assert exact["states"] > 1 or name == "reverse-labouchere"
    # Each distinct (balance, list) once: lists equal in content are one state.
    assert got.states == exact["states"]
    for figure in FIGURES:
        assert getattr(got, figure) == pytest.approx(float(exact[figure]), rel=1e-12, abs=1e-12), figure
    assert [b for b, _ in got.final_balances] == [float(b) for b, _ in exact["final_balances"]]
    for (_, p), (_, q) in zip(got.final_balances, exact["final_balances"]):
        assert p == pytest.approx(float(q), rel=1e-12, abs=1e-12)


@pytest.mark.parametrize("name", LISTS)
@pytest.mark.parametrize("args, options", [
    ((1, 100, 20, 60), {}),
    ((1, 50, 15, 30), {"bet": "dozen", "table_max": 6, "when_short": "restart", "start_list": (1, 1, 2)}),
    ((1, 50, 12, 20), {"bet": "six-line", "wheel": "double", "when_short": "cap"}),
])
def test_sampled_games_agree_within_four_standard_errors(name, args, options):
    got = odds.strategy_odds(name, *args, **options)
    game = reference.Game(name, *args, **options)
    assert_agrees_with_sampled_games(got, game, seed=29)


def test_the_lists_differ_from_one_another_and_from_their_start():
    # The reverse plays the same first stake but moves the other way; a longer start list
    # asks more of every series.
    plain = odds.strategy_odds("labouchere", 1, 100, 20, 60)
    reverse = odds.strategy_odds("reverse-labouchere", 1, 100, 20, 60)
    longer = odds.strategy_odds("labouchere", 1, 100, 20, 60, start_list=(1, 2, 3, 4, 5, 6))
    assert len({plain.chance, reverse.chance, longer.chance}) == 3
    assert plain.largest_stake > 5 and reverse.largest_stake > 5


@pytest.mark.parametrize("start_list, error, words", [
    ((), ValueError, "start_list must hold 1 to 64 numbers, not 0"),
    (tuple(range(1, 66)), ValueError, "not 65"),
    ((1, 0, 3), ValueError, "from 1 to 1073741824, not 0"),
    ((1, -2), ValueError, "not -2"),
    ((1, 2.0), ValueError, "whole base units (ints)"),
    ((True, 2), ValueError, "not True"),
    ((1, 2 ** 30 + 1), ValueError, "not 1073741825"),
    ((1, 10 ** 30), ValueError, "not 1000000000000000000000000000000"),
    ((1, "\ud800"), ValueError, r"not '\ud800'"),
    ("1234", TypeError, "start_list must be a tuple or a list of whole base units, not str"),
    (5, TypeError, "not int"),
    (iter((1, 2)), TypeError, "not tuple_iterator"),
])
def test_a_bad_start_list_says_what_to_change(start_list, error, words):
    with pytest.raises(error) as raised:
        odds.strategy_odds("labouchere", 1, 100, 10, 50, start_list=start_list)
    assert words in str(raised.value)


@pytest.mark.parametrize("name", ["flat", "oscars-grind", "drifting-lanterns"])
def test_a_start_list_for_another_system_is_refused_not_ignored(name):
    with pytest.raises(ValueError, match='start_list is for "labouchere", "reverse-labouchere" only'):
        odds.strategy_odds(name, 1, 100, 10, 50, start_list=(1, 2))


def test_an_endless_list_is_refused_before_any_work():
    told = []
    with pytest.raises(odds.Endless) as refused:
        odds.strategy_odds("labouchere", 1, 100, 20, 60, bet="dozen", table_max=5, when_short="cap",
                           progress=lambda d, t: told.append(d))
    assert 'labouchere with when_short="cap" has no end to its progression here' in str(refused.value)
    assert "table limit of 5 base units" in str(refused.value) and told == []
    # The same terms end with the reverse, and with Labouchère on an even-money bet.
    assert odds.strategy_odds("reverse-labouchere", 1, 40, 10, 20, bet="dozen", table_max=5,
                              when_short="cap").states > 0


def test_a_list_chain_past_the_cap_is_refused_naming_it():
    states = odds.strategy_odds("labouchere", 1, 100, 20, 60).states
    with pytest.raises(odds.TooLarge, match=f"more than {states - 1} states") as refused:
        odds.strategy_odds("labouchere", 1, 100, 20, 60, max_states=states - 1)
    assert refused.value.limit == states - 1
    # An exploration with no end stops at the default cap, which fits the memory budget.
    with pytest.raises(odds.TooLarge, match=r"states \(the cap\)"):
        odds.strategy_odds("labouchere", 0.5, 300, 30, 200, max_states=100_000)


@pytest.mark.parametrize("name, when_short", [("labouchere", "stop"), ("reverse-labouchere", "restart")])
def test_the_size_bounds_the_states_before_any_work(name, when_short):
    size = odds.strategy_size(name, 1, 100, 20, 60, when_short=when_short, start_list=(1, 1, 2))
    solved = odds.strategy_odds(name, 1, 100, 20, 60, when_short=when_short, start_list=(1, 1, 2))
    assert not size.counted and size.fits and solved.states <= size.states
    assert 0 < size.bytes <= odds.MEMORY_BUDGET
    # A cap whose chain could not fit the budget is refused before the walk starts.
    told = []
    with pytest.raises(odds.TooLarge, match="more than the 1024 MiB a solve may hold") as refused:
        odds.strategy_odds(name, 1, 100, 20, 60, when_short=when_short, max_states=2 ** 40,
                           progress=lambda d, t: told.append(d))
    assert told == [] and refused.value.states == 2 ** 40 and refused.value.limit == odds.MEMORY_BUDGET


@pytest.mark.parametrize("call", [
    lambda: odds.strategy_size("labouchere", 0.01, 100_000, 50_000, 50_000),
    lambda: odds.strategy_odds("reverse-labouchere", 0.01, 100_000, 50_000, 50_000),
])
def test_balances_too_wide_for_the_engine_are_refused_as_too_large(call):
    with pytest.raises(odds.TooLarge, match="too wide for the base unit"):
        call()
