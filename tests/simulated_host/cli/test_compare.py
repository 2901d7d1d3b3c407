"""compare, run as a user runs it: its rows are the engine's figures for the same game."""
import json
import re

import pytest

import drifting_lanterns_odds as engine
from simhost.analysis import ceiling, comparison, length_text
from simhost.cli import main

from .test_cli import simhost

GAME = ["--base-unit", "2", "--balance", "100", "--goal", "20", "--max-loss", "60"]


def row_of(out, label):
    """The cells of one system's row of the printed table, across its blocks."""
    lines = [line for line in out.splitlines() if line.startswith(label + "  ")]
    assert lines, label
    return [cell for line in lines for cell in re.split(r"\s{2,}", line[len(label):].strip())]


def unwrapped(out):
    return " ".join(out.split())


def first_block(out):
    """The rows of the table's first block: from its head to the first blank line."""
    lines = out.splitlines()
    head = next(k for k, line in enumerate(lines) if line.startswith("system "))
    end = lines.index("", head)
    return lines[head], lines[head + 1:end]


@pytest.fixture(scope="module")
def ran(tmp_path_factory):
    folder = tmp_path_factory.mktemp("compare")
    config = folder / "pace.json"
    config.write_text(json.dumps({"timing": {"bet_seconds": 20, "spin_seconds": 10}}))
    done = simhost("compare", *GAME, "--bet", "dozen", "--table-max", "40", "--currency", "EUR",
                   "--config", str(config), "--csv", "rows.csv", "--data", "data", cwd=folder, env={"COLUMNS": "80"})
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    return folder, done.stdout


@pytest.mark.parametrize("name, mode", [("martingale", "Normal"), ("fibonacci", "Normal"),
                                        ("drifting-lanterns", "Conservative")])
def test_each_row_is_the_engines_figures_at_the_tables_pace(ran, name, mode):
    _, out = ran
    assert max(len(line) for line in out.splitlines() if not line.startswith("Chart:")) <= 80
    label = comparison.Choice(name, mode).label
    o = engine.strategy_odds(name, 2, 100, 20, 60, bet="dozen", table_max=40, mode=mode)
    cells = row_of(out, label)
    spins_seconds = round(o.expected_spins * 30)
    assert cells[0] == f"{o.chance * 100:.2f}%" and cells[1] == f"{o.loss_limit_chance * 100:.2f}%"
    assert cells[3] == f"{o.expected_final_balance - 100:+,.2f} EUR"
    assert cells[4] == f"{o.expected_staked:,.2f} EUR" and cells[5] == f"{o.expected_spins:,.1f}"
    assert cells[6].startswith(f"{spins_seconds // 3600} h" if spins_seconds >= 3600 else f"{spins_seconds // 60} min")
    assert cells[7].endswith(" EUR") and float(cells[7].split()[0].replace(",", "")) == o.largest_stake


def test_rows_are_sorted_by_chance_with_the_proof_chart_and_csv(ran):
    folder, out = ran
    assert unwrapped(out).startswith("Base unit 2 EUR, balance 100 EUR, goal 20 EUR, loss limit 60 EUR, dozen bets, "
                                     "single-zero wheel, table limit 40 EUR a round")
    head, body = first_block(out)
    assert "table limit" in head
    chances = [float(re.search(r"\s(\d+\.\d\d)%", line).group(1)) for line in body]
    assert len(body) == len(comparison.ALL) + 1 and chances == sorted(chances, reverse=True)  # and the best possible
    assert "House edge holds: for every system above, the expected result is -1/37 of" in unwrapped(out)
    rows = comparison.read_csv((folder / "rows.csv").open(encoding="utf-8"))
    assert len(rows) == len(comparison.ALL) + 1 and [r["chance_goal"] for r in rows] == sorted((r["chance_goal"] for r in rows), reverse=True)
    flat = next(r for r in rows if r["system"] == "flat")
    o = engine.strategy_odds("flat", 2, 100, 20, 60, bet="dozen", table_max=40)
    assert (flat["chance_goal"], flat["expected_staked"]) == (o.chance, o.expected_staked)
    assert flat["expected_hours"] == o.expected_spins * 30 / 3600
    chart = re.search(r"Chart: +(\S+)", out).group(1)
    assert (folder / chart).read_bytes()[:4] == b"\x89PNG" and "/charts/compare-" in chart


def test_the_best_possible_heads_the_table_and_each_chance_is_a_share_of_it(ran):
    folder, out = ran
    best = engine.best_odds(2, 100, 20, 60, table_max=40)
    cells = row_of(out, "Best possible (any bet)")
    assert first_block(out)[1][0].startswith("Best possible (any bet)  ")
    assert cells[0] == f"{best.chance * 100:.2f}%" and cells[4] == f"{best.expected_staked:,.2f} EUR"
    shares = re.search(r"Chance of the goal as a share of the best possible \(([\d.]+)%\): "
                       r"((?:[^%]+? [\d.]+%, )*[^%]+? [\d.]+%)\.", unwrapped(out))
    assert shares.group(1) == f"{best.chance * 100:.2f}"
    listed = dict(re.findall(r"([^,]+?) ([\d.]+)%(?:, |$)", shares.group(2)))
    fib = engine.strategy_odds("fibonacci", 2, 100, 20, 60, bet="dozen", table_max=40)
    assert len(listed) == len(comparison.ALL) and listed["Fibonacci"] == f"{fib.chance / best.chance * 100:.2f}"
    rows = comparison.read_csv((folder / "rows.csv").open(encoding="utf-8"))
    assert rows[0]["system"] == "best-possible" and rows[0]["chance_goal"] == best.chance


@pytest.mark.parametrize("limit", [[], ["--table-max", "10"]])
def test_risk_answers_the_largest_goal_within_it_with_its_csv(tmp_path, limit):
    done = simhost("compare", "--risk", "20", "--base-unit", "1", "--balance", "100", "--max-loss", "100",
                   "--systems", "martingale,drifting-lanterns:Normal", *limit, "--csv", "risk.csv", "--data", "data",
                   cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    table_max = 10 if limit else None
    found = re.search(r"Martingale: goal (\d+) USD, reached", unwrapped(done.stdout))
    units = int(found.group(1))
    at, beyond = (engine.strategy_odds("martingale", 1, 100, u, 100, table_max=table_max) for u in (units, units + 1))
    assert 1 - at.chance <= 0.2 < 1 - beyond.chance
    # With the limit of 10, no goal of Drifting Lanterns is within the risk: said, not shown as safe.
    assert ("Drifting Lanterns (Normal mode): no goal qualifies" in unwrapped(done.stdout)) == bool(limit)
    rows = comparison.read_csv((tmp_path / "risk.csv").open(encoding="utf-8"))
    assert [(r["system"], r["mode"]) for r in rows][0] == ("martingale", "")
    assert (rows[0]["goal_units"], rows[0]["chance_goal"]) == (units, at.chance)
    assert f"CSV:      risk.csv" in done.stdout


def test_compare_at_a_named_table_plays_under_its_limit(tmp_path):
    config = tmp_path / "limits.json"
    config.write_text(json.dumps({"limits": {"C/T": [0.1, 500, 1000, 2000, 3000, 12]}}))
    done = simhost("compare", *GAME, "--casino", "C", "--table", "T", "--config", str(config),
                   "--systems", "martingale,drifting-lanterns:Normal", "--data", "data", cwd=tmp_path,
                   env={"COLUMNS": "80"})
    assert done.returncode == 0, done.stderr
    assert "table limit 12 USD a round" in unwrapped(done.stdout)
    head, _ = first_block(done.stdout)
    assert "table limit" in head
    for name, label in (("martingale", "Martingale"), ("drifting-lanterns", "Drifting Lanterns (Normal mode)")):
        o = engine.strategy_odds(name, 2, 100, 20, 60, table_max=12)
        assert o.table_limit_chance > 0.05  # the limit binds
        assert row_of(done.stdout, label)[:3] == [f"{v * 100:.2f}%" for v in
                                                  (o.chance, o.loss_limit_chance, o.table_limit_chance)]


def test_a_system_that_cannot_play_the_terms_is_named_with_its_reason(tmp_path):
    done = simhost("compare", "--wheel", "double", "--systems", "flat,drifting-lanterns:Normal", "--data", "d",
                   cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert ("Drifting Lanterns (Normal mode): skipped (drifting-lanterns plays as the plug-in does"
            in unwrapped(done.stdout))
    assert "the expected result is -1/19 of the expected total staked" in unwrapped(done.stdout)


def test_the_best_possibles_game_length_follows_the_systems(ran):
    _, out = ran
    best = engine.best_odds(2, 100, 20, 60, table_max=40)
    text = unwrapped(out)
    assert f"Best possible (any bet): {length_text(best.length, 30)}" in text
    assert text.index("How long a game lasts") < text.index(f"Best possible (any bet): {length_text(best.length, 30)}")


def test_systems_past_the_ceiling_are_said_first_in_the_odds_wording_and_never_solved(tmp_path, monkeypatch,
                                                                                      capsys):
    solved = []
    monkeypatch.setattr(comparison, "solve_strategy", lambda setting, progress=None: solved.append(setting))
    monkeypatch.setattr(ceiling, "best", lambda *args, **kwargs: solved.append("best"))
    monkeypatch.chdir(tmp_path)
    game = ["--base-unit", "1", "--balance", "100", "--goal", "100000", "--max-loss", "50"]
    assert main(["compare", *game, "--systems", "dalembert,drifting-lanterns:Conservative", "--data", "d"]) == 0
    out = unwrapped(capsys.readouterr().out)
    assert solved == []
    # Said before the table, each in the one wording of a game past the ceiling.
    reasons = re.findall(r"\s?(.+?): skipped \((cannot be worked out: it needs up to [\d,]+ positions of play and "
                         r"about [\d,]+ MiB, more than the host's ceiling of 500,000,000 positions of play in 1,024 "
                         r"MiB; choose a larger base unit or a smaller goal and loss limit)\)", out[:out.index("Base unit")])
    assert [label for label, _ in reasons] == ["d'Alembert", "Drifting Lanterns (Conservative mode)"]
    assert "Best possible (any bet): skipped (cannot be worked out" in out[:out.index("Base unit")]
    # odds refuses the same game at once, in the same words.
    assert main(["odds", *game, "--mode", "Conservative"]) == 2
    assert reasons[1][1] in unwrapped(capsys.readouterr().err)
