"""Faults and interrupts injected where the functions wait on the world: an interrupt at
each host call and each pause of a live game, in the spin source of the evaluation, a
signal whose handler raises while a long run is under way (the loops of the functions
themselves must let it in, as Python's own loops do), a real Ctrl-C in a child process,
and an interrupt in the middle of the installer's write. Each time the exception reaches
the caller unchanged, nothing after it is saved or sent, and no file is left half written.

The count of faults injected is reported at the end of the run."""
import contextlib
import io
import itertools
import json
import operator
import signal
import time
import types

import pytest

import fakehost
import Percentages
from fresh_interpreter import interrupt_python
from oddities import FAULTS, bound, hang_watchdog, terminal_fd

END_CALLS = {"save_balance", "save_data", "send_email", "run"}


class Clock:
    """The namespace's `time`: pauses are logged in the host log as ("sleep", (seconds,), {})
    and pass through the host's before_answer hook, so they can fail like host calls."""

    def __init__(self):
        self.now = 1000.0

    def sleep(self, seconds):
        fakehost.answer("sleep", seconds)
        self.now += seconds

    def time(self):
        return self.now


def reference_game_script():
    # Is the table ready? (no, then yes), losses at steps 1 to 3, then wins that end the game.
    fakehost.script["is_light"] = fakehost.seq(True, False)
    fakehost.script["result_check"] = fakehost.seq(0, 13, 30, 4, 17, 17)


GAME = dict(casino="Casino", table="Table", currency="USD", base_unit=1, initial_balance=100,
            goal=5, max_loss=100, number=["DL FTW", "Conservative"], to_addr="to@example.com",
            version="v", liveStats=True)


@pytest.mark.parametrize("error_type", [KeyboardInterrupt, SystemExit])
def test_an_interrupt_at_each_host_call_and_pause_of_a_live_game(dl, error_type):
    with bound(dl, time=Clock()):
        reference_game_script()
        dl.Drifting_Lanterns_Strategy(**GAME)
        reference = list(fakehost.log)
        assert {"sleep", "is_light", "result_check", "send_email"} <= {name for name, _, _ in reference}
        for failing in range(len(reference)):
            fakehost.reset()
            reference_game_script()
            error = error_type(f"at {reference[failing][0]}")

            def fail_here(index, name, args, kwargs, failing=failing, error=error):
                if index == failing:
                    raise error

            fakehost.before_answer = fail_here
            with pytest.raises(error_type) as raised:
                dl.Drifting_Lanterns_Strategy(**GAME)
            assert raised.value is error
            assert fakehost.log == reference[:failing + 1]
            FAULTS["injected"] += 1


@pytest.fixture
def restore_wheel(monkeypatch):
    monkeypatch.setattr(Percentages, "spin_wheel", Percentages.spin_wheel)


def interrupting_wheel(after, error):
    source = itertools.cycle([0, 13, 30, 4, 17, 21, 2, 36])

    def spin_wheel():
        spin_wheel.spins += 1
        if spin_wheel.spins > after:
            raise error
        return next(source)

    spin_wheel.spins = 0
    return spin_wheel


EVALUATIONS = {
    # A long game: a goal and a loss limit far away.
    "simulator": lambda dl: dl.Drifting_Lanterns_Simulator(1, 10 ** 6, 10 ** 6, 10 ** 6),
    "estimate": lambda dl: dl.Drifting_Lanterns_Percentage(1, 100, 10, 50, "someone", False),
    "base unit": lambda dl: dl.Drifting_Lanterns_Optimal_Base_Unit("c", "t", "USD", 100, 10, 50, "someone"),
}
WAITING_LINES = {"simulator": "", "estimate": "Please wait while calculating the probability ...\n",
                 "base unit": "Please wait while calculating the optimal base unit ...\n"}


@pytest.mark.parametrize("name", EVALUATIONS)
@pytest.mark.parametrize("after", [0, 1, 2, 7, 500, 20000])
def test_an_interrupt_in_the_spin_source(dl, restore_wheel, name, after):
    fakehost.script["get_base_units"] = [0.5, 1, 2]
    error = KeyboardInterrupt(f"after {after} spins")
    Percentages.spin_wheel = wheel = interrupting_wheel(after, error)
    out = io.StringIO()
    with contextlib.redirect_stdout(out), pytest.raises(KeyboardInterrupt) as raised:
        EVALUATIONS[name](dl)
    assert raised.value is error
    FAULTS["injected"] += 1
    assert wheel.spins == after + 1
    # The waiting line, and nothing after the interrupt.
    assert out.getvalue() == WAITING_LINES[name]


# A signal whose handler raises, while a function runs a long loop of its own.

class Interrupted(Exception):
    pass


@contextlib.contextmanager
def signal_after(seconds, watchdog_fd):
    """SIGALRM after `seconds`, its handler raising Interrupted; a call that does not let it
    in ends the process with a traceback after a minute, instead of hanging the run."""
    def handler(signum, frame):
        raise Interrupted(signum)

    previous = signal.signal(signal.SIGALRM, handler)
    signal.setitimer(signal.ITIMER_REAL, seconds)
    try:
        with hang_watchdog(60, watchdog_fd):
            yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


def c_level_host(**operations):
    """A host module whose operations never run Python code: only the loops of the module
    can notice a pending signal."""
    defaults = dict(max_bets=lambda casino, table: [0.1, 1, 5, 10, 500, 1000],
                    is_light=max,  # max("Casino", "Table"): true, for ever
                    mute=max, speak_message=tuple)
    return types.SimpleNamespace(**{**defaults, **operations})


LONG_RUNS = {
    # Games of 400000 spins each, on a source that runs no Python code.
    "estimate": lambda dl: dl.Drifting_Lanterns_Percentage(1, 10 ** 6, 10 ** 6, 10 ** 6, "u", True),
    # A game whose stakes and payouts of 0.01 cancel out: it never ends.
    "simulator": lambda dl: dl.Drifting_Lanterns_Simulator(0.001, 10 ** 6, 10 ** 6, 10 ** 6),
    "base unit": lambda dl: dl.Drifting_Lanterns_Optimal_Base_Unit("c", "t", "USD", 10 ** 6, 10 ** 6, 10 ** 6, "u"),
    # The host keeps the table closed: the set-up asks again at once, for ever.
    "live: waiting for the table": lambda dl: dl.Drifting_Lanterns_Strategy(**GAME),
    # The host never lets a bet be placed nor a spin close: the game loop turns for ever.
    "live: the game loop": lambda dl: dl.Drifting_Lanterns_Strategy(**GAME),
}


@pytest.mark.parametrize("name", LONG_RUNS)
def test_a_signal_during_a_long_run_reaches_the_caller(dl, restore_wheel, request, name):
    Percentages.spin_wheel = itertools.cycle([0, 17] if name != "simulator" else [0, 4]).__next__
    fakehost.script["get_base_units"] = [1]
    host = {"live: waiting for the table": c_level_host(),
            "live: the game loop": c_level_host(is_light=operator.contains, can_I_bet=operator.contains,
                                                bet_time_closed=operator.contains)}
    # A clock that runs no Python code either: sleep(1) is bool(1).
    names = {"Rotaplay": host[name], "time": types.SimpleNamespace(time=time.time, sleep=bool)} \
        if name in host else {}
    started = time.monotonic()
    with bound(dl, **names), contextlib.redirect_stdout(io.StringIO()), pytest.raises(Interrupted):
        with signal_after(0.3, terminal_fd(request.config)):
            LONG_RUNS[name](dl)
    FAULTS["injected"] += 1
    assert time.monotonic() - started < 2


# A real Ctrl-C, in a child process, while a live game sleeps or waits for the saved form.

CHILD = """
import json, os, sys, threading
import fakehost
import Drifting_Lanterns as dl
fakehost.script["result_check"] = 0
arguments = dict(casino="c", table="t", currency="USD", base_unit=0.01, initial_balance=10 ** 6,
                 goal=10 ** 6, max_loss=10 ** 6, number={number}, to_addr="a", version="v",
                 liveStats=False)
print("started", flush=True)
try:
    dl.Drifting_Lanterns_Strategy(**arguments)
except KeyboardInterrupt:
    print("interrupted", flush=True)
print(json.dumps(sorted({{name for name, _, _ in fakehost.log}})), flush=True)
"""


@pytest.mark.parametrize("where, number", [
    ("the pause between passes (time.sleep)", '["DL FTW", "Normal"]'),
    ("the wait for a saved form", "0"),
])
def test_ctrl_c_in_a_child_during_a_live_game(tmp_path, where, number):
    (tmp_path / "Marrowfield_Roulette").mkdir()
    (tmp_path / "Marrowfield_Roulette" / "form_data.txt").write_bytes(b"")  # no form yet
    child = interrupt_python(CHILD.format(number=number), after=1.5, env={"APPDATA": str(tmp_path)})
    interrupted, calls = child.out.splitlines()
    assert interrupted == "interrupted"
    assert child.seconds < 1.0
    assert not set(json.loads(calls)) & END_CALLS
    FAULTS["injected"] += 1


# An interrupt in the middle of the installer's write.

@pytest.fixture(scope="module")
def installer():
    with contextlib.redirect_stdout(io.StringIO()):
        import Add_strategy_Drifting_Lanterns
    return Add_strategy_Drifting_Lanterns


class FailingWrites:
    """`open` for the installer's namespace: files opened to create a new file fail in the
    middle of writing, with `error`."""

    def __init__(self, error):
        self.error = error

    def __call__(self, path, mode="r", *args, **kwargs):
        file = open(path, mode, *args, **kwargs)
        if "x" not in mode:
            return file
        error = self.error

        class Failing(io.TextIOWrapper):
            def writelines(self, pieces):
                self.write(pieces[0])
                self.flush()
                raise error

        return Failing(file.detach(), encoding=file.encoding)


@pytest.mark.parametrize("error", [KeyboardInterrupt("in the write"), OSError(28, "No space left on device")])
@pytest.mark.parametrize("function", ["add_code_after_line", "add_code_after_two_lines",
                                      "add_code_after_three_lines"])
def test_an_interrupted_write_leaves_the_file_whole(installer, tmp_path, function, error):
    page = tmp_path / "page.html"
    content = b"a\nanchor\nb\nc\nd\n"
    page.write_bytes(content)
    out = io.StringIO()
    with bound(installer, open=FailingWrites(error)), contextlib.redirect_stdout(out):
        if isinstance(error, KeyboardInterrupt):
            with pytest.raises(KeyboardInterrupt) as raised:
                getattr(installer, function)(str(page), "\nX\n", "anchor")
            assert raised.value is error
            assert out.getvalue() == ""
        else:
            getattr(installer, function)(str(page), "\nX\n", "anchor")
            assert out.getvalue() == "An error occurred: [Errno 28] No space left on device\n"
    FAULTS["injected"] += 1
    assert page.read_bytes() == content
    assert [p.name for p in tmp_path.iterdir()] == ["page.html"]  # no new file left behind
