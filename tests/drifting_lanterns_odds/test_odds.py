"""The exact-odds engine (drifting_lanterns_odds): its figures against an exact rational
rendering of the same chain, its conservative step against the plug-in's, its chance
against the plug-in's own estimate, and its refusals."""
import inspect
import math
import os
import random
import signal
import subprocess
import sys

import pytest

import drifting_lanterns_odds as odds
from evaluation_support import spin_with
from reference import odds_chain

# Tiny games, each met by the rendering in well under a second: both modes, int and float
# amounts, step-downs that close cycles, a table limit cutting the progression, a start
# that is already an end.
TINY = [
    ((1, 100, 10, 50), {}),
    ((1, 100, 20, 60), {"mode": "Conservative"}),
    ((1, 100, 20, 60), {}),
    ((0.5, 60, 10, 40), {"mode": "Conservative"}),
    ((0.25, 20, 3, 15), {}),
    ((0.1, 10, 1.5, 8), {"mode": "Conservative", "table_max": 1.8}),
    ((2, 300, 30, 200), {"mode": "Conservative", "table_max": 40}),
    ((0.13, 20, 2, 12), {"mode": "Conservative"}),
    ((1, 100, 0, 50), {}),
    ((1, 100, 10, 0.5), {"mode": "Conservative"}),
    ((1, 100, 10, 50), {"table_max": 0.5}),
    # Both the loss limit and the table's limit apply at step 4: the loss limit is judged first.
    ((1, 100, 20, 30), {"table_max": 20}),
    ((0.07, 31.5, 4.27, 22.13), {}),
]
FIGURES = ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins", "expected_final_balance",
           "expected_staked", "largest_stake", "median_final_balance")


@pytest.fixture(scope="module")
def dl_module():
    import Drifting_Lanterns

    return Drifting_Lanterns


@pytest.mark.parametrize("args, options", TINY, ids=[f"{a}-{o}" for a, o in TINY])
def test_every_figure_equals_the_exact_rational_rendering(args, options):
    exact = odds_chain.exact_figures(*args, **options)
    got = odds.game_odds(*args, **options)
    assert got.states == exact["states"]
    for name in FIGURES:
        assert getattr(got, name) == pytest.approx(float(exact[name]), rel=1e-12, abs=1e-12), name
    assert [b for b, _ in got.final_balances] == [b for b, _ in exact["final_balances"]]
    for (_, p), (_, q) in zip(got.final_balances, exact["final_balances"]):
        assert p == pytest.approx(float(q), rel=1e-12, abs=1e-12)


def test_loss_limit_is_judged_before_the_table_limit():
    got = odds.game_odds(1, 100, 20, 30, table_max=20)
    assert got.loss_limit_chance == pytest.approx(0.5676, abs=1e-4)
    assert got.table_limit_chance == 0


@pytest.mark.parametrize("args, options", [
    ((0.1, 300, 30, 200), {"mode": "Conservative"}),
    ((0.1, 300, 30, 200), {"mode": "Normal", "table_max": 50}),
])
def test_figures_form_one_distribution(args, options):
    got = odds.game_odds(*args, **options)
    balances = [b for b, _ in got.final_balances]
    assert balances == sorted(set(balances))
    assert math.fsum(p for _, p in got.final_balances) == pytest.approx(1, abs=1e-12)
    assert got.chance + got.loss_limit_chance + got.table_limit_chance == pytest.approx(1, abs=1e-12)
    reached = math.fsum(p for b, p in got.final_balances if b >= 300 + 30)
    assert reached == pytest.approx(got.chance, abs=1e-12)
    assert got.expected_final_balance == pytest.approx(math.fsum(b * p for b, p in got.final_balances))
    below = math.fsum(p for b, p in got.final_balances if b < got.median_final_balance)
    at_or_below = math.fsum(p for b, p in got.final_balances if b <= got.median_final_balance)
    assert below < 0.5 <= at_or_below


# Every bet of the strategy carries the single-zero edge: what a game loses on average is
# 1/37 of what it stakes, whatever the stopping rules.
@pytest.mark.parametrize("mode", ["Normal", "Conservative"])
@pytest.mark.parametrize("args, table_max", [
    ((0.1, 300, 30, 200), None),
    ((0.1, 300, 30, 200), 50),
    ((0.07, 31.5, 4.27, 22.13), 5),
    ((0.01, 100, 10, 50), None),
])
def test_expected_loss_is_the_house_edge_on_the_expected_stakes(args, table_max, mode):
    got = odds.game_odds(*args, mode=mode, table_max=table_max)
    loss = got.expected_final_balance - args[1]
    assert loss == pytest.approx(-got.expected_staked / 37, rel=1e-9)
    assert got.largest_stake <= (table_max or math.inf)


@pytest.mark.parametrize("args, table_max", [
    ((0.05, 30, 3, 20), None),
    ((0.13, 30, 3, 20), None),
    ((2.5, 400, 40, 300), None),
    ((1, 300, 20, 250), 40),
])
def test_conservative_step_is_the_plugins_for_every_shortfall_met(dl_module, capsys, args, table_max):
    met = odds.step_downs(*args, table_max=table_max)
    assert met, "the game meets no step-down"
    base_unit = args[0]
    for shortfall, step in met:
        assert dl_module.step_after_conservative(shortfall, base_unit) == step, shortfall
    capsys.readouterr()  # the plug-in's lines of each step it passed
    # The shortfalls are those the rendering meets.
    chain = odds_chain.Chain(*args, mode="Conservative", table_max=table_max)
    states, _, _ = chain.explore()
    rendered = set()
    for balance, cycle_start, step in states:
        if step >= 3:
            for _, (b, _, _) in chain.moves((balance, cycle_start, step))[:-1]:
                if b < cycle_start:
                    rendered.add(round(cycle_start - b, 2))
    assert sorted(rendered) == [s for s, _ in met]


@pytest.mark.parametrize("amounts", [(1, 100, 10, 50), (0.5, 60, 10, 40)])
def test_chance_agrees_with_the_plugins_estimate(dl_module, amounts, monkeypatch):
    import Percentages

    monkeypatch.setattr(Percentages, "spin_wheel", Percentages.spin_wheel)  # put back afterwards
    estimates = 12
    total = 0.0
    for seed in range(estimates):
        spin_with(_seeded(seed))
        total += dl_module.Drifting_Lanterns_Percentage(*amounts, "player", True)
    games = estimates * 10_000
    mean = total / 100 / estimates
    p = odds.game_odds(*amounts).chance
    standard_error = math.sqrt(p * (1 - p) / games)
    assert abs(mean - p) < 4 * standard_error, (mean, p, standard_error)


def _seeded(seed):
    rng = random.Random(seed)
    return lambda: rng.randint(0, 36)


@pytest.mark.parametrize("call, error, words", [
    (lambda: odds.game_odds(0.001, 100, 10, 50), ValueError, "base_unit has more than 2 decimals"),
    (lambda: odds.game_odds(1, 100.555, 10, 50), ValueError, "initial_balance has more than 2 decimals"),
    (lambda: odds.game_odds(0, 100, 10, 50), ValueError, "base_unit must be more than 0"),
    (lambda: odds.game_odds(-1, 100, 10, 50), ValueError, "base_unit must be more than 0"),
    (lambda: odds.game_odds(1, 100, -10, 50), ValueError, "goal must be 0 or more"),
    (lambda: odds.game_odds(1, 100, 10, -0.01), ValueError, "max_loss must be 0 or more"),
    (lambda: odds.game_odds(1, math.nan, 10, 50), ValueError, "initial_balance must be a finite amount"),
    (lambda: odds.game_odds(1, 100, math.inf, 50), ValueError, "goal must be a finite amount"),
    (lambda: odds.game_odds(1, 10**20, 10, 50), ValueError, "initial_balance is too large"),
    (lambda: odds.game_odds("1", 100, 10, 50), TypeError, "base_unit must be an amount"),
    (lambda: odds.game_odds(True, 100, 10, 50), TypeError, "base_unit must be an amount"),
    (lambda: odds.game_odds(1, 100, 10, 50, mode="normal"), ValueError, 'mode must be "Normal" or "Conservative"'),
    (lambda: odds.game_odds(1, 100, 10, 50, table_max=0), ValueError, "table_max must be more than 0"),
    (lambda: odds.game_odds(1, 100, 10, 50, table_max=2.005), ValueError, "table_max has more than 2 decimals"),
    (lambda: odds.game_odds(1, 100, 10, 50, max_states=0), ValueError, "max_states must be 1 or more"),
    (lambda: odds.game_odds(1, 100, 10, 50, max_states=-(2**63) - 1), ValueError, "max_states must be 1 or more"),
    (lambda: odds.game_odds(1, 100, 10, 50, max_states=1.5), TypeError, "max_states must be an int"),
    (lambda: odds.game_odds(1, 100, 10, 50, progress=5), TypeError, "progress must be a callable"),
    (lambda: odds.estimate_states(1, 100, 10, 50, mode=None), ValueError, "mode must be"),
    (lambda: odds.estimate_states(None, 100, 10, 50), TypeError, "base_unit must be an amount"),
    (lambda: odds.game_odds(1, 100, 10, 50, "Normal"), TypeError, "positional"),
    (lambda: odds.game_odds(0.01, 0, 1e6, 1e6), ValueError, "too wide for the base unit: choose a larger base unit"),
    (lambda: odds.estimate_states(0.01, 0, 1e6, 1e6), ValueError, "choose a larger base unit"),
    (lambda: odds.step_downs(0.5, 60, 10, 40, max_states=10), ValueError, "more than 10 states (the cap): choose"),
    # A mode that cannot be encoded is refused like any other.
    (lambda: odds.game_odds(1, 100, 10, 50, mode="\ud800"), ValueError, "mode must be"),
    (lambda: odds.game_size(1, 100, 10, 50, mode="\ud800"), ValueError, "mode must be"),
    (lambda: odds.game_positions(1, 100, 10, 50, mode="\ud800"), ValueError, "mode must be"),
])
def test_bad_input_says_what_to_change(call, error, words):
    with pytest.raises(error) as raised:
        call()
    assert words in str(raised.value)


@pytest.mark.parametrize("args, options", [
    ((1, 100, 20, 60), {"mode": "Conservative"}),
    ((0.25, 60, 10, 40), {}),
    ((0.25, 300, 30, 200), {"mode": "Conservative", "table_max": 50}),
    ((0.01, 100, 10, 50), {"mode": "Conservative"}),
    # Wide, with a table limit: every level is cut by the loss floor and the table alike.
    ((0.01, 300, 30, 200), {"table_max": 50}),
    ((1, 100, 10, 0.5), {}),
])
def test_the_size_is_counted_exactly_and_bounded_at_once(args, options):
    states = odds.game_odds(*args, **options).states
    size = odds.game_size(*args, **options)
    assert size.counted and size.states == states == odds.estimate_states(*args, **options)
    assert size.largest_level <= size.states
    bound = odds.game_size(*args, **options, count=False)
    assert not bound.counted and bound.bytes == size.bytes and bound.fits
    assert bound.states >= states and bound.levels >= size.levels and bound.largest_level >= size.largest_level


def test_a_wide_game_with_a_table_limit_solves():
    assert odds.game_odds(0.01, 300, 30, 200, table_max=50).states == 429696


@pytest.mark.parametrize("call", [odds.game_odds, odds.game_positions])
def test_a_chain_above_the_cap_is_refused_before_it_is_solved(call):
    states = odds.game_odds(0.5, 60, 10, 40, mode="Conservative").states
    with pytest.raises(ValueError) as refused:
        call(0.5, 60, 10, 40, mode="Conservative", max_states=states - 1)
    message = str(refused.value)
    assert f"more than {states - 1} states (the cap)" in message and "larger base unit" in message
    assert call(0.5, 60, 10, 40, mode="Conservative", max_states=states) is not None


def test_a_cap_of_any_size_is_taken():
    for cap in (2**63 - 1, 2**63, 2**64, 2**70):
        assert odds.game_odds(1, 100, 10, 50, max_states=cap).states == 6


def test_step_downs_count_the_game_before_walking_it():
    # About 1.2 billion states: walked, it would take a minute; counted, the cap stops the count.
    with pytest.raises(ValueError, match=r"more than 1000000 states \(the cap\)"):
        odds.step_downs(0.01, 100.5, 965, 200, max_states=10**6)


def test_a_game_past_the_memory_budget_is_refused_at_once():
    # 30 million cycle starts, each with end balances of its own, of 8 states each.
    size = odds.game_size(0.01, 0, 3e5, 100, table_max=1, count=False)
    assert not size.fits and size.bytes > odds.MEMORY_BUDGET and size.largest_level == 8
    for call in (odds.game_odds, odds.game_positions, odds.step_downs):
        with pytest.raises(ValueError, match="MiB a solve may hold: choose a larger base unit"):
            call(0.01, 0, 3e5, 100, table_max=1)


@pytest.mark.skipif(bool(os.environ.get("DL_SANITIZED")),
                    reason="AddressSanitizer's quarantine keeps freed blocks resident: the peak says nothing")
def test_a_solve_holds_one_level_at_a_time():
    # 10.7 million states: a solve that kept every state would hold about a gigabyte.
    # The child's own peak (VmHWM starts afresh at exec, unlike ru_maxrss).
    script = ("import re, drifting_lanterns_odds as odds\n"
              "got = odds.game_odds(0.01, 0, 100, 5, mode='Conservative')\n"
              "peak = re.search(r'VmHWM:\\s*(\\d+) kB', open('/proc/self/status').read()).group(1)\n"
              "print(got.states, int(peak) * 1024)")
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stdout
    states, peak = map(int, out.split())
    assert states == 10_668_876
    assert peak < 128 * 2**20
    assert odds.game_size(0.01, 0, 100, 5, mode="Conservative").bytes < 64 * 2**20


@pytest.fixture
def ctrl_c():
    """Ctrl-C raises KeyboardInterrupt here, even in a run started with SIGINT ignored."""
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, previous)


def test_progress_is_told_and_what_it_raises_stops_the_solve(ctrl_c):
    calls = []
    odds.game_odds(0.1, 300, 30, 200, mode="Conservative", progress=lambda d, t: calls.append((d, t)))
    assert calls and all(0 <= d <= t for d, t in calls)

    class Stop(Exception):
        pass

    def stop(done, total):
        raise Stop

    with pytest.raises(Stop):
        odds.game_odds(0.1, 300, 30, 200, mode="Conservative", progress=stop)
    with pytest.raises(KeyboardInterrupt):
        odds.game_odds(0.1, 300, 30, 200, mode="Conservative", progress=lambda d, t: signal.raise_signal(signal.SIGINT))


def test_ctrl_c_stops_a_long_solve_without_progress(ctrl_c):
    sender = subprocess.Popen(["sh", "-c", f"sleep 0.1; kill -INT {os.getpid()}"])
    finished = False
    try:
        with pytest.raises(KeyboardInterrupt):
            odds.game_odds(0.01, 200, 100, 100, mode="Conservative")  # 28 million states
            finished = True
            sender.wait()  # the signal came too late: let it in before the test ends
    finally:
        sender.wait()
    assert not finished, "the solve ended before the signal came"


def test_signatures_and_docs_are_visible():
    signature = inspect.signature(odds.game_odds)
    assert list(signature.parameters) == ["base_unit", "initial_balance", "goal", "max_loss", "mode",
                                          "table_max", "max_states", "progress"]
    assert signature.parameters["mode"].kind is inspect.Parameter.KEYWORD_ONLY
    assert signature.parameters["mode"].default == "Normal"
    assert list(inspect.signature(odds.estimate_states).parameters)[-2:] == ["mode", "table_max"]
    assert "DL FTW" in odds.__doc__ and "18 winning numbers" in odds.__doc__
    got = odds.game_odds(1, 100, 10, 50)
    assert repr(got).startswith("GameOdds(chance=0.62")
    with pytest.raises(AttributeError):
        got.chance = 1.0


def test_the_package_carries_its_annotations_and_the_engine_inside():
    import dataclasses
    import pathlib

    package = pathlib.Path(odds.__file__).parent
    assert (package / "py.typed").exists() and odds._engine.__name__ == "drifting_lanterns_odds._engine"
    assert inspect.signature(odds.game_positions).parameters["mode"].default == "Normal"
    assert list(inspect.signature(odds.GamePositions.odds_from).parameters) == ["self", "balance", "cycle_start",
                                                                               "step"]
    # The records hold every field the engine gives, under the engine's names.
    for record, raw in ((odds.GameOdds, odds._engine.Figures), (odds.PositionOdds, odds._engine.PositionOdds)):
        engine_fields = {name for name in dir(raw) if not name.startswith("_")}
        assert {f.name for f in dataclasses.fields(record)} == engine_fields
