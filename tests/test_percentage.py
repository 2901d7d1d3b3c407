"""The estimate over 10000 games: its count, its one waiting line, the simulator it calls,
its errors, and Ctrl-C."""
import textwrap

import pytest

from evaluation_support import StopSpinning, Wheel, reference_simulator, spin_with
from evaluation_support import restore_spin_wheel  # noqa: F401 (an autouse fixture)
from fresh_interpreter import interrupt_python
from reference import simulation

WAITING_LINE = "Please wait while calculating the probability ...\n"


class Simulator:
    """A stand-in for Drifting_Lanterns_Simulator: answers from `answer(game)` and keeps
    the calls."""

    def __init__(self, answer):
        self.answer = answer
        self.calls = []

    def __call__(self, *args, **kwargs):
        self.calls.append((args, kwargs))
        return self.answer(len(self.calls))


@pytest.fixture
def simulator(dl, monkeypatch):
    def install(answer):
        stand_in = Simulator(answer)
        monkeypatch.setattr(dl, "Drifting_Lanterns_Simulator", stand_in)
        return stand_in

    return install


class EqualsYes:
    def __eq__(self, other):
        return other == "yes"


@pytest.mark.parametrize("answer, expected", [
    (lambda game: "yes", 100.0),
    (lambda game: "no", 0.0),
    (lambda game: "yes" if game <= 5234 else "no", 52.34),
    (lambda game: "yes" if game == 10000 else "no", 0.01),
    (lambda game: "yes" if game % 3 == 0 else "no", 33.33),
    # Only what equals "yes" counts.
    (lambda game: [True, 1, "YES", b"yes", None, "yes "][game % 6], 0.0),
    (lambda game: EqualsYes() if game <= 10 else type("Yes", (str,), {})("yes"), 100.0),
])
def test_the_share_of_games_that_answer_yes(dl, simulator, answer, expected):
    stand_in = simulator(answer)
    got = dl.Drifting_Lanterns_Percentage(2, 150, 30, 60, "someone", True)
    assert type(got) is float and got == expected
    assert len(stand_in.calls) == 10000
    assert all(call == ((2, 150, 30, 60), {}) for call in stand_in.calls)


@pytest.mark.parametrize("already_checked", [False, None, 0, "", [], True, 1, "checked", [0]])
def test_one_waiting_line_before_the_first_game_unless_already_checked(dl, simulator, capsys, already_checked):
    seen_at_first_game = []
    simulator(lambda game: seen_at_first_game.append(capsys.readouterr().out) if game == 1 else "no")
    dl.Drifting_Lanterns_Percentage(1, 100, 10, 50, None, already_checked)
    assert seen_at_first_game == ["" if already_checked else WAITING_LINE]
    assert capsys.readouterr().out == ""


def test_a_failing_truth_test_stops_before_anything(dl, simulator, capsys):
    class Undecided:
        def __bool__(self):
            raise RuntimeError("undecided")

    stand_in = simulator(lambda game: "yes")
    with pytest.raises(RuntimeError, match="undecided"):
        dl.Drifting_Lanterns_Percentage(1, 100, 10, 50, "someone", Undecided())
    assert stand_in.calls == [] and capsys.readouterr().out == ""


def test_an_error_in_the_seventh_game_ends_the_estimate(dl, simulator):
    error = OSError("game 7")

    def answer(game):
        if game == 7:
            raise error
        return "yes"

    stand_in = simulator(answer)
    with pytest.raises(OSError) as raised:
        dl.Drifting_Lanterns_Percentage(1, 100, 10, 50, "someone", True)
    assert raised.value is error and len(stand_in.calls) == 7


def test_an_error_of_the_spin_source_ends_the_estimate_at_once(dl):
    wheel = spin_with(Wheel(seed=4, limit=1000))
    with pytest.raises(StopSpinning):
        dl.Drifting_Lanterns_Percentage(1, 100, 10, 50, "someone", True)
    assert wheel.spins == 1000


@pytest.mark.parametrize("amounts", [(1, 100, 10, 50), (0.5, 200, 20, 100), (0.125, 33.3, 5, 20.05)])
def test_same_estimate_and_spins_as_the_reference(dl, amounts):
    wheel = spin_with(Wheel(seed=11))
    ours = dl.Drifting_Lanterns_Percentage(*amounts, None, True)
    ours_spins, wheel = wheel.spins, spin_with(Wheel(seed=11))
    theirs = simulation.percentage(reference_simulator, *amounts)
    assert (ours, ours_spins) == (theirs, wheel.spins)
    # The user's name changes nothing.
    spin_with(Wheel(seed=11))
    assert dl.Drifting_Lanterns_Percentage(*amounts, object(), True) == ours


@pytest.mark.parametrize("cycle, call", [
    # Games of 400000 spins each: the estimate would run for hours.
    ([0, 17], "dl.Drifting_Lanterns_Percentage(1, 10 ** 6, 10 ** 6, 10 ** 6, 'someone', True)"),
    # One game that never ends: its stakes and payouts of 0.01 cancel out.
    ([0, 4], "dl.Drifting_Lanterns_Simulator(0.001, 10 ** 6, 10 ** 6, 10 ** 6)"),
])
def test_ctrl_c_stops_a_long_run_on_a_c_level_spin_source(cycle, call):
    """The source never runs Python code, so only the game's own look at pending signals
    can notice the interrupt."""
    script = textwrap.dedent(f"""
        import itertools
        import Drifting_Lanterns as dl, Percentages
        Percentages.spin_wheel = itertools.cycle({cycle}).__next__
        print("started", flush=True)
        try:
            {call}
        except KeyboardInterrupt:
            print("interrupted", flush=True)
    """)
    child = interrupt_python(script, after=0.5, timeout=10)
    assert child.out == "interrupted\n"
    assert child.seconds < 1.0
