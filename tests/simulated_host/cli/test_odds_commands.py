"""The exact odds on the command line: odds, explore, and what optimal and the tour add."""
import io
import json
import os
import pty
import re
import select
import signal
import subprocess
import sys
import time
from fractions import Fraction

import pytest
from PIL import Image

from simhost.analysis import Setting, wilson
from simhost.table import show

from .test_cli import ROOT, not_built_yet, simhost

odds_engine = pytest.importorskip("drifting_lanterns_odds")


def table(stdout):
    """The odds table as {label: [value per column]} and the column heads."""
    lines = stdout.splitlines()
    start = next(k for k, line in enumerate(lines) if line.startswith("Exact odds of a game"))
    heads = lines[start + 1].split()
    rows = {}
    for line in lines[start + 2:]:
        cells = re.split(r"\s{2,}", line.strip())
        if len(cells) != len(heads) + 1:
            break
        rows[cells[0].split(" (")[0]] = cells[1:]
    return heads, rows


def figures(odds, balance, limited):
    """The engine's figures, written as the command writes them."""
    shown = {"reaches the goal": f"{odds.chance * 100:.2f}%",
             "stops at the loss limit": f"{odds.loss_limit_chance * 100:.2f}%",
             "expected result per game": f"{odds.expected_final_balance - balance:+,.2f} USD",
             "expected spins per game": f"{odds.expected_spins:,.1f}",
             "situations a game can be in": f"{odds.states:,}"}
    if limited:
        shown["stops at the table's limit"] = f"{odds.table_limit_chance * 100:.2f}%"
    return shown


def limits_config(tmp_path, round_limit):
    """A catalog with a table of its own beside the default limits, so that a command that
    fell back to the default table's limit (5000) would show other figures."""
    config = tmp_path / "limits.json"
    config.write_text(json.dumps({"limits": {"default": [0.1, 500, 1000, 2000, 3000, 5000],
                                             "C/T": [0.1, 500, 1000, 2000, 3000, round_limit]}}))
    return str(config)


@pytest.mark.parametrize("amounts, mode, round_limit", [
    ((1, 100, 10, 50), "Normal", None),
    ((0.5, 300, 30, 200), "both", None),
    # A round limit of 40 ends the game at the stake 72 (step 5) for a base unit of 1.
    ((1, 300, 30, 200), "Conservative", 40),
    ((1, 300, 30, 200), "both", 40),
])
def test_odds_prints_the_engines_figures(tmp_path, amounts, mode, round_limit):
    base_unit, balance, goal, max_loss = amounts
    args = ["odds", "--base-unit", str(base_unit), "--balance", str(balance), "--goal", str(goal),
            "--max-loss", str(max_loss), "--mode", mode]
    if round_limit is not None:
        args += ["--casino", "C", "--table", "T", "--config", limits_config(tmp_path, round_limit)]
    done = simhost(*args, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    heads, rows = table(done.stdout)
    modes = ["Normal", "Conservative"] if mode == "both" else [mode]
    assert heads == modes
    for column, m in enumerate(modes):
        odds = odds_engine.game_odds(base_unit, balance, goal, max_loss, mode=m, table_max=round_limit)
        for label, value in figures(odds, balance, round_limit is not None).items():
            assert rows[label][column] == value, (m, label)
        if round_limit is not None:
            assert odds.table_limit_chance > 0.01  # the limit does end games here
            default = odds_engine.game_odds(base_unit, balance, goal, max_loss, mode=m, table_max=5000)
            assert f"{default.chance * 100:.2f}%" != rows["reaches the goal"][column]
        else:
            assert "stops at the table's limit" not in rows and "no table limit" in done.stdout
    # 25 s a spin at the default table pace
    minutes = odds.expected_spins * 25 / 60
    assert rows["expected time at the table"][-1].startswith(
        f"{int(minutes)} min" if minutes >= 1 else f"{round(minutes * 60)} s")


def test_odds_of_a_one_spin_game_are_the_wheels_own(tmp_path):
    # A loss limit of 1 leaves room for the first stake only: a win (16 to 21) reaches the
    # goal of 5, any other number ends the game at the loss limit.
    done = simhost("odds", "--base-unit", "1", "--balance", "100", "--goal", "5", "--max-loss", "1",
                   "--mode", "both", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    _, rows = table(done.stdout)
    win = Fraction(6, 37)
    result = win * 105 + (1 - win) * 99 - 100
    assert rows["reaches the goal"] == [f"{float(win) * 100:.2f}%"] * 2
    assert rows["stops at the loss limit"] == [f"{float(1 - win) * 100:.2f}%"] * 2
    assert rows["expected result per game"] == [f"{float(result):+.2f} USD"] * 2
    assert rows["expected spins per game"] == ["1.0"] * 2
    assert "On average the game loses money" in done.stdout


ESTIMATE_LINE = re.compile(r"The plug-in's estimate, from 10,000 simulated games of Normal play without a "
                           r"table limit: (\d+\.\d\d)% \(95% interval (\d+\.\d\d)% to (\d+\.\d\d)%\); "
                           r"the exact chance of that game: (\d+\.\d\d)%")


@pytest.mark.parametrize("extra", [
    ["--mode", "both"],
    # The estimate measures neither column: its own game is solved to stand beside it.
    ["--mode", "Conservative"],
    ["--mode", "Normal", "--casino", "C", "--table", "T"],
])
def test_odds_shows_the_plugins_estimate_beside_the_game_it_measures(tmp_path, extra):
    done = simhost("odds", "--base-unit", "1", "--balance", "300", "--goal", "30", "--max-loss", "200",
                   *extra, "--estimate", "--seed", "4", "--config", limits_config(tmp_path, 40), cwd=tmp_path)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    heads, rows = table(done.stdout)
    assert not [label for label in rows if "estimate" in label]  # no column of figures it does not measure
    estimate, low, high, exact = (float(g) for g in ESTIMATE_LINE.search(done.stdout).groups())
    assert low < estimate < high
    measured = odds_engine.game_odds(1, 300, 30, 200).chance
    assert exact == round(measured * 100, 2)
    standard_error = (measured * (1 - measured) / 10000) ** 0.5
    assert abs(estimate / 100 - measured) < 4 * standard_error


def png_size(path):
    with Image.open(path) as image:
        assert image.format == "PNG"
        image.verify()
        return image.size


def test_explore_names_the_grids_best_cells_and_draws_two_heatmaps(tmp_path):
    done = simhost("explore", "--base-unit", "1", "--balance", "100", "--mode", "Normal",
                   "--goal-min", "5", "--goal-max", "25", "--goal-points", "3",
                   "--loss-min", "20", "--loss-max", "100", "--loss-points", "3", "--data", "data",
                   cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    cells = {(g, m): odds_engine.game_odds(1, 100, g, m) for g in (5, 15, 25) for m in (20, 60, 100)}
    best = max(cells, key=lambda c: (round(cells[c].chance, 10), -c[0], -c[1]))
    least_loss = max(cells, key=lambda c: (round(cells[c].expected_final_balance, 10), -c[0], -c[1]))
    lines = done.stdout.splitlines()
    first = lines[lines.index("Highest chances of reaching the goal (Normal mode):") + 1]
    assert first.startswith(f"  1. goal {best[0]} USD, loss limit {best[1]} USD: "
                            f"{cells[best].chance * 100:.2f}% chance")
    cheapest = lines[lines.index("Smallest expected loss:") + 1]
    assert cheapest.startswith(f"  1. goal {least_loss[0]} USD, loss limit {least_loss[1]} USD: ")
    assert f"chance, {cells[least_loss].expected_final_balance - 100:+.2f} USD a game" in cheapest
    assert "Every cell of the grid loses money on average" in done.stdout
    chart = tmp_path / re.search(r"^Chart: +(.+)$", done.stdout, re.M).group(1)
    width, height = png_size(chart)
    assert width > 1.8 * height  # the two maps side by side


def ranking_of(stdout):
    """The exact ranking's lines as (base unit, chance, is the plug-in's pick)."""
    return [(m.group(2), float(m.group(1)), bool(m.group(3))) for m in re.finditer(
        r"^ +\d+\. +(\d+\.\d\d)%  base unit (\S+) .*?(<- the plug-in's pick)?$", stdout, re.M)]


@pytest.mark.parametrize("units, mode", [
    # Far apart in every mode: the pick is the exact best, and clearly so.
    ([0.5, 10], "Normal"),
    # Conservative play gains most from 0.50, while the estimate (Normal play) finds 0.10
    # and 0.50 within its noise of each other.
    ([0.1, 0.5], "Conservative"),
])
def test_optimal_adds_the_exact_ranking_for_the_mode_played(tmp_path, units, mode):
    config = tmp_path / "units.json"
    config.write_text(json.dumps({"base_units": {"default": units}}))
    done = simhost("optimal", "--balance", "300", "--goal", "30", "--max-loss", "200", "--mode", mode,
                   "--config", str(config), "--seed", "2", "--data", "data", cwd=tmp_path)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    pick = re.search(r"Optimal base unit, the plug-in's pick: (\S+) USD,", done.stdout).group(1)
    exact = {u: odds_engine.game_odds(u, 300, 30, 200, mode=mode, table_max=5000).chance for u in units}
    order = sorted(units, key=lambda u: -exact[u])
    shown = ranking_of(done.stdout)
    assert [(float(u), c) for u, c, _ in shown] == [(u, round(exact[u] * 100, 2)) for u in order]
    assert [u for u, _, is_pick in shown if is_pick] == [pick]
    # The ranking plays the mode given at the table's limit: no estimate stands in it.
    ranking_lines = done.stdout.split("Exact ranking", 1)[1].split("Chart:", 1)[0]
    assert "estimate" not in ranking_lines.split("\n", 2)[1] and "table limit 5,000 USD" in ranking_lines
    estimates = {float(u): float(v) for u, v in
                 re.findall(r"base unit +(\S+) +(\d+\.\d\d)% \(95% interval", done.stdout)}
    differs = f"For {mode} play the exact best base unit is {show(order[0])}"
    noise = "but its lead was within its estimate's noise"
    if float(pick) != order[0]:
        assert differs in done.stdout and f"not the plug-in's pick {pick}" in done.stdout
    elif any(wilson(estimates[float(pick)])[0] <= v <= wilson(estimates[float(pick)])[1]
             for u, v in estimates.items() if u != float(pick)):
        assert noise in done.stdout
    else:
        assert differs not in done.stdout and noise not in done.stdout
    if units == [0.5, 10]:
        assert pick == "0.50" and differs not in done.stdout and noise not in done.stdout
    chart = tmp_path / re.search(r"^Chart: +(.+)$", done.stdout, re.M).group(1)
    assert png_size(chart)[1] > 300


# About 28 million states in Conservative mode: a solve of a few seconds.
LONG_SOLVE = ["odds", "--base-unit", "0.01", "--balance", "200", "--goal", "100", "--max-loss", "100",
              "--mode", "Conservative"]


def screen(shown):
    """The lines a terminal keeps of what was written to it: a carriage return and an erase
    of the line (a bar cleared or redrawn) blank the line under way."""
    lines = [""]
    for part in re.split(r"(\r\x1b\[2K|\r?\n)", shown):
        if part == "\r\x1b[2K":
            lines[-1] = ""
        elif part in ("\n", "\r\n"):
            lines.append("")
        else:
            lines[-1] += part
    return lines


def on_terminal(args, cwd, *, interrupt_on=None, timeout=900):
    """Runs the command line with its output on a pseudo-terminal; with `interrupt_on`, sends
    it SIGINT once that text has appeared. Returns (status, terminal output, stderr)."""
    master, slave = pty.openpty()
    # The bar is drawn from the start, however fast this machine solves the game.
    env = dict(os.environ, PYTHONPATH=str(ROOT), SIMHOST_BAR_DELAY="0")
    env.pop("SIMHOST_TRACEBACK", None)
    env.pop("COLUMNS", None)
    # The child takes Ctrl-C as a user's command would, even when this run ignores it. Its
    # standard error is a pipe, to be read apart, except for a comparison, whose bar is drawn there.
    errors = slave if args[0] == "compare" else subprocess.PIPE
    child = subprocess.Popen([sys.executable, "-m", "simhost", *args], cwd=cwd, env=env,
                             stdin=slave, stdout=slave, stderr=errors,
                             preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    os.close(slave)
    seen, sent, deadline = b"", False, time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # the child closed the terminal
                    break
                if not chunk:
                    break
                seen += chunk
            elif child.poll() is not None:
                break
            if interrupt_on is not None and not sent and interrupt_on.encode() in seen:
                child.send_signal(signal.SIGINT)
                sent = True
        status = child.wait(timeout=max(1.0, deadline - time.monotonic()))
    finally:
        os.close(master)
        if child.poll() is None:
            child.kill()
    return status, seen.decode(errors="replace"), child.stderr.read().decode() if child.stderr else ""


@pytest.mark.parametrize("args, bar, after", [
    (LONG_SOLVE, r"solving the Conservative game +\[#+\.*\] [\d,]+/[\d,]+", "reaches the goal"),
    (["explore", "--goal-points", "3", "--loss-points", "4", "--data", "data"],
     r"12 games, Conservative +\[#+\.*\] \d+/12", "Highest chances"),
    (["estimate", "--seed", "1"], r"simulating +\[#+\.*\] [\d,]+/10,000 games", "The plug-in's estimate"),
    (["optimal", "--seed", "1", "--data", "data"], r"base unit +0\.10 +\[#+\.*\] [\d,]+/10,000 games",
     "Exact ranking"),
    (["compare", "--systems", "flat,drifting-lanterns", "--base-unit", "0.1", "--goal", "30", "--data", "data"],
     r"  3 of 3: Drifting Lanterns \(Conservative mode\)", "Base unit 0.10 USD"),
])
def test_progress_is_shown_on_a_terminal_and_cleared(tmp_path, args, bar, after):
    status, shown, errors = on_terminal(args, tmp_path)
    assert status == 0, errors
    assert re.search(bar, shown)
    assert after in shown.rsplit("\x1b[2K", 1)[1]  # the bar is cleared before the figures
    # No bar stays on the screen, nor the plug-in's own line printed onto one.
    assert not [line for line in screen(shown) if re.search(r"\[[#.?]+\]", line)]


def test_ctrl_c_stops_a_long_solve(tmp_path):
    status, shown, errors = on_terminal(LONG_SOLVE, tmp_path, interrupt_on="solving the Conservative")
    assert status == 130
    assert errors.strip().endswith("interrupted") and "Traceback" not in errors
    assert "reaches the goal" not in shown


def test_demo_shows_the_exact_odds_and_plays_the_exact_best_for_its_mode(tmp_path):
    done = simhost("demo", "--seed", "1", "--data", "data", cwd=tmp_path, timeout=300)
    not_built_yet(done)
    assert done.returncode == 0, done.stderr
    _, rows = table(done.stdout)
    assert rows["reaches the goal"] == [
        f"{odds_engine.game_odds(1, 300, 30, 200, mode=m).chance * 100:.2f}%" for m in ("Normal", "Conservative")]
    assert ESTIMATE_LINE.search(done.stdout)
    units = [0.1, 0.2, 0.5, 1, 2, 5, 10]  # the simulated table's candidates
    chance = {u: odds_engine.game_odds(u, 300, 30, 200, mode="Conservative", table_max=5000).chance
              for u in units}
    best = min(units, key=lambda u: (-round(chance[u], 10), units.index(u)))
    assert f"== 3. One game with the base unit {show(best)} USD, the exact best for Conservative play" in done.stdout
    assert (f"base unit {show(best)} USD, balance 300 USD, goal 30 USD, loss limit 200 USD, option DL FTW, "
            f"mode Conservative") in done.stdout
    charts = re.findall(r"^Chart: +(.+)$", done.stdout, re.M)
    assert len(charts) == 2 and all(png_size(tmp_path / c) for c in charts)


def test_ctrl_c_stops_explore_solving_side_by_side(tmp_path):
    # Cells of millions of states each, two solving at once when Ctrl-C comes.
    args = ["explore", "--base-unit", "0.01", "--balance", "200", "--goal-min", "50", "--goal-max", "100",
            "--goal-points", "2", "--loss-min", "50", "--loss-max", "100", "--loss-points", "2",
            "--data", "data"]
    status, shown, errors = on_terminal(args, tmp_path, interrupt_on="4 games, Conservative")
    assert status == 130, errors
    assert errors.strip().endswith("interrupted") and "Traceback" not in errors
    assert "Highest chances" not in shown


def test_play_shows_the_chance_of_the_goal_on_its_status_line(tmp_path):
    status, shown, errors = on_terminal(["play", "--speed", "max", "--seed", "4", "--mode", "Conservative",
                                         "--data", "data"], tmp_path)
    assert status == 0, errors
    first = odds_engine.game_odds(1, 100, 10, 50, mode="Conservative", table_max=5000).chance
    statuses = re.findall(r"Live Stats \| .*?\| chance of the goal (\d+\.\d\d)%", shown)
    assert statuses[0] == f"{first * 100:.2f}" and len(set(statuses)) > 2
    outcome = re.search(r"Outcome: +(Won|Lost)", shown).group(1)
    assert statuses[-1] == ("100.00" if outcome == "Won" else "0.00")


def test_a_game_too_large_to_solve_is_said_once_and_the_chance_left_out(monkeypatch):
    from types import SimpleNamespace

    import simhost.analysis.engine
    from simhost import check
    from simhost.cli.commands import play

    monkeypatch.setattr(simhost.analysis.engine, "MAX_STATES", 100)
    said = []
    console = SimpleNamespace(out=io.StringIO(), line=said.append)
    game = check.Game(Setting(0.1, 100, 10, 50, table_max=5000), "USD", "SimCasino", "Roulette 1")
    assert play.goal_chance(SimpleNamespace(console=console, plugin=None), game, "Normal") is None
    [line] = said
    assert line.startswith("The chance of reaching the goal is not shown during this game: ") and "100" in line
