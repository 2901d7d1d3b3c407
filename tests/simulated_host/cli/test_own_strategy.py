"""A player's own strategy file on the command line: odds --strategy and compare --strategy
print the engine's figures of its step table, and the one input check refuses what does not
apply before any work."""
import json
import re

import pytest

from .test_cli import ROOT, simhost

engine = pytest.importorskip("drifting_lanterns_odds")

EXAMPLES = ROOT / "examples"
GAME = ["--base-unit", "1", "--balance", "100", "--goal", "20", "--max-loss", "60"]


def cells_of(out, label):
    # The row of a table: the label, then its cells two spaces or more apart.
    line = next(line for line in out.splitlines() if re.match(rf"\s*{re.escape(label)}\s{{2,}}\S", line))
    return re.split(r"\s{2,}", line.strip()[len(label):].strip())


@pytest.mark.parametrize("file, options, wheel, rule", [
    ("en-prison-flat.toml", [], "single", "en-prison-held"),
    ("en-prison-flat.toml", ["--rule", "la-partage", "--wheel", "double"], "double", "la-partage"),
    ("double-streets-dozen.toml", ["--wheel", "triple"], "triple", "none"),
])
def test_odds_prints_the_step_tables_figures(tmp_path, file, options, wheel, rule):
    done = simhost("odds", *GAME, "--strategy", str(EXAMPLES / file), *options, cwd=tmp_path)
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    o = engine.strategy_odds(EXAMPLES / file, 1, 100, 20, 60, wheel=wheel, rule=rule)
    assert f"{wheel}-zero wheel, rule {rule}" in done.stdout
    assert cells_of(done.stdout, "reaches the goal (a balance of 120 USD)") == [f"{o.chance * 100:.2f}%"]
    assert cells_of(done.stdout, "expected result per game") == [f"{o.expected_final_balance - 100:+,.2f} USD"]
    for kind, staked in o.staked_by_bet.items():
        assert cells_of(done.stdout, f"expected staked on {kind} bets") == [f"{staked:,.2f} USD"]


def test_compare_puts_the_files_row_beside_the_systems(tmp_path):
    done = simhost("compare", *GAME, "--systems", "flat,martingale", "--strategy",
                   str(EXAMPLES / "en-prison-flat.toml"), "--data", "data", cwd=tmp_path)
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    o = engine.strategy_odds(EXAMPLES / "en-prison-flat.toml", 1, 100, 20, 60)
    cells = cells_of(done.stdout, "En prison flat bet")
    assert cells[0] == f"{o.chance * 100:.2f}%" and cells[2] == f"{o.expected_final_balance - 100:+,.2f} USD"
    text = " ".join(done.stdout.split())
    assert "En prison flat bet under the rule en-prison-held on even money." in text
    # Its edge is en prison's, not the wheel's, and the proof says so.
    assert re.search(r"House edge holds: .*-1/37 .*for En prison flat bet: each kind of bet's own edge under the "
                     r"rule en-prison-held", text)


@pytest.mark.parametrize("command, options, message", [
    ("odds", ["--rule", "la-partage"], "a house rule on even money applies to the bets of a strategy file"),
    ("compare", ["--rule", "la-partage"], "a house rule on even money applies to the bets of a strategy file"),
    ("odds", ["--wheel", "triple"], "--wheel applies to a strategy file"),
    ("odds", ["--strategy", "absent.toml"], "absent.toml: cannot read the strategy file"),
    ("compare", ["--strategy", str(EXAMPLES / "capped-martingale.toml"), "--rule", "en-prison"],
     "the house rule must be one of none, la-partage"),
    ("odds", ["--strategy", "bad.toml"], "bad.toml, step 1, bets[1].pockets: pockets 1, 2 do not form a street"),
])
def test_what_does_not_apply_is_refused_before_any_work(tmp_path, command, options, message):
    (tmp_path / "bad.toml").write_text('[[steps]]\nbets = [{ bet = "street", pockets = [1, 2] }]\nup = 1\ndown = 1\n')
    done = simhost(command, *GAME, *options, cwd=tmp_path)
    assert done.returncode == 2 and message in done.stderr, done.stderr
    assert done.stdout == ""


@pytest.mark.parametrize("command", ["odds", "compare"])
@pytest.mark.parametrize("typed, unit, which", [([], 2, "2 USD (the strategy file's)"),
                                                (["--base-unit", "1"], 1, "1 USD (as typed, not the strategy file's)")])
def test_a_strategy_files_base_unit_applies_unless_one_is_typed(tmp_path, command, typed, unit, which):
    file = tmp_path / "flat.toml"
    file.write_text((EXAMPLES / "en-prison-flat.toml").read_text().replace('rule = ', 'base_unit = 2\nrule = '))
    done = simhost(command, *typed, "--balance", "100", "--goal", "20", "--max-loss", "60", "--strategy", str(file),
                   *(["--systems", "flat"] if command == "compare" else []), "--data", "data", cwd=tmp_path)
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    assert f"base unit {which}".lower() in " ".join(done.stdout.split()).lower()
    o = engine.strategy_odds(file, unit, 100, 20, 60)
    label = "En prison flat bet" if command == "compare" else "reaches the goal (a balance of 120 USD)"
    assert cells_of(done.stdout, label)[0] == f"{o.chance * 100:.2f}%"


@pytest.mark.parametrize("command", ["odds", "compare"])
def test_the_table_limit_is_said_to_hold_each_bet_of_a_step(tmp_path, command):
    # A table taking 5 USD: two bets of 3 USD on one step play, as the engine holds each bet
    # to the limit, and the words say so (a system's one bet is a round's stake).
    config = tmp_path / "limits.json"
    config.write_text(json.dumps({"limits": {"C/T": [0.1, 500, 1000, 2000, 3000, 5]}}))
    file = tmp_path / "colours.toml"
    file.write_text('name = "Both colours"\n[[steps]]\n'
                    'bets = [{ bet = "red", stake = 3 }, { bet = "black", stake = 3 }]\nup = 1\ndown = 1\n')
    done = simhost(command, *GAME, "--casino", "C", "--table", "T", "--config", str(config), "--strategy", str(file),
                   *(["--systems", "flat"] if command == "compare" else []), "--data", "data", cwd=tmp_path)
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    assert engine.strategy_odds(file, 1, 100, 20, 60, table_max=5).table_limit_chance == 0
    text = " ".join(done.stdout.split())
    if command == "odds":
        assert "table limit 5 USD a bet" in text and "a round" not in text
        assert cells_of(done.stdout, "stops at the table's limit (5 USD a bet)") == ["0.00%"]
    else:
        assert "table limit 5 USD a round" in text  # the terms of every row
        assert "Both colours: the table limit holds each of a step's bets (5 USD a bet), not their total." in text
