"""The simulated table: one round per pass of the plug-in's loop, chips, payouts, limits."""
from decimal import Decimal

import pytest

from simhost.table import best_combination, exact


def play_pass(table, *clicks, chip=1):
    """One pass of the plug-in's game loop; returns the number it would settle."""
    assert table.can_I_bet()
    if clicks:
        table.select_chip("USD", chip)
        for click in clicks:
            click(table)
    assert table.bet_time_closed()
    assert table.can_I_bet()
    return table.result_check(1)


def six(k):
    return lambda t: t.click_on_six(k)


def square(a, b):
    return lambda t: t.click_on_square(a, b)


def double(t):
    t.double()


def test_each_pass_plays_exactly_the_round_it_bet_on(make_table):
    table = make_table(5, 17, 0, 30)
    seen = [play_pass(table, six(6)) for _ in range(4)]
    assert seen == [5, 17, 0, 30]
    assert [r.result for r in table.rounds[:4]] == seen
    assert all(r.staked == 1 for r in table.rounds[:4])
    # Round 5 is open for the next pass, with nothing on it yet.
    assert table.phase == "open" and len(table.rounds) == 5 and table.on_layout == 0
    assert table.ledger_after == [100, 99, 104, 103, 102]


def test_the_clock_runs_the_betting_time_and_the_spin(make_table, catalog):
    table = make_table(1, 2)
    start = table.clock.time()
    play_pass(table, six(6))
    timing = catalog.timing
    assert table.clock.time() - start == timing.bet_seconds + timing.spin_seconds
    # Time the player spends (here 3 s of pauses) counts towards the next betting time.
    table.clock.sleep(3)
    play_pass(table, six(6))
    assert table.clock.time() - start == 2 * (timing.bet_seconds + timing.spin_seconds)


def test_result_check_never_answers_for_an_earlier_round(make_table):
    table = make_table(8, 9, 10)
    table.can_I_bet()
    table.bet_time_closed()
    assert table.result_check(1) == 8  # a closed round is finished first
    table.can_I_bet()
    assert table.result_check(1) == 8  # the new round has no result yet: the last one stands
    table.bet_time_closed()
    table.can_I_bet()
    assert table.result_check(2) == [9, 8]
    fresh = make_table(4)
    assert fresh.result_check(1) == 4  # nothing shown yet: a round is played without bets


@pytest.mark.parametrize("result, returned", [
    (16, 12 + 18),          # six-line 16-21 and corner 16-20
    (7, 12 + 18),           # six-line 7-12 and corner 7-11
    (8, 12 + 18 + 18),      # middle column: two corners
    (17, 12 + 18 + 18),
    (13, 0),
    (0, 0),
])
def test_step_three_low_side_pays_what_the_chips_win(make_table, result, returned):
    table = make_table(result)
    clicks = [six(6), six(3), six(1), square(1, 5), square(7, 11), square(16, 20), square(17, 21),
              square(8, 12), square(2, 6), double]
    play_pass(table, *clicks)
    assert table.rounds[0].staked == 18
    assert table.ledger == 100 - 18 + returned


def test_float_chips_are_counted_exactly(make_table):
    table = make_table(*[19] * 10, bankroll=100)
    for _ in range(10):
        play_pass(table, six(6), chip=0.1)
    assert table.ledger == Decimal("105")  # ten wins of 0.5 each, no binary drift


@pytest.mark.parametrize("limits, clicks, refused", [
    ([0.1, 500, 1000, 2000, 1, 5000], [six(6), six(6)], "spot's limit"),
    ([0.1, 500, 1000, 2000, 3000, 2], [six(6), six(3), six(1)], "round's limit"),
    ([0.1, 500, 1000, 2000, 3000, 3], [six(6), six(3), double], "double refused"),
])
def test_the_table_refuses_chips_past_its_limits(make_table, limits, clicks, refused):
    table = make_table(30, limits=limits)
    play_pass(table, *clicks)
    assert refused in table.notices[0]
    assert table.ledger == 100 - table.rounds[0].staked


def test_chips_are_refused_when_betting_is_closed_or_money_runs_out(make_table):
    table = make_table(30, 30, bankroll=1)
    table.can_I_bet()
    table.select_chip("USD", 1)
    table.bet_time_closed()
    assert not table.click_on_six(6)
    table.can_I_bet()
    assert table.click_on_six(6) and not table.click_on_six(3)
    assert ["betting is closed" in table.notices[0], "less than the chip" in table.notices[1]] == [True, True]
    assert table.ledger == 0


@pytest.mark.parametrize("action, message", [
    (lambda t: t.select_chip("USD", 0.3), "no chip of 0.30"),
    (lambda t: t.select_chip("EUR", 1), "plays in USD"),
    (lambda t: t.click_on_six(12), "no six-line 12"),
    (lambda t: t.click_on_square(3, 7), "no corner bet"),
    (lambda t: t.click_on_square(1, 4), "no corner bet"),
])
def test_clicks_that_the_layout_does_not_have_are_errors(make_table, action, message):
    table = make_table(1)
    table.can_I_bet()
    with pytest.raises(ValueError, match=message):
        action(table)


def test_the_table_stays_light_for_its_light_seconds(make_table, catalog):
    catalog.timing.light_seconds = 2
    table = make_table(1)
    polls = 0
    while table.is_light():
        polls += 1
    assert polls == 4 and table.clock.time() - table.light_until == 0


@pytest.mark.parametrize("amount, expected", [
    (1, {1: 1}),
    (2.7, {2: 1, 0.5: 1, 0.2: 1}),
    (0.3, {0.2: 1, 0.1: 1}),
    (137, {100: 1, 25: 1, 10: 1, 2: 1}),
    (0, {}),
])
def test_chip_breakdown_adds_up_to_the_amount(catalog, amount, expected):
    breakdown = best_combination(amount, catalog.chips_for("USD"))
    assert breakdown == expected and list(breakdown) == sorted(breakdown, reverse=True)
    assert sum(exact(c) * n for c, n in breakdown.items()) == exact(amount)


@pytest.mark.parametrize("amount", [0.25, 0.05, -1])
def test_amounts_the_chips_cannot_make_are_refused(catalog, amount):
    with pytest.raises(ValueError):
        best_combination(amount, catalog.chips_for("USD"))


def test_chip_sets_are_canonical(catalog):
    """The largest-chip-first breakdown is the one with fewest chips for every amount up to
    the sum of the two largest chips, past which no counterexample can exist."""
    for chips in {tuple(chips) for chips in catalog.chips.values()}:
        cents = sorted(int(exact(c) * 100) for c in chips)
        unit = cents[0]
        bound = (cents[-1] + cents[-2]) // unit
        fewest = [0] + [None] * bound
        for n in range(1, bound + 1):
            options = [fewest[n - c // unit] for c in cents if c // unit <= n and fewest[n - c // unit] is not None]
            fewest[n] = min(options) + 1 if options else None
        for n in range(1, bound + 1):
            if fewest[n] is not None:
                greedy = best_combination(Decimal(n * unit) / 100, chips)
                assert sum(greedy.values()) == fewest[n], (chips, n * unit)
