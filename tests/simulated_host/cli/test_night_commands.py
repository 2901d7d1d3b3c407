"""How long games last and the night of several, on the command line: odds and compare
print the engine's figures at the table's pace, --games adds the night and its chart."""
import json
import re

import pytest
from PIL import Image

from simhost.table import figures

from .test_cli import ROOT, simhost

engine = pytest.importorskip("drifting_lanterns_odds")

PACE = 30  # seconds a spin, from the configuration below
EXAMPLES = ROOT / "examples"


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "pace.json").write_text(json.dumps({"timing": {"bet_seconds": 20, "spin_seconds": 10}}))
    return tmp_path


def ran(folder, *args):
    done = simhost(*args, "--config", str(folder / "pace.json"), cwd=folder)
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    return done.stdout


def length_line(length):
    return (f"half of all games end within {figures.duration(length.median * PACE)}, 9 in 10 within "
            f"{figures.duration(length.p90 * PACE)}, 99 in 100 within {figures.duration(length.p99 * PACE)}")


def night_line(night, currency="USD"):
    def cash(x):
        return figures.money(round(x, 2), currency, signed=True)

    return (f"ends the night ahead {night.chance_ahead * 100:.2f}%, behind {night.chance_behind * 100:.2f}%; "
            f"expected result {cash(night.expected_result)}; 5th percentile {cash(night.p5)}, "
            f"median {cash(night.median)}, 95th percentile {cash(night.p95)}")


def chart_of(folder, out):
    """The night's chart named in the output, checked to be a drawn PNG in the data folder."""
    path = folder / re.search(r"^Chart: +(\S*night-\S+\.png)$", out, re.M).group(1)
    assert path.parent == folder / "data" / "charts"
    with Image.open(path) as image:
        assert image.format == "PNG" and image.size[0] >= 1000
        assert len(image.convert("L").getcolors(maxcolors=1 << 16)) > 20  # more than a blank frame
    return path


def test_odds_prints_each_modes_length_and_with_games_the_night(folder):
    args = ("--base-unit", "0.5", "--balance", "100", "--goal", "15", "--max-loss", "60")
    out = ran(folder, "odds", *args, "--games", "12", "--data", "data")
    assert "How long a game lasts, at 30 s a spin:" in out
    assert "A night of 12 games in a row, each from 100 USD:" in out
    for mode in ("Normal", "Conservative"):
        length = engine.game_length(0.5, 100, 15, 60, mode=mode)
        assert f"  {mode}: {length_line(length)} (at most 1 in 100 lasts longer)" in out
        night = engine.night(engine.game_odds(0.5, 100, 15, 60, mode=mode).final_balances, 100, 12)
        assert f"  {mode}: {night_line(night)}" in out
    chart_of(folder, out)


def test_odds_without_games_shows_no_night_and_writes_nothing(folder):
    out = ran(folder, "odds", "--mode", "Normal")
    assert "How long a game lasts" in out
    assert "A night of" not in out and "Chart:" not in out
    assert not (folder / "simhost-data").exists()


def test_compare_prints_each_systems_length_and_night(folder):
    game = ("--base-unit", "2", "--balance", "100", "--goal", "20", "--max-loss", "60", "--bet", "dozen")
    out = ran(folder, "compare", *game, "--systems", "martingale,flat,labouchere,drifting-lanterns:Normal", "--games",
              "5", "--data", "data")
    lines = out.splitlines()
    nights = {}
    for name, mode, label in (("martingale", "Normal", "Martingale"), ("flat", "Normal", "Flat"),
                              ("labouchere", "Normal", "Labouchère"),
                              ("drifting-lanterns", "Normal", "Drifting Lanterns (Normal mode)")):
        length = engine.strategy_length(name, 2, 100, 20, 60, bet="dozen", mode=mode)
        assert any(line.startswith(f"  {label}: {length_line(length)}") for line in lines), label
        nights[label] = engine.night(engine.strategy_odds(name, 2, 100, 20, 60, bet="dozen", mode=mode)
                                     .final_balances, 100, 5)
    # The nights by the chance of ending ahead, best first.
    shown = [line for line in lines[lines.index("A night of 5 games in a row, each from 100 USD, by the chance "
                                                "of ending it ahead:") + 1:] if line.startswith("  ")]
    best_first = sorted(nights, key=lambda label: -nights[label].chance_ahead)
    assert shown == [f"  {label}: {night_line(nights[label])}" for label in best_first]
    chart_of(folder, out)


@pytest.mark.parametrize("command", ["odds", "compare"])
def test_a_strategy_files_game_gets_its_length(folder, command):
    # The file's own step table is stepped as the systems are: its row, or its figures, say
    # how long its game lasts, not that it was not worked out.
    file = EXAMPLES / "capped-martingale.toml"
    game = ("--base-unit", "1", "--balance", "100", "--goal", "20", "--max-loss", "60")
    systems = ("--systems", "flat") if command == "compare" else ()
    out = ran(folder, command, *game, *systems, "--strategy", str(file), "--data", "data")
    assert "not worked out" not in out
    length = engine.strategy_length(file, 1, 100, 20, 60)
    assert length.complete
    assert f"  Capped martingale: {length_line(length)} (at most 1 in 100 lasts longer)" in out.splitlines()


@pytest.mark.parametrize("command", ["odds", "compare"])
@pytest.mark.parametrize("games", ["0", "1001", "two"])
def test_a_bad_number_of_games_is_refused_in_one_line(folder, command, games):
    done = simhost(command, "--games", games, cwd=folder)
    assert done.returncode == 2
    assert "the number of games must be a whole number from 1 to 1,000" in done.stderr
    assert len(done.stderr.strip().splitlines()) == 1
