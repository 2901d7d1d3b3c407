"""The odds page's night (POST /api/night): the game's length and the night's figures are
the engine's, the bars hold the nights shown, and each refusal names its field."""
import drifting_lanterns_odds
import pytest

from .test_odds_api import ask, served  # noqa: F401 (the fixture)

GAME = {"base_unit": "0.5", "balance": "100", "goal": "15", "max_loss": "60", "mode": "Conservative"}


@pytest.mark.parametrize("games", [1, 25])
def test_the_nights_figures_are_the_engines(served, games):  # noqa: F811
    status, answer = ask(served, "/api/night", {**GAME, "games": str(games)})
    assert status == 200, answer
    length = drifting_lanterns_odds.game_length(0.5, 100, 15, 60, mode="Conservative")
    assert answer["length"] == {"median": length.median, "p90": length.p90, "p99": length.p99,
                                "spins_stepped": length.spins_stepped, "complete": True}
    assert answer["seconds_per_spin"] == 25 and answer["games"] == games
    odds = drifting_lanterns_odds.game_odds(0.5, 100, 15, 60, mode="Conservative")
    night = drifting_lanterns_odds.night(odds.final_balances, 100, games)
    shown = answer["night"]
    assert {k: shown[k] for k in ("chance_ahead", "chance_behind", "expected_result", "p5", "median", "p95")} == {
        "chance_ahead": night.chance_ahead, "chance_behind": night.chance_behind,
        "expected_result": night.expected_result, "p5": night.p5, "median": night.median, "p95": night.p95}
    # The bars, ordered and apart, hold every night from the first thousandth to the last.
    bars = shown["results"]
    assert all(low < high <= next_low for (low, high, _), (next_low, _, _) in zip(bars, bars[1:]))
    low, high = night.percentile(0.001), night.percentile(0.999)
    inside = sum(p for r, p in night.results if low <= r <= high)
    assert sum(p for _, _, p in bars) == pytest.approx(inside, abs=1e-12)
    assert inside > 0.998


@pytest.mark.parametrize("changed, field, words", [
    ({"games": "0"}, "games", "the number of games must be a whole number from 1 to 1,000"),
    ({"games": "many"}, "games", "the number of games must be a whole number"),
    ({"games": ""}, "games", "the number of games must be a whole number"),
    ({"games": "3", "goal": "ten"}, "goal", "the goal must be a number"),
])
def test_each_refusal_names_its_field(served, changed, field, words):  # noqa: F811
    status, answer = ask(served, "/api/night", {**GAME, **changed})
    assert status == 400
    assert answer["field"] == field and words in answer["error"]
