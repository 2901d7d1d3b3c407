"""The odds page's night in a real browser: the game's length at the table's pace and the
night's figures are the engine's, the number of games follows what is typed, and a bad one
is refused beside its field."""
import drifting_lanterns_odds
import pytest

from simhost.table import figures

from .test_odds_page import ARTIFACTS, WAIT_MS, browser, page, server, type_into  # noqa: F401 (fixtures)


def wait_for_night(page, games):  # noqa: F811
    page.wait_for_function(
        """games => { const n = document.getElementById("night");
                      return n.dataset.state === "ready"
                          && document.getElementById("night-status").textContent.startsWith(`A night of ${games} games`); }""",
        arg=games, timeout=WAIT_MS)


def test_the_night_shows_the_engines_figures_and_follows_the_games_typed(page):  # noqa: F811
    odds = drifting_lanterns_odds.game_odds(1, 100, 10, 50, mode="Conservative")  # the page's first game
    length = drifting_lanterns_odds.game_length(1, 100, 10, 50, mode="Conservative")
    for games in (10, 37):
        if games != 10:
            type_into(page, "games", str(games))
        wait_for_night(page, games)
        night = drifting_lanterns_odds.night(odds.final_balances, 100, games)
        assert float(page.get_attribute("#night-ahead", "data-value")) == night.chance_ahead
        assert page.inner_text("#night-ahead") == f"{night.chance_ahead * 100:.2f}%"
        assert page.inner_text("#night-length") == (
            f"At 25 s a spin, half of all games end within {figures.duration(length.median * 25)}, 9 in 10 within "
            f"{figures.duration(length.p90 * 25)}, 99 in 100 within {figures.duration(length.p99 * 25)} "
            f"(at most 1 in 100 lasts longer).")
        assert page.locator("#night-chart rect.bar").count() >= 2
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    page.locator("#night").screenshot(path=str(ARTIFACTS / "odds-page-night.png"))


def test_a_bad_number_of_games_is_refused_beside_its_field(page):  # noqa: F811
    type_into(page, "games", "0")
    page.wait_for_selector("#night[data-state=refused]", timeout=WAIT_MS)
    assert page.inner_text("#games-error") == "the number of games must be a whole number from 1 to 1,000, not '0'"
    assert page.get_attribute("#games", "aria-invalid") is not None
    type_into(page, "games", "2")
    wait_for_night(page, 2)
    assert page.inner_text("#games-error") == ""
