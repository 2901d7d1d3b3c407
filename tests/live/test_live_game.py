"""Whole games: the set-up, the loop's stop tests, the outcome, the records, the report and
the window, as the host sees them."""
import fakehost
import pytest

from live_game import (CASINO, CURRENCY, DEFAULT_SENDER, HIGH, HIGH_SQUARES, TABLE, TO_ADDR,
                       VERSION, call, clicks, nap, six)

NAME = "Drifting Lanterns"
WINDOW_CALLS = {"LiveGraph", "update_graph", "keep_alive", "run"}


def graph(spins, balances, stake):
    return call("update_graph", NAME, spins, balances, stake)


def bet_and_result(spins, balances, stake, placed):
    return [call("can_I_bet", CASINO, TABLE), graph(spins, balances, stake), call("keep_alive"),
            call("find_best_combination", CASINO, TABLE, CURRENCY, 1, VERSION),
            call("click_at_base_unit", CASINO, TABLE, CURRENCY, 1, balances[-1], 100, VERSION),
            *placed,
            call("bet_time_closed", CASINO, TABLE), call("can_I_bet", CASINO, TABLE),
            call("result_check", CASINO, TABLE, 1), nap(1)]


def records(spins, balances, row, report):
    return [call("time"), call("format_time", 125), call("today"),
            call("save_balance", spins), call("save_balance", balances),
            call("save_data", ["05/03/2024", CASINO, NAME, *row, "125 s"]),
            call("send_email", CASINO, TABLE, TO_ADDR, *report, "125 s", NAME,
                 from_addr=DEFAULT_SENDER)]


def test_a_lost_game_call_by_call(game):
    # Three losses: the third stake of 18 is allowed at 93, exactly 75 + 18; the next
    # stake of 36 would cross the loss limit of 75.
    assert game.play([14, 5, 3], goal=10, max_loss=25) is None
    assert game.log == [
        call("time"), call("max_bets", CASINO, TABLE), call("is_light", CASINO, TABLE),
        call("LiveGraph", "Live Stats", NAME, "assets/Rotaplay_logo.ico", 100),
        graph([0], [100], 0), call("keep_alive"),
        *bet_and_result([0], [100], 1, [six(6), nap(0.1)]),
        *bet_and_result([0, 1], [100, 99], 6,
                        [*clicks(*HIGH), nap(0.5), call("click_at_double", CASINO, TABLE, 100, 99)]),
        *bet_and_result([0, 1, 2], [100, 99, 93], 18,
                        [*clicks(*HIGH, *HIGH_SQUARES), nap(0.5),
                         call("click_at_double", CASINO, TABLE, 100, 93)]),
        graph([0, 1, 2, 3], [100, 99, 93, 75], 0), call("keep_alive"),
        *records([0, 1, 2, 3], [100, 99, 93, 75], [1, 100, 10, 75, "Lost"],
                 ["Lost", CURRENCY, 1, 100, 75, 10]),
        call("run"),
    ]


LIMITS = [0.1, 1, 5, 10, 500, 1000]
LOW_TABLE_LIMIT = [0.1, 1, 5, 10, 0.5, 1000]

# (arguments, limits, results, spins, balances, outcome); base unit 1, starting balance 100.
ENDS = {
    "goal 0: no pass, won": (dict(goal=0), LIMITS, [], [0], [100], "Won"),
    "negative goal: no pass, won": (dict(goal=-5), LIMITS, [], [0], [100], "Won"),
    "goal reached": (dict(goal=10), LIMITS, [18, 18], [0, 1, 2], [100, 105, 110], "Won"),
    "goal passed": (dict(goal=7), LIMITS, [18, 18], [0, 1, 2], [100, 105, 110], "Won"),
    # The balance is still the starting balance, so the game is not lost.
    "loss limit below the first stake: tied": (
        dict(max_loss=0.5), LIMITS, [], [0], [100], "Tied"),
    "loss limit below the first stake: table limit": (
        dict(max_loss=0.5), LOW_TABLE_LIMIT, [], [0], [100], "Table Limit"),
    "stake past the table's limit: tied": (
        {}, [0.1, 1, 5, 10, 500, 10], [14, 5], [0, 1, 2], [100, 99, 93], "Tied"),
    "stake past the table's limit: table limit": (
        {}, [0.1, 1, 5, 10, 0.5, 10], [14, 5], [0, 1, 2], [100, 99, 93], "Table Limit"),
    # A stake equal to the table's limit is still played: 18 of 18, then 36 is not.
    "stake at the table's limit: played": (
        {}, [0.1, 1, 5, 10, 500, 18], [14, 5, 3], [0, 1, 2, 3], [100, 99, 93, 75], "Tied"),
    "loss limit reached": (
        dict(max_loss=25), LIMITS, [14, 5, 3], [0, 1, 2, 3], [100, 99, 93, 75], "Lost"),
}


@pytest.mark.parametrize("arguments, limits, results, spins, balances, outcome", ENDS.values(),
                         ids=ENDS.keys())
def test_game_end(game, arguments, limits, results, spins, balances, outcome):
    fakehost.script["max_bets"] = limits
    arguments = {**dict(goal=1000, max_loss=1000, liveStats=False), **arguments}
    game.play(results, **arguments)
    goal, balance = arguments["goal"], balances[-1]
    last_clock_read = max(i for i, entry in enumerate(game.log) if entry[0] == "time")
    assert game.log[last_clock_read:] == records(
        spins, balances, [1, 100, goal, balance, outcome],
        [outcome, CURRENCY, 1, 100, balance, goal])
    # The limits are asked for again only when neither "Won" nor "Lost" holds.
    assert len(fakehost.calls("max_bets")) == (1 if outcome in ("Won", "Lost") else 2)
    assert not {name for name, _, _ in game.log} & WINDOW_CALLS
