"""Spin settlement: every row of the three step tables, both sides, both options, both
modes, seen through the bet phase that follows the last scripted result."""
import fakehost
import pytest

import Drifting_Lanterns as dl

FTW, NO_FTW = ["DL FTW", "Normal"], ["DL NO FTW", "Normal"]
FTW_CONSERVATIVE = ["DL FTW", "Conservative"]

# (results, arguments, the next bet phase: spins recorded, balance, stake, side)
# Base unit 1 and starting balance 100 unless the arguments say otherwise.
ROWS = {
    # Step 1.
    "step 1, 18 wins and ends the cycle": ([18], {}, (1, 105, 1, "-")),
    "step 1, 16 wins": ([16], {}, (1, 105, 1, "-")),
    "step 1, 21 wins": ([21], {}, (1, 105, 1, "-")),
    "step 1, 14 loses to the high side": ([14], {}, (1, 99, 6, "high")),
    "step 1, 15 loses to the high side": ([15], {}, (1, 99, 6, "high")),
    "step 1, 22 loses to the low side": ([22], {}, (1, 99, 6, "low")),
    "step 1, 30 loses to the low side": ([30], {}, (1, 99, 6, "low")),
    "step 1, 37 changes nothing but the spin": ([37], {}, (1, 99, 1, "-")),
    "step 1, -1 changes nothing but the spin": ([-1], {}, (1, 99, 1, "-")),
    # A zero chooses no side; the bet phase then covers the low side.
    "step 1, 0 steps up without a side": ([0], {}, (1, 99, 6, "low")),
    "step 2 reached by a zero, 19 wins on the low side": ([0, 19], {}, (2, 105, 1, "-")),
    "step 2 reached by a zero, 7 wins on the low side": ([0, 7], {}, (2, 105, 1, "-")),
    "step 2 reached by a zero, 30 loses": ([0, 30], {}, (2, 93, 18, "low")),
    "step 2 reached by a zero, 14 loses": ([0, 14], {}, (2, 93, 18, "high")),
    "zeros at steps 1 and 2": ([0, 0], {}, (2, 93, 18, "low")),
    "zeros at steps 1 and 2, then 7 wins at step 3": ([0, 0, 7], {}, (3, 105, 1, "-")),
    # Step 2.
    "step 2 low, 19 wins": ([30, 19], {}, (2, 105, 1, "-")),
    "step 2 low, 12 wins": ([30, 12], {}, (2, 105, 1, "-")),
    "step 2 low, 14 loses to the high side": ([30, 14], {}, (2, 93, 18, "high")),
    "step 2 low, 23 loses to the low side": ([30, 23], {}, (2, 93, 18, "low")),
    "step 2 low, 0 keeps the side": ([30, 0], {}, (2, 93, 18, "low")),
    "step 2 high, 17 wins": ([14, 17], {}, (2, 105, 1, "-")),
    "step 2 high, 36 wins": ([14, 36], {}, (2, 105, 1, "-")),
    "step 2 high, 5 loses and keeps the high side": ([14, 5], {}, (2, 93, 18, "high")),
    "step 2 high, 24 loses to the low side": ([14, 24], {}, (2, 93, 18, "low")),
    "step 2, 37 changes nothing but the spin": ([14, 37], {}, (2, 93, 6, "high")),
    # Step 3 and above.
    "step 3 low, 7 wins 30": ([30, 23, 7], {}, (3, 105, 1, "-")),
    "step 3 low, 8 wins 48": ([30, 23, 8], {}, (3, 123, 1, "-")),
    "step 3 high, 26 wins 48": ([14, 5, 26], {}, (3, 123, 1, "-")),
    "step 3 high, 36 wins 30": ([14, 5, 36], {}, (3, 105, 1, "-")),
    "step 3 low, 14 loses, DL FTW": ([30, 23, 14], FTW, (3, 75, 36, "low")),
    "step 3 low, 14 loses, DL NO FTW": ([30, 23, 14], NO_FTW, (3, 75, 36, "high")),
    "step 3 low, 30 loses, DL FTW": ([30, 23, 30], FTW, (3, 75, 36, "high")),
    "step 3 low, 30 loses, DL NO FTW": ([30, 23, 30], NO_FTW, (3, 75, 36, "low")),
    "step 3 high, 5 loses, DL FTW": ([14, 5, 5], FTW, (3, 75, 36, "low")),
    "step 3 high, 5 loses, DL NO FTW": ([14, 5, 5], NO_FTW, (3, 75, 36, "high")),
    "step 3 low, 0 keeps the side, DL FTW": ([30, 23, 0], FTW, (3, 75, 36, "low")),
    "step 3 high, 0 keeps the side, DL NO FTW": ([14, 5, 0], NO_FTW, (3, 75, 36, "high")),
    "step 3, 37 changes nothing but the spin": ([30, 23, 37], {}, (3, 75, 18, "low")),
    # Recovery check: a win at step 4 that falls 1 short of the cycle's start.
    "short win, normal mode keeps the step": ([30, 23, 14, 7], FTW, (4, 99, 36, "low")),
    "short win, conservative steps down to 1": ([30, 23, 14, 7], FTW_CONSERVATIVE, (4, 99, 1, "-")),
    "full win at step 4 ends the cycle": ([30, 23, 14, 8], FTW_CONSERVATIVE, (4, 135, 1, "-")),
    # A step-5 win leaving 987 of 1000: the shortfall 13 needs step 4 (net gain 24).
    "step 5 short win, normal mode": (
        [30, 23, 14, 14, 7], dict(number=FTW, initial_balance=1000), (5, 987, 72, "low")),
    "step 5 short win, conservative keeps step 4": (
        [30, 23, 14, 14, 7], dict(number=FTW_CONSERVATIVE, initial_balance=1000),
        (5, 987, 36, "low")),
    # Floating-point money, rounded after every change.
    "base unit 0.1": ([30, 19], dict(base_unit=0.1, initial_balance=10), (2, 10.5, 0.1, "-")),
}


@pytest.mark.parametrize("results, arguments, expected", ROWS.values(), ids=ROWS.keys())
def test_settlement_row(game, results, arguments, expected):
    if isinstance(arguments, list):
        arguments = dict(number=arguments)
    phases = game.play_until_stopped(results, **arguments)
    assert len(phases) == len(results) + 1
    assert phases[-1] == expected


def test_conservative_step_down_prints_the_steps_it_passes(game, capsys):
    game.play_until_stopped([30, 23, 14, 14, 7], number=FTW_CONSERVATIVE, initial_balance=1000)
    assert capsys.readouterr().out.split() == ["6", "1", "12", "6", "30", "18"]


def test_every_spin_is_counted_even_without_a_bet(game):
    # Betting closed on the first pass: its result is read and settled, and the next bet
    # phase records one spin already.
    fakehost.script["can_I_bet"] = fakehost.seq(False, True)
    assert game.play_until_stopped([14]) == [(1, 100, 6, "high")]


def test_results_wait_for_both_gates(game):
    # Pass 1: the betting time is still open; pass 2: closed, but betting not open again.
    fakehost.script["bet_time_closed"] = fakehost.seq(False, True)
    fakehost.script["can_I_bet"] = fakehost.seq(True, True, False, True)
    game.play_until_stopped([18])
    gates = ("bet_time_closed", "can_I_bet", "result_check", "find_best_combination")
    assert [name for name, _, _ in game.log if name in gates][:12] == [
        "can_I_bet", "find_best_combination", "bet_time_closed",  # pass 1
        "can_I_bet", "find_best_combination", "bet_time_closed", "can_I_bet",  # pass 2
        "can_I_bet", "find_best_combination", "bet_time_closed", "can_I_bet", "result_check",
    ]
    assert len(fakehost.calls("result_check")) == 2


@pytest.mark.parametrize("name, replacement, results, arguments, expected", [
    ("profit_per_step", lambda result, step: 50, [18], {}, (1, 149, 1, "-")),
    ("bet_amount_per_step", lambda step: 10, [30], {}, (1, 99, 10, "low")),
    ("step_after_conservative", lambda delta, base_unit: 2, [30, 23, 14, 7],
     dict(number=FTW_CONSERVATIVE), (4, 99, 6, "low")),
])
def test_rules_are_called_by_name(game, monkeypatch, name, replacement, results, arguments,
                                  expected):
    monkeypatch.setattr(dl, name, replacement)
    assert game.play_until_stopped(results, **arguments)[-1] == expected
