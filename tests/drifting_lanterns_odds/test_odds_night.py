"""A night of several games (drifting_lanterns_odds.night): the binomial of a two-point
game, a direct convolution in exact fractions, the mass, the expected result and the
percentiles of a real game's night, and the refusals."""
import itertools
import math
import random
from fractions import Fraction

import pytest

import drifting_lanterns_odds as odds


@pytest.mark.parametrize("games, p", [(1, 0.3), (7, 18 / 37), (100, 18 / 37), (100, 0.9)])
def test_a_two_point_game_makes_a_binomial_night(games, p):
    # Each game wins or loses 2.50 from 40: the night's result is 5 x wins - 2.50 x games.
    got = odds.night([(37.5, 1 - p), (42.5, p)], 40, games)
    assert [r for r, _ in got.results] == [2.5 * (2 * k - games) for k in range(games + 1)]
    for k, (_, q) in enumerate(got.results):
        assert q == pytest.approx(math.comb(games, k) * p ** k * (1 - p) ** (games - k), rel=1e-9, abs=1e-15)
    assert got.mass == pytest.approx(1, abs=1e-12)
    assert got.expected_result == pytest.approx(games * 5 * (p - 0.5), rel=1e-12, abs=1e-12)
    ahead = math.fsum(math.comb(games, k) * p ** k * (1 - p) ** (games - k) for k in range(games + 1) if 2 * k > games)
    assert got.chance_ahead == pytest.approx(ahead, rel=1e-9, abs=1e-15)

    def least_with(share):
        cumulative = 0.0
        for k in range(games + 1):
            cumulative += math.comb(games, k) * p ** k * (1 - p) ** (games - k)
            if cumulative >= share - 1e-12:
                return 2.5 * (2 * k - games)

    assert (got.p5, got.median, got.p95) == (least_with(0.05), least_with(0.5), least_with(0.95))


def exact_night(game, games):
    """The night by direct convolution in fractions, over the cents of each result."""
    night = {0: Fraction(1)}
    for _ in range(games):
        after = {}
        for (total, p), (result, q) in itertools.product(night.items(), game.items()):
            after[total + result] = after.get(total + result, 0) + p * q
        night = after
    return night


def test_an_uneven_game_on_a_grid_of_cents_is_the_direct_convolution():
    # Results in cents with a common step of 15 cents and gaps between them.
    rng = random.Random(7)
    cents = [-90, -45, 0, 30, 165, 300]
    weights = [Fraction(rng.randint(1, 20)) for _ in cents]
    game = {c: w / sum(weights) for c, w in zip(cents, weights)}
    start = 12.34
    got = odds.night([(round(start + c / 100, 2), float(p)) for c, p in game.items()], start, 6)
    exact = exact_night(game, 6)
    assert {round(r * 100): p for r, p in got.results} == pytest.approx(
        {c: float(p) for c, p in exact.items()}, rel=1e-9, abs=1e-15)


def test_a_real_games_night_keeps_its_mass_and_its_mean():
    game = odds.game_odds(1, 300, 30, 200, mode="Conservative", table_max=200)
    assert len(game.final_balances) > 100
    got = odds.night(game.final_balances, 300, 100)
    assert got.mass == pytest.approx(1, abs=1e-12)
    assert got.expected_result == pytest.approx(100 * (game.expected_final_balance - 300), rel=1e-12)
    assert math.fsum(r * p for r, p in got.results) == pytest.approx(got.expected_result, rel=1e-9)
    even = math.fsum(p for r, p in got.results if r == 0)
    assert got.chance_ahead + got.chance_behind + even == pytest.approx(1, abs=1e-12)
    assert got.p5 <= got.median <= got.p95


def test_one_game_is_the_game_itself():
    game = odds.strategy_odds("martingale", 1, 100, 10, 31)
    got = odds.night(game.final_balances, 100, 1)
    assert [round(r, 2) for r, _ in got.results] == [round(b - 100, 2) for b, _ in game.final_balances]
    assert [p for _, p in got.results] == pytest.approx([p for _, p in game.final_balances], rel=1e-12)
    assert got.chance_ahead == pytest.approx(game.chance, rel=1e-12)
    assert got.median == game.median_final_balance - 100


@pytest.mark.parametrize("balances, games, words", [
    ([(1, 1.0)], 0, "games must be"),
    ([(1, 1.0)], True, "games must be"),
    ([(1, 1.0)], 2.0, "games must be"),
    ([], 3, "final_balances is empty"),
])
def test_refusals(balances, games, words):
    with pytest.raises(ValueError, match=words):
        odds.night(balances, 1, games)


@pytest.mark.parametrize("final_balances, start, games", [
    ([(37.5, 19 / 37), (42.5, 18 / 37)], 40, 100),
    ([(0.1, 0.25), (0.55, 0.5), (3.4, 0.125), (9.1, 0.125)], 1.0, 60),
])
def test_the_fourier_transforms_agree_with_the_direct_convolution(monkeypatch, final_balances, start, games):
    direct = odds.night(final_balances, start, games)
    monkeypatch.setattr(odds, "_DIRECT_MOST", 0)
    by_transform = odds.night(final_balances, start, games)
    near = dict(by_transform.results)
    assert all(abs(near.get(r, 0.0) - p) < 1e-15 for r, p in direct.results)
    # Where no night can end, only the transforms' rounding.
    assert all(p < 1e-15 for r, p in by_transform.results if r not in dict(direct.results))
    assert by_transform.mass == pytest.approx(1, abs=1e-12)
    assert (by_transform.p5, by_transform.median, by_transform.p95) == (direct.p5, direct.median, direct.p95)
    assert by_transform.chance_ahead == pytest.approx(direct.chance_ahead, abs=1e-13)
