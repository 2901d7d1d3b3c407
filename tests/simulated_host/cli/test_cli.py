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

from simhost.cli import COMMANDS as ALL_COMMANDS, parse
from simhost.cli.commands import demo, estimate, frontend, optimal, play
from simhost.cli.requests import Amounts, HostSetting, Place
from simhost.cli.session import environment

ROOT = Path(__file__).resolve().parents[3]
COMMANDS = list(ALL_COMMANDS)


def simhost(*args, cwd, env=None, timeout=120):
    """The command as a user runs it. Its lines are written for a terminal as wide as the
    longest (COLUMNS), so that what they say is read whole; the tests of the layout give
    COLUMNS of their own."""
    environment = {**os.environ, "PYTHONPATH": str(ROOT), "COLUMNS": "1000", **(env or {})}
    environment.pop("SIMHOST_TRACEBACK", None)
    return subprocess.run([sys.executable, "-m", "simhost", *args], cwd=cwd, env=environment,
                          capture_output=True, text=True, timeout=timeout)


def not_built_yet(done):
    """A stub of the plug-in answers 'not built yet': skip, saying which function."""
    found = re.search(r"NotImplementedError: (\w+) is not built yet", done.stderr)
    if found:
        pytest.skip(f"{found.group(1)} is not built yet on this branch: the command cannot run without it")


@pytest.mark.parametrize("flag", ["--help", "-h"])
@pytest.mark.parametrize("command", COMMANDS)
def test_every_command_has_help(tmp_path, command, flag):
    done = simhost(command, flag, cwd=tmp_path)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout.startswith(f"usage: python -m simhost {command}")
    # A seed for the commands that spin the wheel, none where it would do nothing.
    assert ("--seed" in done.stdout) == (command not in ("explore", "compare"))


def test_a_command_imports_no_other_commands_module(tmp_path):
    # A fresh interpreter: this one has imported every command for the tests above.
    listed = ("import sys; from simhost.cli import parse; parse(['compare', '--goal', '5']); "
              "print(' '.join(sorted(m for m in sys.modules if m.startswith('simhost.cli.commands.'))))")
    done = subprocess.run([sys.executable, "-c", listed], cwd=tmp_path, capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": str(ROOT)}, timeout=120)
    assert done.returncode == 0, done.stderr
    # compare prints a night with odds' own printing.
    assert done.stdout.split() == ["simhost.cli.commands.compare", "simhost.cli.commands.estimate",
                                   "simhost.cli.commands.odds"]


@pytest.mark.parametrize("args, request_", [
    (["estimate"], estimate.Request()),
    (["optimal"], optimal.Request()),
    (["play"], play.Request()),
    (["frontend"], frontend.Request()),
    (["demo"], demo.Request()),
    (["play", "--casino", "C", "--table", "T", "--currency", "EUR", "--base-unit", "2.5", "--balance", "300",
      "--goal", "30", "--max-loss", "200", "--option", "DL NO FTW", "--mode", "Normal", "--real-time",
      "--no-live", "--to", "a@b.org", "--from", "c@d.org", "--form", "--data", "d", "--seed", "4"],
     play.Request(place=Place("C", "T", "EUR"), amounts=Amounts(300, 30, 200), base_unit=2.5,
                 option="DL NO FTW", mode="Normal", form=True, speed=1.0, live=False, to="a@b.org",
                 from_addr="c@d.org", host=HostSetting(Path("d"), None, 4))),
    (["estimate", "--base-unit", "0.5", "--config", "c.json"],
     estimate.Request(base_unit=0.5, host=HostSetting(config=Path("c.json")))),
    (["frontend", "--dir", "f", "--port", "0", "--no-serve"], frontend.Request(Path("f"), 0, False)),
    (["frontend", "--log-requests"], frontend.Request(log_requests=True)),
    (["demo", "--speed", "max"], demo.Request(speed=math.inf)),
    # Words in any case, as the systems' and bets' are; amounts with thousands as printed.
    (["play", "--mode", "normal", "--option", "dl no ftw", "--balance", "1,000", "--goal", "1,250.50"],
     play.Request(amounts=Amounts(1000, 1250.5, 50), mode="Normal", option="DL NO FTW")),
    (["optimal", "--mode", "CONSERVATIVE"], optimal.Request(mode="Conservative")),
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
    (["play", "--option", "FTW"], "argument --option: invalid choice: 'FTW'"),
    (["play", "--speed", "0.5"], "the speed is a factor of at least 1"),
    (["play", "--to", "player@example.org\nBcc: x@example.org"], "holds a line break"),
    (["play", "--to", "notanaddress"],
     "argument --to: the recipient address 'notanaddress' is not an e-mail address (one mailbox, "
     "such as name@example.org)"),
    (["play", "--from", "bot@"], "argument --from: the sender address 'bot@' is not an e-mail address"),
    (["frontend", "--port", "70000"], "the port number must be a whole number from 0 to 65,535, not '70000'"),
    (["spin"], "invalid choice: 'spin'"),
])
def test_bad_options_are_one_line_and_status_2(tmp_path, args, message):
    done = simhost(*args, cwd=tmp_path)
    assert (done.returncode, done.stdout) == (2, "")
    assert message in done.stderr and len(done.stderr.splitlines()) == 1, done.stderr


def test_plays_option_is_explained_in_the_forms_words(tmp_path):
    done = simhost("play", "--help", cwd=tmp_path)
    words = " ".join(done.stdout.split())
    assert "'DL FTW' is the form's \"F.T.W. Side\"" in words
    assert "'DL NO FTW' its \"Follow The Opposite Side\"" in words


@pytest.mark.parametrize("command", COMMANDS)
def test_help_shows_percent_signs_as_typed(tmp_path, command):
    done = simhost(command, "--help", cwd=tmp_path)
    assert "%%" not in done.stdout
    if command == "estimate":
        assert "95% interval" in done.stdout
    if command == "explore":
        assert "5% of the balance" in done.stdout


def test_version_names_the_command_as_invoked(tmp_path):
    as_module = simhost("--version", cwd=tmp_path)
    assert as_module.returncode == 0 and re.fullmatch(r"python -m simhost \S+\n", as_module.stdout)
    installed = Path(sys.executable).parent / "simhost"
    if not installed.exists():
        pytest.skip("the simhost command is not installed in this environment")
    for args in (["--version"], ["play", "--help"]):
        done = subprocess.run([str(installed), *args], cwd=tmp_path, capture_output=True, text=True, timeout=60)
        assert done.returncode == 0, done.stderr
        assert re.match(r"(simhost \d+\.\d+\.\d+\n|usage: simhost play )", done.stdout), done.stdout


def test_play_shows_outcome_chart_record_and_report(tmp_path):
    done = simhost("play", "--seed", "3", "--speed", "max", "--data", "data", "--to",
                   "me@example.org", "--from", "bot@example.org", cwd=tmp_path)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    lines = dict(line.split(":", 1) for line in done.stdout.splitlines()[1:] if ":" in line)
    assert lines["Outcome"].split(",")[0].strip() in ("Won", "Lost", "Table Limit", "Tied")
    assert "agree at all" in lines["Ledger"] and "its balance before each spin and at the end" in lines["Ledger"]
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
    assert f"Read from the saved form {form}: option DL NO FTW, mode Normal" in done.stdout.splitlines()
    assert form.read_text() == ""
    report = (tmp_path / re.search(r"^Report: +(\S+)", done.stdout, re.M).group(1)).read_text()
    assert "Option:           DL NO FTW" in report and "Mode:             Normal" in report


def test_a_corrupt_saved_form_is_refused_naming_the_file(tmp_path):
    form = tmp_path / "appdata" / "Marrowfield_Roulette" / "form_data.txt"
    form.parent.mkdir(parents=True)
    form.write_text("{Drifting_Lanterns_option: DL FTW")
    done = simhost("play", "--form", "--speed", "max", "--no-live", cwd=tmp_path,
                   env={"APPDATA": str(tmp_path / "appdata")})
    assert (done.returncode, done.stdout) == (2, "")
    assert f"the saved form {form} cannot be read as JSON (Expecting property name" in done.stderr
    assert form.read_text() == "{Drifting_Lanterns_option: DL FTW"


def test_estimate_prints_the_chance_with_its_interval(tmp_path):
    done = simhost("estimate", "--base-unit", "1", "--balance", "100", "--goal", "10",
                   "--max-loss", "50", "--seed", "1", cwd=tmp_path)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    assert "Chance of reaching the goal: base unit 1 USD, balance 100 USD, goal 10 USD, loss limit 50 USD" \
        in done.stdout
    found = re.search(r"The plug-in's estimate, from 10,000 simulated games of Normal play without a table "
                      r"limit: (\d+\.\d\d)% \(95% interval (\d+\.\d\d)% to (\d+\.\d\d)%\)", done.stdout)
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
    assert re.search(r"Optimal base unit, the plug-in's pick: (0\.50|1|2) USD, with a \d+\.\d\d% chance", done.stdout)


def test_demo_runs_the_whole_tour(tmp_path):
    done = simhost("demo", "--seed", "1", "--data", "data", cwd=tmp_path, timeout=300)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    for heading in ("== 1.", "== 2.", "== 3."):
        assert heading in done.stdout
    for label in ("Optimal base unit, the plug-in's pick:", "Outcome:", "Ledger:   table ledger and plug-in balance agree",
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


BARE_NUMBER = re.compile(r"-?\d+(\.\d+)?")
CONSERVATIVE_GAME = ["play", "--base-unit", "0.1", "--balance", "300", "--goal", "30", "--max-loss", "200",
                     "--seed", "1", "--speed", "max", "--no-live", "--data", "data"]


@pytest.mark.parametrize("shown", [False, True], ids=["kept in the log", "shown labelled"])
def test_the_plugins_lines_never_mix_with_the_hosts(tmp_path, shown):
    done = simhost(*CONSERVATIVE_GAME, *(["--plugin-output"] if shown else []), cwd=tmp_path)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert not [line for line in lines if BARE_NUMBER.fullmatch(line.strip())]
    log = tmp_path / re.search(r"^Log: +\d+ lines printed by the plug-in, in (\S+)", done.stdout, re.M).group(1)
    kept = log.read_text().splitlines()
    # The conservative step-down prints two numbers a step; this game steps down.
    assert len(kept) >= 2 and all(BARE_NUMBER.fullmatch(line) for line in kept)
    labelled = [line.removeprefix("[plug-in] ") for line in lines if line.startswith("[plug-in] ")]
    assert labelled == (kept if shown else [])


@pytest.mark.parametrize("seed, extra, outcome, ended", [
    ("4", [], "Won", "the goal was reached: the balance 110 USD is at or above 110 USD (the starting 100 USD "
                     "plus the goal 10 USD)"),
    ("2", [], "Lost", "the next stake of 36 USD would take the balance 75 USD below the loss-limit floor of "
                      "50 USD (the starting 100 USD less the loss limit 50 USD)"),
    ("2", ["--max-loss", "90", "--goal", "20", "--config", "limits.json"], "Tied",
     "the next stake of 36 USD would pass the table's limit of 18 USD on one round"),
])
def test_each_game_says_why_it_ended(tmp_path, seed, extra, outcome, ended):
    (tmp_path / "limits.json").write_text(json.dumps({"limits": {"default": [0.1, 500, 1000, 2000, 3000, 18]}}))
    done = simhost("play", "--seed", seed, "--speed", "max", "--data", "data", *extra, cwd=tmp_path)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    found = dict(line.split(":", 1) for line in done.stdout.splitlines() if line[:1].isupper() and ":" in line)
    assert found["Outcome"].split(",")[0].strip() == outcome
    assert found["Ended"].strip() == ended
    report = (tmp_path / found["Report"].strip()).read_text()
    assert "Why it ended:" in report and (tmp_path / found["Chart"].strip()).read_bytes()[:4] == b"\x89PNG"


def test_the_report_holds_what_the_host_knows_of_the_game(tmp_path):
    done = simhost("play", "--seed", "2", "--speed", "max", "--no-live", "--max-loss", "40", "--option",
                   "DL NO FTW", "--mode", "Normal", "--data", "data", cwd=tmp_path)
    not_built_yet(done)
    spins = re.search(r"after (\d+) spins", done.stdout).group(1)
    report = (tmp_path / re.search(r"^Report: +(\S+)", done.stdout, re.M).group(1)).read_text()
    for line in ("Loss limit:       40", "Loss-limit floor: 60", f"Spins:            {spins}",
                 "Option:           DL NO FTW", "Mode:             Normal"):
        assert line in report.splitlines(), report


QUICK = {  # a short run of each command, writing more than one line
    "estimate": ["estimate", "--seed", "1"],
    "optimal": ["optimal", "--seed", "1", "--data", "data"],
    "play": ["play", "--seed", "1", "--speed", "max", "--no-live", "--data", "data"],
    "frontend": ["frontend", "--no-serve", "--dir", "f"],
    "demo": ["demo", "--seed", "1", "--speed", "max", "--data", "data"],
    "odds": ["odds", "--estimate", "--seed", "1"],
    "explore": ["explore", "--data", "data"],
    "compare": ["compare", "--data", "data"],
    "ceiling": ["ceiling", "--data", "data"],
}


@pytest.mark.parametrize("command", COMMANDS)
def test_a_reader_that_stops_early_ends_the_command_quietly(tmp_path, command):
    # As `python -m simhost COMMAND | head -1`: the pipe closes after the first line.
    environment = dict(os.environ, PYTHONPATH=str(ROOT))
    child = subprocess.Popen([sys.executable, "-m", "simhost", *QUICK[command]], cwd=tmp_path, env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = child.stdout.readline()
    child.stdout.close()
    status = child.wait(timeout=300)
    errors = child.stderr.read().decode()
    child.stderr.close()
    assert first and (status, errors) == (0, "")


@pytest.mark.parametrize("command", ["estimate", "optimal", "odds", "explore", "compare", "ceiling"])
def test_every_line_fits_80_columns_or_a_wider_terminal(tmp_path, command):
    def lines(columns):
        done = simhost(*QUICK[command], cwd=tmp_path, env={"COLUMNS": str(columns)})
        assert done.returncode == 0, done.stderr
        # A path stays whole, to be copied: the one word a line may not break.
        return [line for line in done.stdout.splitlines() if not re.fullmatch(r"\w+: +\S+", line)]

    narrow = lines(80)
    assert max(map(len, narrow)) <= 80
    if command in ("compare", "odds"):  # their widest lines use a wider terminal's room
        wide = lines(160)
        assert 80 < max(map(len, wide)) <= 160 and len(wide) < len(narrow)
