"""A game's length and a night in words (simhost.analysis.night): the wording at the table's
pace, what lies beyond the spins worked out, a game that never spins, and the chart of
nights with few and with many results."""
import pytest
from PIL import Image

from simhost.analysis.night import length_text, night_chart

engine = pytest.importorskip("drifting_lanterns_odds")


@pytest.mark.parametrize("length, words", [
    (engine.strategy_length("flat", 1, 100, 1, 1), "half of all games end within 25 s, 9 in 10 within 25 s, "
                                                  "99 in 100 within 25 s (at most 1 in 100 lasts longer)"),
    (engine.strategy_length("flat", 1, 100, 0, 5), "every game ends before its first spin"),
    # Cut after 10 spins, the 90th and 99th percentiles lie beyond them.
    (engine.strategy_length("dalembert", 1, 100, 5, 10, max_spins=10),
     "half of all games end within 3 min 20 s, 9 in 10 beyond the 10 spins worked out, 99 in 100 beyond the 10 "
     "spins worked out (at most 1 in 100 lasts longer)"),
])
def test_length_in_words_at_the_tables_pace(length, words):
    assert length_text(length, 25) == words


def test_the_cut_length_really_is_cut():
    # The case above holds only while these do.
    length = engine.strategy_length("dalembert", 1, 100, 5, 10, max_spins=10)
    assert length.median == 8 and length.p90 is None and not length.complete


@pytest.mark.parametrize("final_balances", [
    [(95, 0.5), (105, 0.5)],                                         # few results: one bar each
    engine.game_odds(1, 300, 30, 200, mode="Conservative").final_balances,  # many: in bins
])
def test_the_nights_chart_is_drawn(tmp_path, final_balances):
    start = 100 if len(final_balances) == 2 else 300
    nights = [(label, engine.night(final_balances, start, games)) for label, games in (("a", 3), ("b", 40))]
    path = night_chart(tmp_path / "charts" / "night.png", nights, title="two nights")
    with Image.open(path) as image:
        assert image.format == "PNG"
        assert len(image.convert("RGB").getcolors(maxcolors=1 << 18)) > 50
