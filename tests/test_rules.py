"""The betting progression: stakes, payouts and the conservative step-down."""
import math

import pytest

from reference.rules import bet_amount_per_step as stake, profit_per_step as payout


@pytest.mark.parametrize("step, expected", [
    (1, 1), (2, 6), (3, 18), (4, 36), (5, 72), (6, 144), (7, 288), (0, 2.25), (-1, 1.125),
    (1.0, 1), (2.0, 6), (3.0, 18), (4.0, 36.0), (3.5, 18 * 2 ** 0.5), (True, 1),
    (100, 18 * 2 ** 97),
])
def test_bet_amount_per_step(dl, step, expected):
    got = dl.bet_amount_per_step(step)
    assert got == expected and type(got) is type(expected)


@pytest.mark.parametrize("result, step, expected", [
    (0, 1, 6), (36, 2, 12), (14, 3, 30), (17, 3, 48), (23, 4, 60), (26, 4, 96),
    (2.0, 3, 48), (1, 0, 3.75), (2, 0, 6.0), (5, 6, 384), (7, 6, 240), (14, 70, 15 * 2 ** 68),
    ("not a number", 1, 6), (None, 2, 12),
])
def test_profit_per_step(dl, result, step, expected):
    got = dl.profit_per_step(result, step)
    assert got == expected and type(got) is type(expected)


@pytest.mark.parametrize("result", range(-1, 38))
@pytest.mark.parametrize("step", [1, 2, 3, 4, 9, 64, 65])
def test_rules_agree_with_the_formulas_for_integers(dl, result, step):
    assert dl.profit_per_step(result, step) == payout(result, step)
    assert dl.bet_amount_per_step(step) == stake(step)


@pytest.mark.parametrize("call, error", [
    (lambda dl: dl.bet_amount_per_step("4"), TypeError),
    (lambda dl: dl.profit_per_step(5, "4"), TypeError),
    (lambda dl: dl.bet_amount_per_step(2000.0), OverflowError),
    (lambda dl: dl.bet_amount_per_step(None), TypeError),
])
def test_rule_errors_pass_through(dl, call, error):
    with pytest.raises(error):
        call(dl)


def test_equality_raising_passes_through(dl):
    class Odd:
        def __eq__(self, other):
            raise ZeroDivisionError("odd")

    with pytest.raises(ZeroDivisionError, match="odd"):
        dl.bet_amount_per_step(Odd())
    with pytest.raises(ZeroDivisionError, match="odd"):
        dl.profit_per_step(Odd(), 3)


@pytest.mark.parametrize("delta, base_unit, lines, step", [
    (7, 1, ["6", "1", "12", "6"], 3),
    (40, 2.5, ["15.0", "2.5", "30.0", "15.0", "75.0", "45.0"], 4),
    (12, 1, ["6", "1", "12", "6"], 3),
    (5, 1, [], 1),
    (0, 1, [], 1),
    (-3, 1, [], 1),
    (5.004, 1, [], 1),       # rounds to 5.0: covered by step 1
    (5.006, 1, ["6", "1"], 2),
    (13, 1, ["6", "1", "12", "6", "30", "18"], 4),
    (float("nan"), 1, [], 1),
    (7, float("nan"), [], 1),
])
def test_step_after_conservative(dl, capsys, delta, base_unit, lines, step):
    got = dl.step_after_conservative(delta, base_unit)
    assert got == step and type(got) is int
    assert capsys.readouterr().out.splitlines() == lines


@pytest.mark.parametrize("delta, base_unit", [(1, 0), (1, -2), (0.5, 0.0), (float("inf"), 1), (float("inf"), 0.5)])
def test_step_after_conservative_refuses_a_search_without_end(dl, capsys, delta, base_unit):
    with pytest.raises(ValueError):
        dl.step_after_conservative(delta, base_unit)
    assert capsys.readouterr().out == ""


def test_step_after_conservative_calls_the_rules_through_the_namespace(dl, capsys, monkeypatch):
    calls = []
    original = dl.profit_per_step
    monkeypatch.setattr(dl, "profit_per_step", lambda r, s: calls.append((r, s)) or original(r, s))
    assert dl.step_after_conservative(13, 1) == 4
    assert calls == [(1, 1), (1, 2), (1, 3), (1, 4)]
    monkeypatch.setattr(dl, "bet_amount_per_step", lambda s: 0)
    assert dl.step_after_conservative(13, 1) == 3  # net gains 6, 12, 30 with no stakes
    capsys.readouterr()


def test_large_integer_amounts_stay_exact(dl, capsys):
    big = 10 ** 30
    step = dl.step_after_conservative(big, 1)
    # smallest step whose net gain 12 * 2 ** (step - 3) covers the shortfall
    assert 12 * 2 ** (step - 3) >= big > 12 * 2 ** (step - 4)
    lines = capsys.readouterr().out.splitlines()
    assert lines[-2:] == [str(payout(1, step - 1)), str(stake(step - 1))]
    assert math.isclose(float(lines[-2]), 15 * 2 ** (step - 3))
