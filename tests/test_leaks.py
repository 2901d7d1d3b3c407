"""No reference or memory leaks: every function of both modules, called many times on its
success path and on each of its error paths, leaves the interpreter's count of allocated
blocks where it was, and the reference counts of the objects passed in unchanged.

Each case runs rounds of `calls` calls; each round's growth in sys.getallocatedblocks() is
measured after a collection. Rounds run until two in a row grow by no more than a few blocks
(the interpreter's caches and free lists fill over the first ones, for pure Python code
too), twelve at most, then three rounds are measured. As in CPython's own leak hunt, a case leaks when every
measured round grows: a leak of one object a call grows each round by `calls` blocks at
least, while the noise of the interpreter's caches comes and goes (some rounds grow by a
few blocks, never all by more than NOISE).
The sanitized run allocates every object with malloc, which sys.getallocatedblocks() does
not count: there the reference counts are checked, over fewer rounds, and ASan watches the
memory."""
import contextlib
import gc
import io
import itertools
import json
import os
import sys

import pytest

import fakehost
import Percentages
from oddities import LEAK_FIGURES, FakeTime, bound

NOISE = 10  # blocks a round may grow by without a leak (caches of the interpreter)
COUNTS_BLOCKS = sys.getallocatedblocks() > 0
# Without a count of blocks only the reference counts are checked, and one round after one
# warm-up round shows a reference kept by a call as surely as three.
ROUNDS = 3 if COUNTS_BLOCKS else 1
WARM_UP_ROUNDS = 12 if COUNTS_BLOCKS else 1


class Injected(Exception):
    pass


class Money(float):
    """An amount that takes the number protocol's path, and is held by reference."""


class Step(int):
    pass


class Sink(io.TextIOBase):
    def write(self, text):
        return len(text)


def unique(text):
    """A str object of its own, equal to `text`, not shared with any other value."""
    return (text + "?")[:-1]


def expect(error, call, *args, **kwargs):
    """Runs the call and checks that it fails with `error` (None: that it returns)."""
    try:
        call(*args, **kwargs)
    except Exception as raised:
        if error is None or not isinstance(raised, error):
            raise
        return
    assert error is None, f"{error.__name__} expected"


def round_growth(case, calls):
    gc.collect()
    before = sys.getallocatedblocks()
    for _ in range(calls):
        case()
    gc.collect()
    return sys.getallocatedblocks() - before


def measure(case, calls, passed):
    """The block growth of each measured round, and the reference counts of `passed` before
    and after them."""
    # Warm-up: the interpreter's caches and free lists fill over the first rounds.
    quiet = 0
    for _ in range(WARM_UP_ROUNDS):
        quiet = quiet + 1 if round_growth(case, calls) <= NOISE // 2 else 0
        if quiet == 2:
            break
    counts = [sys.getrefcount(o) for o in passed]
    growth = [round_growth(case, calls) for _ in range(ROUNDS)]
    return growth, counts, [sys.getrefcount(o) for o in passed]


def check(name, case, calls, passed=()):
    with contextlib.redirect_stdout(Sink()):
        growth, before, after = measure(case, calls, passed)
    LEAK_FIGURES[name] = (calls, growth)
    if os.environ.get("DL_LEAK_FIGURES"):
        print(f"{name}: {growth} blocks in rounds of {calls} calls", file=sys.__stdout__)
    assert after == before, f"reference counts of the objects passed in: {before} -> {after}"
    if COUNTS_BLOCKS:
        assert min(growth) <= NOISE, f"blocks grown per round of {calls} calls: {growth}"


# The settings file and the rules.

@pytest.fixture
def form(tmp_path):
    def write(name, content):
        path = tmp_path / name
        path.write_bytes(content)
        return str(path)
    return write


def settings_cases(form):
    good = form("good.txt", json.dumps({"Drifting_Lanterns_option": "DL FTW", "option_menu_mode": "Normal"}).encode())
    return {
        "read: a form": (lambda dl: expect(None, dl.read_data_from_file, good), [good]),
        "read: empty file": (lambda dl: expect(None, dl.read_data_from_file, form("empty", b"")), []),
        "read: null": (lambda dl: expect(None, dl.read_data_from_file, form("null", b"null")), []),
        "read: missing file": (lambda dl: expect(FileNotFoundError, dl.read_data_from_file, good + ".missing"), []),
        "read: invalid JSON": (lambda dl: expect(ValueError, dl.read_data_from_file, form("bad", b"{\n")), []),
        "read: undecodable": (lambda dl: expect(ValueError, dl.read_data_from_file, form("bin", b"\xff\xfe{")), []),
        "read: not a path": (lambda dl: expect(TypeError, dl.read_data_from_file, 1.5), []),
        "read: no argument": (lambda dl: expect(TypeError, dl.read_data_from_file), []),
    }


DATA = {"Drifting_Lanterns_option": unique("DL FTW"), "option_menu_mode": unique("Normal")}
STEP = Step(7)
AMOUNT = Money(2.5)
RULE_CASES = {
    "process_data: a form": (lambda dl: expect(None, dl.process_data, DATA), [DATA, *DATA.values()]),
    "process_data: no get()": (lambda dl: expect(AttributeError, dl.process_data, AMOUNT), [AMOUNT]),
    "bet_amount_per_step: int": (lambda dl: expect(None, dl.bet_amount_per_step, 9), []),
    "bet_amount_per_step: huge step": (lambda dl: expect(None, dl.bet_amount_per_step, 300), []),
    "bet_amount_per_step: subclass": (lambda dl: expect(None, dl.bet_amount_per_step, STEP), [STEP]),
    "bet_amount_per_step: text": (lambda dl: expect(TypeError, dl.bet_amount_per_step, "7"), []),
    "profit_per_step: by keyword": (lambda dl: expect(None, dl.profit_per_step, result=17, step=STEP), [STEP]),
    "profit_per_step: float step": (lambda dl: expect(None, dl.profit_per_step, 20, 4.0), []),
    "profit_per_step: text": (lambda dl: expect(TypeError, dl.profit_per_step, 5, "3"), []),
    "profit_per_step: unknown keyword": (lambda dl: expect(TypeError, dl.profit_per_step, 5, stepp=3), []),
    "step_after_conservative: steps": (lambda dl: expect(None, dl.step_after_conservative, 1000, AMOUNT), [AMOUNT]),
    "step_after_conservative: no base unit": (
        lambda dl: expect(ValueError, dl.step_after_conservative, 40, Money(0.0)), []),
    "step_after_conservative: infinite shortfall": (
        lambda dl: expect(ValueError, dl.step_after_conservative, float("inf"), AMOUNT), [AMOUNT]),
    "step_after_conservative: too many": (lambda dl: expect(TypeError, dl.step_after_conservative, 1, 2, 3), []),
}


def test_no_leak_in_the_settings_functions(dl, form):
    for name, (case, passed) in settings_cases(form).items():
        check(name, lambda: case(dl), 200, passed)


@pytest.mark.parametrize("name", RULE_CASES)
def test_no_leak_in_the_rules(dl, name):
    case, passed = RULE_CASES[name]
    check(name, lambda: case(dl), 300, passed)


def test_no_leak_when_the_rules_are_rebound(dl):
    """The rules called by name through Python (the slow path), from the conservative step."""
    with bound(dl, profit_per_step=lambda r, s: 6 * 2 ** s, bet_amount_per_step=lambda s: 2 ** s):
        check("step_after_conservative: rules rebound",
              lambda: expect(None, dl.step_after_conservative, 500, AMOUNT), 200, [AMOUNT])


# The live game.

CASINO, TABLE, TO_ADDR, VERSION = unique("Casino"), unique("Table"), unique("to@example.com"), object()
BASE_UNIT = Money(1.0)


def live_game(dl, results, number=None, **amounts):
    """One game: the winning numbers `results` in turn (an exception instance is raised)."""
    fakehost.reset()
    dl.time.forget()
    fakehost.script["result_check"] = fakehost.seq(*results)
    arguments = dict(casino=CASINO, table=TABLE, currency="USD", base_unit=BASE_UNIT,
                     initial_balance=100, goal=5, max_loss=100,
                     number=number if number is not None else ["DL FTW", "Conservative"],
                     to_addr=TO_ADDR, version=VERSION, liveStats=True)
    arguments.update(amounts)
    return dl.Drifting_Lanterns_Strategy(**arguments)


LIVE_PASSED = [CASINO, TABLE, TO_ADDR, VERSION, BASE_UNIT]


@pytest.fixture
def live(dl, tmp_path, monkeypatch):
    monkeypatch.setenv("APPDATA", str(tmp_path))
    (tmp_path / "Marrowfield_Roulette").mkdir()
    with bound(dl, time=FakeTime()):
        yield tmp_path / "Marrowfield_Roulette" / "form_data.txt"


def test_no_leak_in_whole_live_games(dl, live):
    form = json.dumps({"Drifting_Lanterns_option": "DL NO FTW", "option_menu_mode": "Normal"}).encode()

    def from_saved_form():
        live.write_bytes(form)
        expect(None, live_game, dl, [0, 13, 30, 4, 17], number=0)

    cases = {
        # Losses at steps 1 to 3 on both sides, then wins: the conservative step, the cycle's end.
        "live: won": lambda: expect(None, live_game, dl, [0, 13, 30, 4, 17]),
        "live: lost": lambda: expect(None, live_game, dl, [0, 36], max_loss=6),
        "live: settings from the saved form": from_saved_form,
        "live: a host operation fails mid-game": lambda: expect(Injected, live_game, dl, [0, 13, Injected("spin")]),
        "live: a result that is no number": lambda: expect(TypeError, live_game, dl, [0, "13"]),
        "live: settings that are not a pair": lambda: expect(IndexError, live_game, dl, [17], number=[1]),
        "live: saved form of invalid JSON": lambda: (live.write_bytes(b"{"),
                                                     expect(ValueError, live_game, dl, [17], number=0)),
        "live: wrong arguments": lambda: expect(TypeError, dl.Drifting_Lanterns_Strategy, CASINO, TABLE),
    }
    for name, case in cases.items():
        check(name, case, 100, LIVE_PASSED)


def test_no_leak_when_each_host_operation_fails_in_turn(dl, live):
    """A failure injected at every call that one game makes to the host."""
    expect(None, live_game, dl, [0, 13, 30, 4, 17])
    sites = len(fakehost.log)
    injected = {"index": 0}

    def fail_at_next_site():
        failing = injected["index"] % sites
        injected["index"] += 1

        def fail(index, name, args, kwargs):
            if index == failing:
                raise Injected(name)

        live_game_with_hook(dl, fail)

    def live_game_with_hook(dl, hook):
        fakehost.reset()
        dl.time.forget()
        fakehost.before_answer = hook
        fakehost.script["result_check"] = fakehost.seq(0, 13, 30, 4, 17)
        expect(Injected, dl.Drifting_Lanterns_Strategy, CASINO, TABLE, "USD", BASE_UNIT, 100, 5, 100,
               ["DL FTW", "Conservative"], TO_ADDR, VERSION, True)

    check(f"live: each of the {sites} host calls fails in turn", fail_at_next_site, sites, LIVE_PASSED)


# The evaluation.

@pytest.fixture
def wheel(monkeypatch):
    monkeypatch.setattr(Percentages, "spin_wheel", Percentages.spin_wheel)

    def spin(results, fail_after=None):
        """A spin source: the C-level cycle of `results`, or a Python one that raises
        Injected after `fail_after` spins."""
        if fail_after is None:
            Percentages.spin_wheel = itertools.cycle(results).__next__
            return
        source = itertools.islice(itertools.cycle(results), fail_after)

        def spin_wheel():
            for result in source:
                return result
            raise Injected("the wheel stops")

        Percentages.spin_wheel = spin_wheel
    return spin


EVAL_AMOUNT = Money(100.0)
USERNAME = unique("user")


def test_no_leak_in_the_evaluation(dl, wheel, monkeypatch):
    def simulate(results, error=None, fail_after=None, amounts=(BASE_UNIT, EVAL_AMOUNT, 10, 50)):
        wheel(results, fail_after)
        expect(error, dl.Drifting_Lanterns_Simulator, *amounts)

    def estimate(results, error=None, fail_after=None, already_checked=True):
        wheel(results, fail_after)
        expect(error, dl.Drifting_Lanterns_Percentage, BASE_UNIT, EVAL_AMOUNT, 10, 50, USERNAME,
               already_checked)

    def search(candidates, error=None, results=(17, 0, 4, 30, 20)):
        wheel(results)
        fakehost.reset()
        fakehost.script["get_base_units"] = candidates
        expect(error, dl.Drifting_Lanterns_Optimal_Base_Unit, CASINO, TABLE, "USD", EVAL_AMOUNT, 10, 50,
               USERNAME)

    def fail(*args):
        raise Injected("no candidates")

    class NoTruth:
        def __bool__(self):
            raise Injected("no truth value")

    cases = [
        ("simulator: a game", lambda: simulate([0, 13, 30, 4, 17, 2]), 300),
        ("simulator: the wheel fails", lambda: simulate([0, 13, 30], Injected, fail_after=2), 300),
        ("simulator: a result that is no number", lambda: simulate(["13"], TypeError), 300),
        ("simulator: text amounts", lambda: simulate([17], TypeError, amounts=(1, "100", 10, 50)), 300),
        # An estimate plays 10000 games: a leak in a game would grow a round by a hundred
        # thousand blocks, and one of an object a call, by 12, past NOISE.
        ("estimate: 10000 games", lambda: estimate([0, 17, 13, 4, 30, 21, 5]), 12),
        ("estimate: the wheel fails after some games",
         lambda: estimate([0, 17, 13, 4, 30, 21, 5], Injected, fail_after=2000), 12),
        ("estimate: already_checked without a truth value", lambda: estimate([17], Injected,
                                                                              already_checked=NoTruth()), 100),
        ("estimate: the simulator rebound", lambda: estimate_rebound(), 12),
        ("base unit: three candidates", lambda: search([0.5, Money(1.0), 2, 1000]), 12),
        ("base unit: the host fails", lambda: search(fail, Injected), 100),
        ("base unit: candidates that are no numbers", lambda: search(["1", "2"], TypeError), 100),
    ]

    def estimate_rebound():
        with bound(dl, Drifting_Lanterns_Simulator=lambda *amounts: "yes"):
            estimate([17])

    for name, case, calls in cases:
        check(name, case, calls, [BASE_UNIT, EVAL_AMOUNT, USERNAME, CASINO, TABLE])


# The installer.

ANCHOR = unique("anchor")
SNIPPET = unique("\nnew line\n")


@pytest.fixture(scope="module")
def installer():
    with contextlib.redirect_stdout(Sink()):
        import Add_strategy_Drifting_Lanterns
    return Add_strategy_Drifting_Lanterns


@pytest.mark.parametrize("function", ["add_code_after_line", "add_code_after_two_lines",
                                      "add_code_after_three_lines"])
def test_no_leak_in_the_insertion_functions(installer, function, tmp_path):
    insert = getattr(installer, function)
    page = tmp_path / "page.html"
    text = f"a\n{ANCHOR} b\nc\nd\ne\n".encode()
    path = unique(str(page))

    written = {}

    def on(content, error=None, *args):
        page.write_bytes(content)
        written["content"] = content
        expect(error, insert, *(args or (path, SNIPPET, ANCHOR)))

    # (case, what its first call prints, whether it changes the file)
    cases = {
        "inserted": (lambda: on(text), "", True),
        "anchor missing": (lambda: on(b"a\nb\n"), "Target line", False),
        "file missing": (lambda: expect(None, insert, path + ".missing", SNIPPET, ANCHOR),
                         "An error occurred: [Errno 2]", False),
        "undecodable": (lambda: on(b"\xff\xfe\n"), "An error occurred: 'utf-8' codec", False),
        "snippet of the wrong type": (lambda: on(text, None, path, 5, ANCHOR), "An error occurred: ", False),
        "wrong arguments": (lambda: on(text, TypeError, path, SNIPPET), "", False),
    }
    resource = pytest.importorskip("resource")
    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    for name, (case, printed, changes) in cases.items():
        written.clear()
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            case()
        assert out.getvalue().startswith(printed) and bool(out.getvalue()) == bool(printed), out.getvalue()
        if written:
            assert (page.read_bytes() != written["content"]) == changes
        check(f"{function}: {name}", case, 150, [path, SNIPPET, ANCHOR])
    # A write that fails: the new content is larger than the file-size limit.
    resource.setrlimit(resource.RLIMIT_FSIZE, (len(text) + 2, hard))
    try:
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            on(text)
        assert out.getvalue() == "An error occurred: [Errno 27] File too large\n"
        check(f"{function}: the write fails (file-size limit)", lambda: on(text), 150,
              [path, SNIPPET, ANCHOR])
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
    assert page.read_bytes() == text
