"""Every function of both modules, called with arbitrary arguments, against a host whose
operations answer with arbitrary objects and a namespace whose names may be rebound to
them: each call returns or raises an ordinary Python exception, and the interpreter goes
on. The number of calls tried is reported at the end of the run.

Bounded in time: DL_FUZZ_EXAMPLES calls at most per function (default 600), and no new
call once a function has had DL_FUZZ_SECONDS (default 15 in the sanitized run, whose
sanitizers see a fault the plain run may not, and 6 in the plain run). Each call is bounded: the host
answers 200 calls, the clock allows 200 sleeps, `print` 400 lines and `read_data_from_file`
50 reads (the live play re-reads an empty saved form at once, for as long as it stays
empty), and a call still running after a second is interrupted by an exception from a
timer signal. A call that ignores even that ends the process with a traceback after a
minute, so a hang fails the run instead of stalling it."""
import builtins
import contextlib
import functools
import io
import json
import os
import signal
import time

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import fakehost
from oddities import (FUZZ_STATS, HOST_OPERATIONS, INSTALLER_PARAMETERS, ONE_ARGUMENT, RAISED,
                      STRATEGY_PARAMETERS, CALLING, Boom, FakeTime, bound, calls, hang_watchdog,
                      odd_objects, terminal_fd)

EXAMPLES = int(os.environ.get("DL_FUZZ_EXAMPLES", 600))
SECONDS = float(os.environ.get("DL_FUZZ_SECONDS", 15 if os.environ.get("DL_SANITIZED") else 6))
HOST_CALLS = 200
SLEEPS = 200
PRINTS = 400
READS = 50
# Sanitized builds run several times slower.
CALL_SECONDS = 5.0 if os.environ.get("DL_SANITIZED") else 1.0
HANG_SECONDS = 60

# Drawn values can be large, and hypothesis warns when it describes them; NotImplemented as a
# truth value is deprecated, and it is one of the odd values.
pytestmark = [pytest.mark.filterwarnings("ignore::hypothesis.errors.HypothesisWarning"),
              pytest.mark.filterwarnings("ignore:NotImplemented should not be used:DeprecationWarning")]

CHUNK = min(50, EXAMPLES)
FUZZ = settings(max_examples=CHUNK, deadline=None, print_blob=True,
                suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large,
                                       HealthCheck.filter_too_much])

# Names of the namespace that the functions look up at each call, and that a host may rebind.
STRATEGY_REBINDABLE = ("Rotaplay", "Live_Graph", "Percentages", "time", "datetime", "os", "json",
                       "read_data_from_file", "process_data", "bet_amount_per_step",
                       "step_after_conservative", "profit_per_step", "Drifting_Lanterns_Simulator",
                       "Drifting_Lanterns_Percentage", "print", "open", "round")
INSTALLER_REBINDABLE = ("os", "sys", "print", "open")
# Parameters that become exponents (2 ** step).
EXPONENTS = {("bet_amount_per_step", "step"), ("profit_per_step", "step")}

# Half of the values of these parameters are of the kind the host passes, so that calls get
# deep into their work before something odd stops them.
MONEY = st.one_of(st.integers(0, 5000), st.floats(0, 5000), st.sampled_from([0.1, 0.125, 0.5, 1, 2.5, 10]))
PLAUSIBLE = {
    "base_unit": MONEY, "initial_balance": MONEY, "goal": MONEY, "max_loss": MONEY, "delta": MONEY,
    "step": st.integers(1, 12), "result": st.integers(0, 36), "number": st.integers(0, 3),
    "liveStats": st.booleans(), "already_checked": st.booleans(),
    "casino": st.text(max_size=5), "table": st.text(max_size=5), "currency": st.sampled_from(["EUR", "$"]),
    "username": st.text(max_size=5), "to_addr": st.text(max_size=5), "version": st.integers(0, 3),
}


WATCHDOG_FD = [2]


@pytest.fixture(scope="module", autouse=True)
def watchdog_output(request):
    WATCHDOG_FD[0] = terminal_fd(request.config)


@pytest.fixture(scope="module")
def installer():
    import Add_strategy_Drifting_Lanterns

    return Add_strategy_Drifting_Lanterns


@pytest.fixture(scope="module")
def appdata(tmp_path_factory):
    """A user folder for the live play's saved form."""
    root = tmp_path_factory.mktemp("appdata")
    (root / "Marrowfield_Roulette").mkdir()
    saved = os.environ.get("APPDATA")
    os.environ["APPDATA"] = str(root)
    yield root / "Marrowfield_Roulette" / "form_data.txt"
    if saved is None:
        del os.environ["APPDATA"]
    else:
        os.environ["APPDATA"] = saved


def not_a_descriptor(value):
    """open() and os.stat() take an int (or anything with __index__) as a file descriptor of
    this process, and closing the file closes it: paths that would be one stay out."""
    return not isinstance(value, int) and not hasattr(type(value), "__index__")


@functools.cache
def saved_forms():
    option = st.sampled_from(["DL FTW", "DL NO FTW", "", "other"])
    mode = st.sampled_from(["Conservative", "Normal", ""])
    return st.one_of(
        st.builds(lambda o, m: json.dumps({"Drifting_Lanterns_option": o, "option_menu_mode": m}),
                  option, mode),
        st.builds(json.dumps, st.recursive(st.none() | st.booleans() | st.floats() | st.text(max_size=5)
                                           | st.integers(),
                                           lambda x: st.lists(x, max_size=3)
                                           | st.dictionaries(st.text(max_size=5), x, max_size=3),
                                           max_leaves=6)),
        st.text(max_size=30), st.just(""),
    ).map(str.encode) | st.binary(max_size=30)


@functools.cache
def paths(folder):
    def written(content):
        path = folder / "form.txt"
        path.write_bytes(content)
        return str(path)

    return st.one_of(
        saved_forms().map(written),
        st.just(str(folder / "missing.txt")), st.just(str(folder)),
        saved_forms().map(lambda c: os.fsencode(written(c))),
        odd_objects().filter(not_a_descriptor),
    )


@functools.cache
def host_answers():
    answer = st.one_of(
        odd_objects(),
        st.lists(odd_objects(), min_size=1, max_size=4).map(lambda v: fakehost.seq(*v)),
        st.sampled_from(RAISED).map(lambda e: e("raised by the host")),
        st.builds(lambda v: (lambda *a, **k: v), odd_objects()),
    )
    return st.dictionaries(st.sampled_from(HOST_OPERATIONS), answer, max_size=4)


@functools.cache
def rebindings(names):
    value = st.one_of(odd_objects(), st.builds(lambda v: (lambda *a, **k: v), odd_objects()))
    return st.one_of(st.just({}), st.just({}), st.just({}),
                     st.dictionaries(st.sampled_from(names), value, min_size=1, max_size=2))


class CallTimeout(Exception):
    """Raised by the timer signal in a call that runs too long."""


class Limited:
    """Calls `target`, at most `limit` times in one fuzzed call."""

    def __init__(self, target, limit):
        self.target, self.limit, self.count = target, limit, 0

    def __call__(self, *args, **kwargs):
        self.count += 1
        if self.count > self.limit:
            raise Boom(f"called more than {self.limit} times")
        return self.target(*args, **kwargs)


@contextlib.contextmanager
def time_limit():
    armed = True

    def expire(signum, frame):
        if armed:
            raise CallTimeout(f"still running after {CALL_SECONDS} s")

    previous = signal.signal(signal.SIGALRM, expire)
    signal.setitimer(signal.ITIMER_REAL, CALL_SECONDS)
    try:
        with hang_watchdog(HANG_SECONDS, WATCHDOG_FD[0]):
            yield
    finally:
        armed = False
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


def attempt(function, args, kwargs):
    """Calls `function`; returns what it returned or the exception it raised."""
    FUZZ_STATS["calls"] += 1
    FUZZ_STATS["functions"].add(function.__name__)
    CALLING[0] = True
    try:
        with time_limit():
            result = function(*args, **kwargs)
    except CallTimeout as e:
        FUZZ_STATS["timed out"] += 1
        FUZZ_STATS["raised"] += 1
        FUZZ_STATS.setdefault("timed out in", set()).add(function.__name__)
        return e
    except Exception as e:
        # The interpreter raises SystemError when a C function breaks the API's contract
        # (NULL without an exception, a result with one set); odd objects never raise it.
        assert not isinstance(e, SystemError), repr(e)
        FUZZ_STATS["raised"] += 1
        return e
    finally:
        CALLING[0] = False
    FUZZ_STATS["returned"] += 1
    FUZZ_STATS.setdefault("returned by", {}).setdefault(function.__name__, 0)
    FUZZ_STATS["returned by"][function.__name__] += 1
    return result


def binds(parameters, args, kwargs):
    return (len(args) <= len(parameters) and set(kwargs) <= set(parameters)
            and not set(kwargs) & set(parameters[:len(args)])
            and len(args) + len(kwargs) == len(parameters))


class Clock:
    def __init__(self):
        self.start = time.monotonic()

    def over(self):
        return time.monotonic() - self.start > SECONDS

    def run_until_over(self, run):
        """Runs the hypothesis test `run` in rounds of CHUNK examples (EXAMPLES in all,
        rounded down to whole rounds) until the clock is over. In one round of them all,
        every example left when the clock runs out would still be drawn, for nothing: the
        call is skipped (seen: 23 s for a budget of 15 s)."""
        for _ in range(max(1, EXAMPLES // CHUNK)):
            if self.over():
                return
            run()


@pytest.mark.parametrize("name", list(STRATEGY_PARAMETERS))
def test_strategy_function_survives_arbitrary_calls(dl, name, appdata, tmp_path_factory):
    function = getattr(dl, name)
    parameters = STRATEGY_PARAMETERS[name]
    folder = tmp_path_factory.mktemp("fuzz")

    @functools.cache
    def values(parameter):
        if parameter == "file_path":
            return paths(folder)
        odd = odd_objects(exponent_safe=(name, parameter) in EXPONENTS)
        return st.one_of(PLAUSIBLE[parameter], odd) if parameter in PLAUSIBLE else odd

    if name in ONE_ARGUMENT:
        # METH_O: one positional argument; other shapes are refused by the interpreter. A
        # lone odd object may be that argument, so a path keeps out descriptors here too
        # (opening one of this process's own, say pytest's saved output, closes it).
        odd = odd_objects().filter(not_a_descriptor) if parameters[0] == "file_path" else odd_objects()
        shapes = st.one_of(st.tuples(st.tuples(values(parameters[0])), st.just({})),
                           st.tuples(st.lists(odd, max_size=3), st.just({})),
                           st.tuples(st.just(()), st.dictionaries(st.text(max_size=5), odd_objects(),
                                                                  min_size=1, max_size=2)))
    else:
        shapes = calls(parameters, values)
    clock = Clock()

    @FUZZ
    @given(call=shapes, host=host_answers(), rebound=rebindings(STRATEGY_REBINDABLE),
           form=saved_forms())
    def run(call, host, rebound, form):
        if clock.over():
            return
        args, kwargs = call
        appdata.write_bytes(form)
        fakehost.reset()
        fakehost.limit = HOST_CALLS
        fakehost.script.update(host)
        out = io.StringIO()
        names = {"time": FakeTime(limit=SLEEPS), "print": builtins.print, **rebound}
        # The names that the endless loops of the functions call, whatever they are bound to.
        for looped, limit in (("print", PRINTS), ("read_data_from_file", READS)):
            names[looped] = Limited(names.get(looped, getattr(dl, looped, None)), limit)
        with bound(dl, **names), contextlib.redirect_stdout(out):
            attempt(function, args, kwargs)

    clock.run_until_over(run)


def insertion_files():
    line = st.one_of(st.sampled_from(["anchor", "  anchor ", "x", "", "é", "\t"]),
                     st.text(max_size=10))
    ending = st.sampled_from(["\n", "\r\n", "\r", ""])
    text = st.lists(st.tuples(line, ending).map("".join), max_size=8).map("".join)
    return st.one_of(text.map(str.encode), st.binary(max_size=40))


@pytest.mark.parametrize("name", list(INSTALLER_PARAMETERS))
def test_insertion_function_survives_arbitrary_calls(installer, name, tmp_path_factory):
    function = getattr(installer, name)
    folder = tmp_path_factory.mktemp("insert")
    target = folder / "page.html"

    @functools.cache
    def values(parameter):
        if parameter == "file_path":
            return st.one_of(st.just(str(target)), st.just(str(target)), st.just(os.fsencode(target)),
                             st.just(target), st.just(str(folder / "missing.html")), st.just(str(folder)),
                             # The installer takes no descriptor for a path: ints are safe here.
                             odd_objects())
        return st.one_of(st.sampled_from(["anchor", "\nX\n", "", " anchor ", "\n"]), st.text(max_size=8),
                         odd_objects())

    clock = Clock()

    @FUZZ
    @given(call=calls(INSTALLER_PARAMETERS[name], values), content=insertion_files(),
           rebound=rebindings(INSTALLER_REBINDABLE))
    def run(call, content, rebound):
        if clock.over():
            return
        args, kwargs = call
        target.write_bytes(content)
        out = io.StringIO()
        with bound(installer, **rebound), contextlib.redirect_stdout(out):
            result = attempt(function, args, kwargs)
        if rebound or isinstance(result, CallTimeout):
            return  # a rebound print or open may do anything; a timer cuts in anywhere
        printed = out.getvalue()
        if binds(INSTALLER_PARAMETERS[name], args, kwargs):
            # Every error is caught and reported in one printed line (whose texts may hold
            # line ends of their own); a reported call leaves the file as it was. Only an
            # error whose own description fails (str() of an odd path in it, say) escapes, as
            # from Python's `except Exception as e: print(f"... {e}")`, with the error as
            # its context.
            if isinstance(result, Exception):
                assert isinstance(result.__context__, Exception) and printed == "", (result, printed)
                assert target.read_bytes() == content
                return
            assert result is None, repr(result)
            if printed:
                assert printed.startswith(("An error occurred: ", "Target line '")), printed
                assert printed.endswith("\n"), printed
                assert target.read_bytes() == content
        else:
            assert isinstance(result, TypeError) and printed == "", (result, printed)
            assert target.read_bytes() == content
        assert not (folder / "missing.html").exists()

    clock.run_until_over(run)
