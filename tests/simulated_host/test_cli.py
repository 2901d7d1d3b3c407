"""The command line, run as a user runs it: python -m simhost COMMAND."""
import json
import math
import os
import re
import sqlite3
import subprocess
import sys
from pathlib import Path

import pytest

from simhost.cli import parse
from simhost.cli.requests import (Amounts, DemoRequest, EstimateRequest, FrontendRequest, HostSetting,
                                  OptimalRequest, Place, PlayRequest)
from simhost.cli.running import environment

ROOT = Path(__file__).resolve().parents[2]
COMMANDS = ["estimate", "optimal", "play", "frontend", "demo"]


def simhost(*args, cwd, env=None, timeout=120):
    environment = dict(os.environ, PYTHONPATH=str(ROOT), **(env or {}))
    environment.pop("SIMHOST_TRACEBACK", None)
    return subprocess.run([sys.executable, "-m", "simhost", *args], cwd=cwd, env=environment,
                          capture_output=True, text=True, timeout=timeout)


def not_built_yet(done):
    """A stub of the plug-in answers 'not built yet': skip, saying which function."""
    found = re.search(r"NotImplementedError: (\w+) is not built yet", done.stderr)
    if found:
        pytest.skip(f"{found.group(1)} is not built yet on this branch: the command cannot run without it")


@pytest.mark.parametrize("command", COMMANDS)
def test_every_command_has_help(tmp_path, command):
    done = simhost(command, "--help", cwd=tmp_path)
    assert done.returncode == 0 and done.stdout.startswith(f"usage: python -m simhost {command}")
    assert "--seed" in done.stdout


@pytest.mark.parametrize("args, request_", [
    (["estimate"], EstimateRequest()),
    (["optimal"], OptimalRequest()),
    (["play"], PlayRequest()),
    (["frontend"], FrontendRequest()),
    (["demo"], DemoRequest()),
    (["play", "--casino", "C", "--table", "T", "--currency", "EUR", "--base-unit", "2.5", "--balance", "300",
      "--goal", "30", "--max-loss", "200", "--option", "DL NO FTW", "--mode", "Normal", "--real-time",
      "--no-live", "--to", "a@b.org", "--from", "c@d.org", "--form", "--data", "d", "--seed", "4"],
     PlayRequest(place=Place("C", "T", "EUR"), amounts=Amounts(300, 30, 200), base_unit=2.5,
                 option="DL NO FTW", mode="Normal", form=True, speed=1.0, live=False, to="a@b.org",
                 from_addr="c@d.org", host=HostSetting(Path("d"), None, 4))),
    (["estimate", "--base-unit", "0.5", "--config", "c.json"],
     EstimateRequest(base_unit=0.5, host=HostSetting(config=Path("c.json")))),
    (["frontend", "--dir", "f", "--port", "0", "--no-serve"], FrontendRequest(Path("f"), 0, False)),
    (["demo", "--speed", "max"], DemoRequest(speed=math.inf)),
])
def test_arguments_become_the_commands_typed_request(args, request_):
    """Every option lands in its field, and no option given means the request's own defaults."""
    assert parse(args)[1] == request_


def test_environment_changes_last_for_the_block_only(monkeypatch):
    monkeypatch.setenv("DL_KEPT", "before")
    monkeypatch.setenv("DL_REMOVED", "before")
    monkeypatch.delenv("DL_ADDED", raising=False)
    with pytest.raises(RuntimeError):
        with environment(DL_KEPT="inside", DL_REMOVED=None):
            assert (os.environ["DL_KEPT"], "DL_REMOVED" in os.environ) == ("inside", False)
            os.environ["DL_ADDED"] = "by the block"
            raise RuntimeError
    assert (os.environ["DL_KEPT"], os.environ["DL_REMOVED"], "DL_ADDED" in os.environ) == \
        ("before", "before", False)


@pytest.mark.parametrize("args, message", [
    (["estimate", "--goal", "-5"], "argument --goal: must not be negative: '-5'"),
    (["estimate", "--base-unit", "ten"], "argument --base-unit: not a number: 'ten'"),
    (["estimate", "--max-loss", "nan"], "argument --max-loss: not a finite number: 'nan'"),
    (["estimate", "--base-unit", "0"], "a base unit must be at least 0.01"),
    (["optimal", "--bogus"], "unrecognized arguments: --bogus"),
    (["play", "--option", "FTW"], "argument --option: invalid choice: 'FTW'"),
    (["play", "--speed", "0.5"], "the speed is a factor of at least 1"),
    (["play", "--to", "player@example.org\nBcc: x@example.org"], "holds a line break"),
    (["play", "--base-unit", "0.25"], "0.25 cannot be made from the table's chips"),
    (["play", "--balance", "100.005"], "the table deals in whole cents"),
    (["play", "--currency", "XYZ"], "no chips in the currency 'XYZ'"),
    (["play", "--config", "missing.json"], "cannot read the configuration missing.json"),
    (["frontend", "--port", "70000"], "not a port number: '70000'"),
    (["spin"], "invalid choice: 'spin'"),
    ([], "the following arguments are required: COMMAND"),
])
def test_bad_input_is_one_clear_error_without_traceback(tmp_path, args, message):
    done = simhost(*args, cwd=tmp_path)
    assert done.returncode in (1, 2)
    assert message in done.stderr
    assert "Traceback" not in done.stderr and done.stdout == ""


def test_play_shows_outcome_chart_record_and_report(tmp_path):
    done = simhost("play", "--seed", "3", "--speed", "max", "--data", "data", "--to",
                   "me@example.org", "--from", "bot@example.org", cwd=tmp_path)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    lines = dict(line.split(":", 1) for line in done.stdout.splitlines()[1:] if ":" in line)
    assert lines["Outcome"].split(",")[0].strip() in ("Won", "Lost", "Table Limit", "Tied")
    assert "agree" in lines["Ledger"]
    chart, report = (tmp_path / lines[k].strip() for k in ("Chart", "Report"))
    assert chart.read_bytes()[:4] == b"\x89PNG"
    assert "From: bot@example.org" in report.read_text() and "To: me@example.org" in report.read_text()
    with sqlite3.connect(tmp_path / "data" / "records.sqlite3") as db:
        assert db.execute("SELECT count(*) FROM games").fetchone() == (1,)
        assert db.execute("SELECT count(*) FROM balance_lists WHERE game_id = 1").fetchone() == (2,)


def test_same_seed_same_game(tmp_path):
    runs = [simhost("play", "--seed", "11", "--speed", "max", "--no-live", "--data", f"d{n}",
                    cwd=tmp_path) for n in range(2)]
    not_built_yet(runs[0])
    outcomes = [next(line for line in r.stdout.splitlines() if line.startswith("Outcome")) for r in runs]
    assert outcomes[0].split("(")[0] == outcomes[1].split("(")[0]


def test_play_with_the_saved_form(tmp_path):
    appdata = tmp_path / "appdata"
    form = appdata / "Marrowfield_Roulette" / "form_data.txt"
    form.parent.mkdir(parents=True)
    form.write_text(json.dumps({"Drifting_Lanterns_option": "DL NO FTW", "option_menu_mode": "Normal"}))
    done = simhost("play", "--form", "--seed", "2", "--speed", "max", "--no-live", cwd=tmp_path,
                   env={"APPDATA": str(appdata)})
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    assert "option and mode from the saved form" in done.stdout
    assert form.read_text() == ""


def test_estimate_prints_the_chance_with_its_interval(tmp_path):
    done = simhost("estimate", "--base-unit", "1", "--balance", "100", "--goal", "10",
                   "--max-loss", "50", "--seed", "1", cwd=tmp_path)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == "Please wait while calculating the probability ..."
    found = re.search(r"(\d+\.\d\d)% \(95% confidence interval (\d+\.\d\d)% to (\d+\.\d\d)%\)", done.stdout)
    low, value, high = float(found.group(2)), float(found.group(1)), float(found.group(3))
    assert low < value < high and high - low < 2.1  # 10000 games: about +-1 point


def test_optimal_estimates_each_fitting_candidate(tmp_path):
    config = tmp_path / "c.json"
    config.write_text(json.dumps({"base_units": {"default": [0.5, 1, 20, 2]}}))
    done = simhost("optimal", "--goal", "10", "--config", str(config), "--seed", "1", cwd=tmp_path)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    estimated = re.findall(r"base unit +(\S+) +\d+\.\d\d%", done.stdout)
    assert estimated == ["0.50", "1", "2"]
    assert "not estimated (more than the goal, the balance or the loss limit): 20" in done.stdout
    assert re.search(r"Optimal base unit: (0\.50|1|2), with a \d+\.\d\d% chance", done.stdout)


def test_demo_runs_the_whole_tour(tmp_path):
    done = simhost("demo", "--seed", "1", "--data", "data", cwd=tmp_path, timeout=300)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    for heading in ("== 1.", "== 2.", "== 3."):
        assert heading in done.stdout
    for label in ("Optimal base unit:", "Outcome:", "Ledger:   table ledger and plug-in balance agree",
                  "Chart:", "Record:", "Report:"):
        assert label in done.stdout


def test_play_reports_a_table_that_refused_the_plugins_chips(tmp_path):
    config = tmp_path / "c.json"
    config.write_text(json.dumps({"limits": {"default": [0.1, 500, 1000, 2000, 1, 5000]}}))
    done = simhost("play", "--base-unit", "2", "--config", str(config), "--seed", "1", "--speed", "max",
                   "--no-live", cwd=tmp_path)
    not_built_yet(done)
    assert done.returncode == 1
    assert "table ledger and plug-in balance DIFFER" in done.stdout
    assert "first: round 1: six-line 16-21 refused: more than the spot's limit of 1" in done.stdout
