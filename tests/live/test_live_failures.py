"""Failures end the game where they happen: the error reaches the caller unchanged, and
nothing is recorded, reported or run after it, whatever a host operation returns."""
import gc
import sys
from fractions import Fraction

import fakehost
import pytest

import Live_Graph
from live_game import StopGame

END_CALLS = {"save_balance", "save_data", "send_email", "run"}
# Stakes 1, 6, 18 and 36 fit the table's limit of 36, the next one of 72 does not.
LIMITS = [0.1, 1, 5, 10, 500, 36]


class Injected(Exception):
    pass


def script_reference_game():
    fakehost.script["time"] = fakehost.seq(1000.0, 1125.9)
    fakehost.script["is_light"] = fakehost.seq(True, False)
    fakehost.script["max_bets"] = LIMITS
    fakehost.script["result_check"] = fakehost.seq(30, 23, 14, 14)


@pytest.mark.parametrize("base_unit", [1, Fraction(1)], ids=["int", "Fraction"])
def test_a_failure_at_each_call_in_turn(game, base_unit):
    # Unique objects, to see that no failure path keeps a reference to them.
    casino, version = "".join(["Stake", "_us"]), object()
    arguments = dict(casino=casino, version=version, base_unit=base_unit)
    script_reference_game()
    game.play(**arguments)
    reference = list(game.log)
    assert {name for name, _, _ in reference} >= {
        "time", "max_bets", "is_light", "mute", "speak_message", "sleep", "LiveGraph",
        "update_graph", "keep_alive", "can_I_bet", "find_best_combination",
        "click_at_base_unit", "click_on_six", "click_on_square", "click_at_double",
        "bet_time_closed", "result_check", "format_time", "today", *END_CALLS}
    counts = [sys.getrefcount(casino), sys.getrefcount(version), sys.getrefcount(base_unit)]

    for failing in range(len(reference)):
        game.log.clear()
        script_reference_game()
        error = Injected(failing)

        def fail_here(index, name, args, kwargs, failing=failing, error=error):
            if index == failing:
                raise error

        fakehost.before_answer = fail_here
        with pytest.raises(Injected) as raised:
            game.play(**arguments)
        assert raised.value is error, reference[failing]
        assert game.log == reference[:failing + 1], reference[failing]
        del raised, error, fail_here  # the traceback holds the fakes' arguments

    fakehost.reset()
    gc.collect()
    assert [sys.getrefcount(casino), sys.getrefcount(version), sys.getrefcount(base_unit)] == counts


class Items:
    """A breakdown whose items are whatever it is given."""

    def __init__(self, items):
        self._items = items

    def items(self):
        return self._items


class BadTruth:
    def __bool__(self):
        raise ZeroDivisionError("no truth value")


def broken_window(*args):
    return object()


# (operation, what it returns, error, message, the last call made)
ANSWERS = {
    "result None": ("result_check", None, TypeError, "not supported", "result_check"),
    "result text": ("result_check", "7", TypeError, "not supported", "result_check"),
    "breakdown without items()": (
        "find_best_combination", [1], AttributeError, "items", "find_best_combination"),
    "count not an integer": (
        "find_best_combination", {1: 2.0}, TypeError,
        "'float' object cannot be interpreted as an integer", "click_at_base_unit"),
    "item too long": ("find_best_combination", Items([(1, 2, 3)]), ValueError,
                      r"too many values to unpack \(expected 2\)", "find_best_combination"),
    "item too short": ("find_best_combination", Items([(1,)]), ValueError,
                       r"not enough values to unpack \(expected 2, got 1\)",
                       "find_best_combination"),
    "item not iterable": ("find_best_combination", Items([5]), TypeError,
                          "cannot unpack non-iterable int object", "find_best_combination"),
    "items not iterable": ("find_best_combination", Items(None), TypeError, "not iterable",
                           "find_best_combination"),
    "limits shorter than 6": ("max_bets", [1, 2, 3], IndexError, "out of range", "max_bets"),
    "limits not indexable": ("max_bets", None, TypeError, "subscriptable", "max_bets"),
    "stake limit not a number": (
        "max_bets", [0.1, 1, 5, 10, 500, None], TypeError, "not supported", "keep_alive"),
    "is_light without a truth value": ("is_light", BadTruth(), ZeroDivisionError, "no truth",
                                       "is_light"),
    "can_I_bet without a truth value": ("can_I_bet", BadTruth(), ZeroDivisionError, "no truth",
                                        "can_I_bet"),
    # A goal of 0 ends the game before any pass: the duration is the first to fail.
    "a clock that reads nothing": ("time", None, TypeError, "unsupported operand", "time"),
}


@pytest.mark.parametrize("operation, answer, error, message, last", ANSWERS.values(),
                         ids=ANSWERS.keys())
def test_whatever_the_host_returns(game, operation, answer, error, message, last):
    fakehost.script["result_check"] = fakehost.seq(30, 23, 14, StopGame())
    fakehost.script[operation] = answer
    with pytest.raises(error, match=message):
        game.play(goal=0 if operation == "time" else 1000)
    assert game.log[-1][0] == last
    assert not {name for name, _, _ in game.log} & END_CALLS


def test_fresh_limits_shorter_than_5_fail_before_anything_is_saved(game):
    fakehost.script["max_bets"] = fakehost.seq([0.1, 1, 5, 10, 500, 10], [1, 2])
    fakehost.script["result_check"] = fakehost.seq(30, 23)
    with pytest.raises(IndexError):
        game.play()
    assert game.log[-1][0] == "max_bets"
    assert not {name for name, _, _ in game.log} & END_CALLS


def test_a_window_without_its_operations(game, monkeypatch):
    monkeypatch.setattr(Live_Graph, "LiveGraph", broken_window)
    with pytest.raises(AttributeError, match="update_graph"):
        game.play()
    assert [name for name, _, _ in game.log] == ["time", "max_bets", "is_light"]


@pytest.mark.parametrize("number, error", [(5, TypeError), (["DL FTW"], IndexError),
                                           ("D", IndexError), (None, TypeError)])
def test_settings_that_are_not_a_pair(game, number, error):
    with pytest.raises(error):
        game.play(number=number)
    assert game.log == []
