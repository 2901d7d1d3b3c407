"""How long a game lasts (drifting_lanterns_odds.game_length, strategy_length): the gambler's
ruin duration, the straight-up bettor's 74 spins, the solvers' expected spins for every kind
of strategy (systems, list systems, step tables), a step table and the named system it
writes out, the mass kept, the percentiles, the spins allowed and the refusals."""
import math
import os
import signal
import subprocess
from pathlib import Path

import pytest

import drifting_lanterns_odds as odds
from drifting_lanterns_odds import _engine, step_table

LISTS = ("labouchere", "reverse-labouchere")  # a state is a balance and a whole list
CLASSIC = [n for n in odds.SYSTEMS if n not in ("drifting-lanterns", *LISTS)]
PAYS = {"even": 1, "dozen": 2, "six-line": 5, "straight": 35}
# Under a table limit, from these pays on: refused (Endless).
ENDLESS_WITH_CAP = {"dalembert": 2, "fibonacci": 3, "labouchere": 2}
EXAMPLES = Path(__file__).parents[2] / "examples"


def table_of(*steps, wheel="single"):
    """A checked step table from (bets, up, down) rows, each bet (kind, pockets or None,
    stake), steps numbered from 1."""
    rows = [{"bets": [{"bet": kind, "stake": stake} | ({} if pockets is None else {"pockets": pockets})
                      for kind, pockets, stake in bets], "up": up, "down": down} for bets, up, down in steps]
    return step_table.from_data({"steps": rows, "wheel": wheel})


def progression(stakes, up, down):
    """A one-bet progression on red: step i stakes stakes[i], moves to up(i)/down(i) (from 0)."""
    return table_of(*[([("red", None, k)], up(i) + 1, down(i) + 1) for i, k in enumerate(stakes)])


def ruin_duration(p, i, n):
    """The expected spins of a walk up one with chance p, down one otherwise, from i until 0
    or n."""
    q = 1 - p
    r = q / p
    return i / (q - p) - n / (q - p) * (1 - r ** i) / (1 - r ** n)


def ruin_survival(p, i, n, spins):
    """P(still going after k spins), k = 0..spins, of that walk, by its own small recursion."""
    mass = {i: 1.0}
    out = [1.0]
    for _ in range(spins):
        after = {}
        for at, m in mass.items():
            for to, c in ((at + 1, p), (at - 1, 1 - p)):
                if 0 < to < n:
                    after[to] = after.get(to, 0.0) + m * c
        mass = after
        out.append(math.fsum(mass.values()))
    return out


@pytest.mark.parametrize("base_unit, balance, goal, max_loss, wheel", [
    (1, 50, 10, 30, "single"), (0.5, 100, 7.5, 20, "double"), (2, 300, 40, 60, "single"),
])
def test_flat_betting_lasts_the_gamblers_ruin_duration(base_unit, balance, goal, max_loss, wheel):
    p = 18 / (37 if wheel == "single" else 38)
    i, n = round(max_loss / base_unit), round((max_loss + goal) / base_unit)
    got = odds.strategy_length("flat", base_unit, balance, goal, max_loss, wheel=wheel)
    assert got.complete and got.mass_left < odds.NEGLIGIBLE
    assert got.expected_spins == pytest.approx(ruin_duration(p, i, n), rel=1e-10)
    walk = ruin_survival(p, i, n, 400)
    for k in (0, 1, i - 1, i, i + 1, 50, 399, 400):
        assert got.still_going(k) == pytest.approx(walk[k], rel=1e-9, abs=1e-15), k


def test_straight_up_bets_until_ruin_approach_74_spins():
    # Bets of 10 on one number from 20: a loss takes one unit, a win adds 35. Each spin loses
    # 1/37 of a unit on average, so a game lasts 37 times its expected loss: 74 spins when
    # it can only end at ruin. A goal of G units ends a few games first (with G or more),
    # less often the farther it is: the expected spins climb to 74 as G grows.
    gaps = []
    for goal_units in (100, 400, 1000):
        got = odds.strategy_length("flat", 10, 20, goal_units * 10, 20, bet="straight")
        solved = odds.strategy_odds("flat", 10, 20, goal_units * 10, 20, bet="straight")
        assert got.complete
        assert got.expected_spins == pytest.approx(solved.expected_spins, rel=1e-9)
        assert 74 - got.expected_spins == pytest.approx(37 * solved.expected_final_balance / 10, rel=1e-9)
        gaps.append(74 - got.expected_spins)
    # Farther goals, from the solver alone (the stepping would take minutes there).
    for goal_units in (5000, 10000, 20000):
        gaps.append(74 - odds.strategy_odds("flat", 10, 20, goal_units * 10, 20, bet="straight").expected_spins)
    assert gaps[:-1] == sorted(gaps[:-1], reverse=True) and gaps[-2] > 0
    assert abs(gaps[-1]) < 1e-9


def settings():
    """Every system, bet and rule when short, under a table limit; Drifting Lanterns in both
    modes with and without a limit."""
    out = []
    for name in [*CLASSIC, *LISTS]:
        for bet in odds.BETS:
            for when_short in odds.WHEN_SHORT:
                if when_short == "cap" and PAYS[bet] >= ENDLESS_WITH_CAP.get(name, math.inf):
                    continue
                wheel = "double" if bet == "dozen" else "single"
                out.append((name, (1, 40, 12, 20), dict(bet=bet, wheel=wheel, when_short=when_short, table_max=6)))
    out += [(name, (1, 50, 10, 20), dict(start_list=(2, 1, 3))) for name in LISTS]
    for mode in ("Normal", "Conservative"):
        for table_max in (None, 18):
            out.append(("drifting-lanterns", (1, 300, 30, 200), dict(mode=mode, table_max=table_max)))
    out.append(("drifting-lanterns", (0.5, 100, 12.5, 70), dict(mode="Conservative")))
    # Step tables: the examples' files, on each wheel, under each French rule and each way
    # of meeting a stake that cannot be placed.
    for file, wheel, rule, when_short, table_max in [
        ("capped-martingale.toml", "single", None, "stop", None),
        ("capped-martingale.toml", "double", "la-partage", "cap", 4),
        ("column-progression.toml", "triple", None, "restart", None),
        ("double-streets-dozen.toml", "single", None, "cap", 3),
        ("en-prison-flat.toml", "single", None, None, None),  # the file's en-prison-held
        ("en-prison-flat.toml", "double", "en-prison-lost", "restart", None),
        ("en-prison-flat.toml", "triple", "en-prison-halved", "cap", 2),
    ]:
        out.append((EXAMPLES / file, (1, 40, 12, 20), dict(wheel=wheel, rule=rule, when_short=when_short,
                                                            table_max=table_max)))
    return out


SETTINGS = settings()


def raw_length(name, args, options):
    """The engine's own record of the length (its mass ended beside the mass in play)."""
    table = odds._step_table(name, wheel=options.get("wheel"), rule=options.get("rule"),
                             when_short=options.get("when_short"), start_list=None)
    if table is not None:
        rows, terms = table
        return _engine.steps_length(rows, *args, **terms, table_max=options.get("table_max"), max_spins=None,
                                    progress=None)
    engine_defaults = dict(bet="even", wheel="single", table_max=None, when_short="stop", mode="Normal",
                           start_list=None, max_spins=None, progress=None)
    return _engine.strategy_length(name, *args, **engine_defaults | options)


@pytest.mark.parametrize("name, args, options", SETTINGS,
                         ids=[f"{getattr(n, 'name', n)}-{o}" for n, _, o in SETTINGS])
def test_expected_spins_are_the_solvers_and_no_mass_is_lost(name, args, options):
    solved = odds.strategy_odds(name, *args, **options)
    got = odds.strategy_length(name, *args, **options)
    raw = raw_length(name, args, options)
    assert got.complete
    assert got.expected_spins == pytest.approx(solved.expected_spins, rel=1e-9, abs=1e-9)
    assert got.states == solved.states
    # What ended and what is still in play, each added up on its own, make the whole.
    assert raw.ended + got.mass_left == pytest.approx(1.0, abs=1e-12)
    going = [p for _, p in got.survival]
    assert all(later <= earlier * (1 + 1e-12) for earlier, later in zip(going, going[1:]))  # up to rounding


# The named systems a step table writes out, within terms where the two play alike: the
# martingale's table stops doubling at 16, a stake these terms never place.
WRITTEN_OUT = [
    ("flat", table_of(([("red", None, 1)], 1, 1)), (1, 40, 12, 20)),
    ("flat", table_of(([("straight", [17], 1)], 1, 1)), (1, 20, 100, 20)),  # with bet="straight"
    ("martingale", progression((1, 2, 4, 8, 16), lambda i: 0, lambda i: min(i + 1, 4)), (1, 20, 10, 15)),
    ("paroli", progression((1, 2, 4), lambda i: (i + 1) % 3, lambda i: 0), (1, 20, 10, 15)),
]


@pytest.mark.parametrize("name, table, args", WRITTEN_OUT, ids=[f"{n}-{i}" for i, (n, _, _) in enumerate(WRITTEN_OUT)])
@pytest.mark.parametrize("wheel, when_short", [("single", "stop"), ("double", "restart")])
def test_a_step_table_lasts_as_long_as_the_named_system_it_writes_out(name, table, args, wheel, when_short):
    bet = table.steps[0].bets[0].kind if table.steps[0].bets[0].kind == "straight" else "even"
    named = odds.strategy_length(name, *args, bet=bet, wheel=wheel, when_short=when_short)
    written = odds.strategy_length(table, *args, wheel=wheel, when_short=when_short)
    assert named.complete and written.complete
    assert (written.states, written.spins_stepped) == (named.states, named.spins_stepped)
    going = [named.still_going(k) for k in range(named.spins_stepped + 1)]
    assert [written.still_going(k) for k in range(written.spins_stepped + 1)] == pytest.approx(
        going, rel=1e-12, abs=1e-15)
    assert written.expected_spins == pytest.approx(named.expected_spins, rel=1e-12)
    assert (written.median, written.p90, written.p99) == (named.median, named.p90, named.p99)


def test_a_list_systems_length_starts_from_its_start_list():
    default = odds.strategy_length("labouchere", 1, 50, 10, 20)
    assert odds.strategy_length("labouchere", 1, 50, 10, 20, start_list=(1, 2, 3, 4)) == default
    longer = odds.strategy_length("labouchere", 1, 50, 10, 20, start_list=(1, 1, 1, 1, 1, 1))
    assert longer.expected_spins != pytest.approx(default.expected_spins, rel=1e-6)
    assert longer.expected_spins == pytest.approx(
        odds.strategy_odds("labouchere", 1, 50, 10, 20, start_list=(1, 1, 1, 1, 1, 1)).expected_spins, rel=1e-9)


@pytest.mark.parametrize("share", [0.5, 0.9, 0.99])
def test_percentiles_are_the_fewest_spins_within_which_that_share_ends(share):
    got = odds.game_length(1, 300, 30, 200, mode="Conservative")
    spins = got.percentile(share)
    assert spins == {0.5: got.median, 0.9: got.p90, 0.99: got.p99}[share]
    assert got.still_going(spins) <= 1 - share < got.still_going(spins - 1)


FLAT_RED = table_of(([("red", None, 1)], 1, 1))


@pytest.mark.parametrize("name, args, options, survival", [
    ("flat", (1, 10, 0, 5), {}, ((0, 0.0),)),                       # the goal is reached before a spin
    ("martingale", (1, 10, 5, 0), {}, ((0, 0.0),)),                 # no stake fits the loss limit
    ("flat", (1, 10, 1, 1), {}, ((0, 1.0), (1, 0.0))),             # one spin decides
    ("bold", (1, 10, 5, 5), {"wheel": "double"}, ((0, 1.0), (1, 0.0))),
    ("labouchere", (1, 10, 0, 5), {}, ((0, 0.0),)),
    ("reverse-labouchere", (1, 10, 5, 4), {}, ((0, 0.0),)),          # the first stake, 5, does not fit
    (FLAT_RED, (1, 10, 0, 5), {}, ((0, 0.0),)),
    (FLAT_RED, (1, 10, 5, 0), {}, ((0, 0.0),)),
    (FLAT_RED, (1, 10, 1, 1), {"rule": "la-partage"}, ((0, 1.0), (1, 0.0))),
])
def test_games_decided_within_a_spin(name, args, options, survival):
    got = odds.strategy_length(name, *args, **options)
    assert got.survival == survival
    assert got.median == got.p99 == survival[-1][0]
    assert got.expected_spins == len(survival) - 1


def test_a_bound_on_the_spins_stops_early_and_says_what_is_left():
    whole = odds.strategy_length("dalembert", 1, 100, 20, 40)
    cut = odds.strategy_length("dalembert", 1, 100, 20, 40, max_spins=30)
    assert cut.spins_stepped == 30 and not cut.complete
    assert cut.mass_left == whole.still_going(30) > 0.5
    assert cut.median is None and cut.p99 is None
    assert [cut.still_going(k) for k in range(31)] == [whole.still_going(k) for k in range(31)]
    # The expected spins within the bound: E[min(spins, 31)], less than the whole.
    assert cut.expected_spins == pytest.approx(math.fsum(whole.still_going(k) for k in range(31)), rel=1e-12)
    assert cut.expected_spins < whole.expected_spins


@pytest.mark.parametrize("call, error, words", [
    (lambda: odds.strategy_length("flat", 1, 100, 20, 40, max_spins=0), ValueError, "max_spins must be 1 or more"),
    (lambda: odds.strategy_length("flat", 1, 100, 20, 40, max_spins=True), TypeError, "max_spins"),
    (lambda: odds.strategy_length("flat", 1, 100, 20, 40, max_spins=2.0), TypeError, "max_spins"),
    # 60 states over 10^9 spins: past the state-spins allowed, refused before any stepping.
    (lambda: odds.strategy_length("flat", 1, 100, 20, 40, max_spins=10 ** 9), ValueError, "ask for at most"),
    (lambda: odds.strategy_length("flat", 1, 100, 20, 40, max_spins=2 ** 70), ValueError, "ask for at most"),
    # Billions of states: refused once counted, before any is kept.
    (lambda: odds.game_length(0.01, 10_000, 5_000, 5_000), ValueError, "more than its length can be stepped"),
    (lambda: odds.strategy_length("dalembert", 1, 100, 20, 40, bet="dozen", when_short="cap", table_max=5),
     ValueError, "no end to its progression"),
    (lambda: odds.strategy_length("drifting-lanterns", 1, 100, 20, 40, wheel="double"), ValueError,
     "plays as the plug-in does"),
    # A list system: endless with cap on a bet paying 2 to 1 under a low table limit, as its odds are.
    (lambda: odds.strategy_length("labouchere", 1, 100, 20, 40, bet="dozen", when_short="cap", table_max=5),
     odds.Endless, "no end to its progression"),
    (lambda: odds.strategy_length("labouchere", 1, 100, 20, 40, start_list=()), ValueError,
     "start_list must hold 1 to 64 numbers"),
    (lambda: odds.strategy_length("flat", 1, 100, 20, 40, start_list=(1, 2)), ValueError,
     "start_list is for"),
    (lambda: odds.strategy_length(FLAT_RED, 1, 100, 20, 40, start_list=(1, 2)), ValueError,
     "start_list is for labouchere and reverse-labouchere only, not for a step table"),
    (lambda: odds.strategy_length("flat", 1, 100, 20, 40, rule="la-partage"), ValueError,
     "applies to a step table's even-money bets"),
    (lambda: odds.strategy_length(FLAT_RED, 1, 100, 20, 40, max_spins=10 ** 9), ValueError, "ask for at most"),
])
def test_refusals_say_what_to_change(call, error, words):
    with pytest.raises(error, match=words):
        call()


# Each kind of chain past the states its length may keep: a step table at once from its box
# (balances by steps), a list system once its walk finds more (its lists have no useful bound
# from the terms).
@pytest.mark.parametrize("name, args, words", [
    (progression((1, 2, 4, 8), lambda i: 0, lambda i: (i + 1) % 4), (0.01, 10_000, 10_000, 10_000),
     rf"this step table's chain spans 8000000 states \(balances by steps\), more than the "
     rf"{_engine.memory_budget // 160} its length"),
    # Its walk to the refusal (5 million lists, 18 s) runs in the plain build only: the
    # sanitized one checks the same walk on the smaller games above.
    pytest.param("labouchere", (1, 1000, 200, 200),
                 rf"this game's chain has more than {_engine.memory_budget // 200} states, more than its length",
                 marks=pytest.mark.skipif(bool(os.environ.get("DL_SANITIZED")), reason="the plain run's: 18 s")),
], ids=["step table", "labouchere"])
def test_a_chain_past_the_memory_its_length_may_keep_is_refused(name, args, words):
    with pytest.raises(ValueError, match=words + r" can be stepped over in memory: choose a larger base unit"):
        odds.strategy_length(name, *args)


def test_progress_is_told_and_can_stop_the_stepping():
    told = []
    odds.game_length(1, 300, 30, 200, progress=lambda done, total: told.append((done, total)))
    assert told[0][0] == 0 and told[-1][0] == told[-1][1]
    assert all(0 <= d <= t for d, t in told)
    assert [d for d, _ in told] == sorted(d for d, _ in told)

    class Stop(Exception):
        pass

    def stop(done, total):
        raise Stop

    for name in ("fibonacci", "labouchere", FLAT_RED):
        with pytest.raises(Stop):
            odds.strategy_length(name, 1, 300, 30, 200, progress=stop)


@pytest.mark.parametrize("name", ["labouchere", FLAT_RED], ids=["list", "step table"])
def test_progress_of_each_kind_of_chain_is_the_steppings(name):
    told = []
    odds.strategy_length(name, 1, 100, 20, 40, progress=lambda done, total: told.append((done, total)))
    assert told[0][0] == 0 and told[-1][0] == told[-1][1] == 1000
    assert [d for d, _ in told] == sorted(d for d, _ in told)


@pytest.fixture
def ctrl_c():
    """Ctrl-C raises KeyboardInterrupt here, even in a run started with SIGINT ignored."""
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, previous)


def test_ctrl_c_stops_the_stepping(ctrl_c):
    with pytest.raises(KeyboardInterrupt):
        odds.game_length(1, 300, 30, 200, progress=lambda d, t: signal.raise_signal(signal.SIGINT))


# Seconds of work for each kind of chain: 2,001 states over 400,000 spins, flat or as a step
# table; a list system's 609,114 states over 267 spins.
@pytest.mark.parametrize("name, args, options", [
    ("flat", (10, 20, 20_000, 20), {"bet": "straight"}),
    (table_of(([("straight", [17], 1)], 1, 1)), (10, 20, 20_000, 20), {}),
    ("labouchere", (1, 300, 120, 160), {}),
], ids=["system", "step table", "list"])
def test_ctrl_c_stops_each_kind_of_chain(ctrl_c, name, args, options):
    sender = subprocess.Popen(["sh", "-c", f"sleep 0.1; kill -INT {os.getpid()}"])
    finished = False
    try:
        with pytest.raises(KeyboardInterrupt):
            odds.strategy_length(name, *args, **options)
            finished = True
            sender.wait()  # the signal came too late: let it in before the test ends
    finally:
        sender.wait()
    assert not finished, "the work ended before the signal came"
