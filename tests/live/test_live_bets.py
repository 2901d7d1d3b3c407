"""Bet placement: the chip breakdown, the clicks per step and side with their pauses, the
doubles and the debit, as the host sees them."""
import fakehost
import pytest

from live_game import (CASINO, CURRENCY, HIGH, HIGH_SQUARES, LOW, LOW_SQUARES, TABLE, VERSION,
                       bet_phase, call, clicks, nap, six)


def breakdown(base_unit, casino=CASINO):
    return call("find_best_combination", casino, TABLE, CURRENCY, base_unit, VERSION)


def chip(value, balance, casino=CASINO, initial_balance=100):
    return call("click_at_base_unit", casino, TABLE, CURRENCY, value, balance, initial_balance,
                VERSION)


def double(x, casino=CASINO, initial_balance=100):
    return call("click_at_double", casino, TABLE, initial_balance, x)


# (base unit, breakdown, results before the phase, the phase's calls, balance after it)
CASES = {
    "step 1, two chips of 1 for a base unit of 2": (
        2, {1: 2}, [],
        [breakdown(2), chip(1, 100), six(6), nap(0.1), six(6), nap(0.1)], 98),
    "step 1, the breakdown of the base unit rounded to 2 places": (
        0.125, None, [],
        [breakdown(0.12), chip(0.12, 100), six(6), nap(0.1)], 99.88),
    "step 2 low, one chip of 5": (
        5, {5: 1}, [30],
        [breakdown(5), chip(5, 95), *clicks(*LOW), nap(0.5), double(95)], 65),
    "step 2 high, two repetitions with no pause between them": (
        1, {1: 2}, [14],
        [breakdown(1), chip(1, 99), *clicks(*HIGH), *clicks(*HIGH), nap(0.5), double(99)], 93),
    "step 3 high, chips 2 and 1 in the breakdown's order": (
        3, {2: 1, 1: 1}, [14, 5],
        [breakdown(3), chip(2, 79), *clicks(*HIGH, *HIGH_SQUARES),
         chip(1, 79), *clicks(*HIGH, *HIGH_SQUARES), nap(0.5), double(79)], 25),
    "step 3 low": (
        1, None, [30, 23],
        [breakdown(1), chip(1, 93), *clicks(*LOW, *LOW_SQUARES), nap(0.5), double(93)], 75),
    "a count of 0 selects the chip and clicks nothing": (
        1, {1: 0}, [30], [breakdown(1), chip(1, 99), nap(0.5), double(99)], 93),
    "an empty breakdown still doubles and debits": (
        1, {}, [30], [breakdown(1), nap(0.5), double(99)], 93),
    "an empty breakdown at step 1 only debits": (1, {}, [], [breakdown(1)], 99),
    "a negative count clicks nothing": (1, {1: -3}, [], [breakdown(1), chip(1, 100)], 99),
}


@pytest.mark.parametrize("base_unit, chips, results, expected, balance_after", CASES.values(),
                         ids=CASES.keys())
def test_bet_phase(game, base_unit, chips, results, expected, balance_after):
    if chips is not None:
        fakehost.script["find_best_combination"] = chips
    # One more result that changes nothing, so the next phase shows the debited balance.
    game.play_until_stopped(results + [37], base_unit=base_unit)
    assert bet_phase(game.log, len(results)) == expected
    assert fakehost.calls("update_graph")[-1][1][2][-1] == balance_after


@pytest.mark.parametrize("casino, pause", [("Stake_us", 0.5), ("Another casino", 0.2)])
def test_extra_doubles_at_step_5(game, casino, pause):
    game.play_until_stopped([30, 23, 14, 14, 37], casino=casino)
    assert bet_phase(game.log, 4) == [
        breakdown(1, casino), chip(1, 39, casino), *clicks(*LOW, *LOW_SQUARES, casino=casino),
        nap(0.5), double(39, casino),
        nap(pause), double(VERSION, casino),
        nap(pause), double(VERSION, casino),
    ]
    assert fakehost.calls("update_graph")[-1][1][2][-1] == 39 - 72


def test_each_phase_records_the_spin_and_the_balance_before_its_stake(game):
    game.play_until_stopped([14, 37, 17])
    assert fakehost.calls("update_graph")[-1][1] == (
        "Drifting Lanterns", [0, 1, 2, 3], [100, 99, 93, 99], 1)


def test_zeros_put_the_stake_of_step_2_on_the_low_side(game):
    # Without a side the step-2 stake would be debited with no chip on the table.
    game.play_until_stopped([0, 37])
    assert bet_phase(game.log, 1) == [
        breakdown(1), chip(1, 99), *clicks(*LOW), nap(0.5), double(99)]
