"""Capped d'Alembert and Fibonacci progressions whose place climbs without end on bets paying
2 to 1 or more: their infinite chains, solved by repeating levels, against a brute solve of
the chain cut at a high place, sampled games and the house edge."""
import pytest

import drifting_lanterns_odds as odds
from reference import systems as reference
from systems_sampling import assert_agrees_with_sampled_games
from systems_truncated import truncated_figures

# (name, (base_unit, balance, goal, max_loss), bet, wheel, table_max, the place the brute solve cuts at)
ENDLESS = [
    ("dalembert", (1, 30, 4, 6), "dozen", "single", 3, 30),
    ("dalembert", (1, 30, 3, 12), "dozen", "triple", 2, 75),
    ("dalembert", (1, 30, 6, 8), "six-line", "double", 2, 60),
    ("fibonacci", (1, 30, 6, 8), "six-line", "single", 2, 50),
    ("fibonacci", (1, 30, 4, 6), "six-line", "double", 1, 95),
]
FIGURES = ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins", "expected_final_balance",
           "expected_staked", "largest_stake", "median_final_balance")


def game(name, args, bet, wheel, table_max):
    return reference.Game(name, *args, bet=bet, wheel=wheel, table_max=table_max, when_short="cap")


@pytest.mark.parametrize("name, args, bet, wheel, table_max, highest", ENDLESS)
def test_an_endless_chain_agrees_with_its_brute_truncation(name, args, bet, wheel, table_max, highest):
    with pytest.raises(odds.Endless):  # the game's length still walks the states one by one
        odds.strategy_length(name, *args, bet=bet, wheel=wheel, table_max=table_max, when_short="cap")
    got = odds.strategy_odds(name, *args, bet=bet, wheel=wheel, table_max=table_max, when_short="cap")
    brute = truncated_figures(game(name, args, bet, wheel, table_max), highest)
    assert brute["cut"] < 1e-14  # the places above the cut hold nothing a double can tell
    for figure in FIGURES:
        assert getattr(got, figure) == pytest.approx(brute[figure], rel=1e-12, abs=1e-12), figure
    told = [(b, p) for b, p in brute["final_balances"] if p > 1e-15]
    assert [b for b, _ in got.final_balances] == [b for b, _ in told]
    for (_, p), (_, q) in zip(got.final_balances, told):
        assert p == pytest.approx(q, rel=1e-12, abs=1e-12)
    edge = 1 - 36 / reference.WHEELS[wheel]
    assert got.expected_final_balance - args[1] == pytest.approx(-edge * got.expected_staked, rel=1e-9)


def test_an_endless_chain_agrees_with_sampled_games():
    name, args, bet, wheel, table_max, _ = ENDLESS[3]
    got = odds.strategy_odds(name, *args, bet=bet, wheel=wheel, table_max=table_max, when_short="cap")
    assert_agrees_with_sampled_games(got, game(name, args, bet, wheel, table_max), seed=5)


def test_an_endless_chain_whose_levels_outgrow_the_budget_is_refused_at_once():
    # 1999 balances: the levels' dense blocks of 1999 x 1999 phases push the size past the budget.
    terms = dict(bet="dozen", table_max=5, when_short="cap")
    size = odds.strategy_size("dalembert", 1, 1000, 1000, 1000, **terms)
    assert not size.fits and size.bytes > odds.MEMORY_BUDGET
    with pytest.raises(odds.TooLarge) as refused:
        odds.strategy_odds("dalembert", 1, 1000, 1000, 1000, **terms)
    assert refused.value.bytes == size.bytes and "MiB a solve may hold" in str(refused.value)
