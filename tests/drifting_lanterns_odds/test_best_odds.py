"""The ceiling (drifting_lanterns_odds.best_odds): bold play where it is known optimal and
beaten where it is known not to be, an exact search over every policy of tiny games, an
independent check of the certificate, the house edge, the policy's stretches, the refusals."""
import functools
import itertools
from fractions import Fraction

import numpy as np
import pytest

import drifting_lanterns_odds as odds

POCKETS = dict(odds.LAYOUT_BETS)
WHEEL_POCKETS = {"single": 37, "double": 38}


@pytest.mark.parametrize("args, wheel", [
    ((1, 100, 50, 100), "single"), ((1, 300, 30, 200), "single"), ((1, 20, 20, 20), "double"),
    ((0.5, 40, 17.5, 12), "single"), ((5, 1000, 600, 300), "double"),
])
def test_bold_play_is_optimal_on_even_money_without_a_table_limit(args, wheel):
    best = odds.best_odds(*args, wheel=wheel, bets="even")
    bold = odds.strategy_odds("bold", *args, wheel=wheel)
    assert best.chance == pytest.approx(bold.chance, abs=1e-12)


def test_with_a_table_limit_bold_play_is_beaten():
    # Even money, a limit of 6 units: bold play capped at the limit (6 units from 10) reaches
    # the goal of 11 less often than the ceiling's policy, which stakes 5 there.
    args = (1, 10, 11, 10)
    best = odds.best_odds(*args, bets="even", table_max=6)
    bold = odds.strategy_odds("bold", *args, table_max=6, when_short="cap")
    assert best.chance - bold.chance > 2e-4
    assert (best.balance_at(9), best.stakes[9]) == (10, 5)


@pytest.mark.parametrize("name", ["flat", "martingale", "dalembert", "fibonacci", "oscars-grind", "bold"])
@pytest.mark.parametrize("bet, table_max", [("even", None), ("dozen", 8), ("straight", 3)])
def test_no_system_beats_the_ceiling(name, bet, table_max):
    args = (1, 60, 25, 45)
    best = odds.best_odds(*args, bets=bet, table_max=table_max)
    system = odds.strategy_odds(name, *args, bet=bet, table_max=table_max, when_short="restart")
    assert system.chance <= best.chance + 1e-12


def exact_chance(top, start, actions, pockets):
    """The exact chance of the goal of one stationary policy (actions per position 1 ..
    top - 1: (bet, stake)), positions counted from the loss floor, by Gaussian elimination."""
    n = top - 1
    rows = [[Fraction(0)] * (n + 1) for _ in range(n)]
    for i, (bet, stake) in enumerate(actions, start=1):
        win = Fraction(POCKETS[bet], pockets)
        up, down = i + stake * (36 // POCKETS[bet] - 1), i - stake
        row = rows[i - 1]
        row[i - 1] += 1
        if up >= top:
            row[n] += win
        else:
            row[up - 1] -= win
        if down > 0:
            row[down - 1] -= 1 - win
    for c in range(n):
        pivot = next(r for r in range(c, n) if rows[r][c] != 0)
        rows[c], rows[pivot] = rows[pivot], rows[c]
        for r in range(n):
            if r != c and rows[r][c] != 0:
                factor = rows[r][c] / rows[c][c]
                rows[r] = [a - factor * b for a, b in zip(rows[r], rows[c])]
    return rows[start - 1][n] / rows[start - 1][start - 1]


@pytest.mark.parametrize("args, wheel, bets, table_max", [
    ((1, 3, 1, 3), "single", ("even", "dozen", "six-line", "corner", "street", "split", "straight"), None),
    ((1, 2, 2, 3), "double", ("even", "dozen", "straight"), None),
    ((1, 3, 2, 2), "single", ("even", "street", "split"), 2),
    ((1, 2, 3, 2), "single", ("even", "six-line"), 1),
])
def test_an_exact_search_over_every_policy_agrees(args, wheel, bets, table_max):
    # Every stake the floor and the table allow, even those above what a win needs.
    _, _, goal, max_loss = args
    top, start = goal + max_loss, max_loss
    limit = table_max or top
    choices = [[(b, s) for b in bets for s in range(1, min(i, limit) + 1)] for i in range(1, top)]
    best_exact = max(exact_chance(top, start, policy, WHEEL_POCKETS[wheel])
                     for policy in itertools.product(*choices))
    got = odds.best_odds(*args, wheel=wheel, bets=bets, table_max=table_max)
    assert abs(got.chance - float(best_exact)) <= 1e-12
    own = list(zip(got.bets, got.stakes))
    assert abs(float(exact_chance(top, start, own, WHEEL_POCKETS[wheel])) - got.chance) <= 1e-12


CERTIFIED = [
    ((1, 300, 30, 200), "single", None, None),
    ((1, 300, 30, 200), "double", 50, None),
    ((2, 150, 90, 120), "single", 12, ("even", "dozen")),
    ((1, 80, 45, 80), "double", None, ("six-line", "straight")),
    ((1, 2000, 400, 2000), "single", 2, None),  # a long game: dozens of policy rounds
]


@functools.cache
def certified(args, wheel, table_max, bets):
    """The ceiling of a CERTIFIED game, solved once for the tests that read it."""
    return odds.best_odds(*args, wheel=wheel, table_max=table_max, bets=bets)


@pytest.mark.parametrize("args, wheel, table_max, bets", CERTIFIED)
def test_the_policy_is_certified_independently(args, wheel, table_max, bets):
    """The policy's chances solved here with numpy; no single change of action (over every
    stake the floor and the table allow) gains more than the certificate's bound, and each
    chosen action is the smallest stake (then the bet of more pockets) among the best."""
    base_unit, balance, goal, max_loss = args
    best = certified(args, wheel, table_max, bets)
    c = best.certificate
    assert max(c.largest_gain, c.residual) <= odds.CERTIFIED_WITHIN and c.disagreement <= 1e-9
    top, start = round(goal / base_unit) + round(max_loss / base_unit), round(max_loss / base_unit)
    assert len(best.stakes) == top - 1
    pockets = WHEEL_POCKETS[wheel]
    chain, reach = np.eye(top - 1), np.zeros(top - 1)
    for i, (bet, stake) in enumerate(zip(best.bets, best.stakes), start=1):
        win = POCKETS[bet] / pockets
        up, down = i + stake * (36 // POCKETS[bet] - 1), i - stake
        if up >= top:
            reach[i - 1] += win
        else:
            chain[i - 1, up - 1] -= win
        if down > 0:
            chain[i - 1, down - 1] -= 1 - win
    value = np.concatenate([[0.0], np.linalg.solve(chain, reach), [1.0]])
    assert value[start] == pytest.approx(best.chance, abs=1e-12)
    limit = round(table_max / base_unit) if table_max else top
    allowed = bets or POCKETS
    for i, (bet, stake) in enumerate(zip(best.bets, best.stakes), start=1):
        for other in allowed:
            win, pays = POCKETS[other] / pockets, 36 // POCKETS[other] - 1
            stakes = np.arange(1, min(i, limit) + 1)
            gains = win * value[np.minimum(i + stakes * pays, top)] + (1 - win) * value[i - stakes] - value[i]
            assert gains.max() <= 1e-12
            # Before the chosen action in the tie-break's order: clearly worse (a margin for
            # the rounding of two different solves).
            earlier = stakes < stake if POCKETS[other] <= POCKETS[bet] else stakes <= stake
            assert (gains[earlier] < -1e-13 + 1e-14).all()


@pytest.mark.parametrize("args, wheel, table_max, bets", CERTIFIED)
def test_the_house_keeps_its_edge_under_the_best_policy(args, wheel, table_max, bets):
    edge = (WHEEL_POCKETS[wheel] - 36) / WHEEL_POCKETS[wheel]  # the zeros' share
    best = certified(args, wheel, table_max, bets)
    assert best.expected_staked > 0
    assert best.expected_final_balance - args[1] == pytest.approx(-edge * best.expected_staked, rel=1e-9)
    assert sum(p for _, p in best.final_balances) == pytest.approx(1, abs=1e-12)
    assert best.chance + best.loss_limit_chance == pytest.approx(1, abs=1e-12)
    goal_mass = sum(p for b, p in best.final_balances if b >= args[1] + args[2])
    assert goal_mass == pytest.approx(best.chance, abs=1e-12)


def test_the_stretches_give_back_every_stake():
    best = odds.best_odds(1, 300, 30, 200)
    expanded = []
    for s in best.policy:
        count = round(s.high - s.low) + 1
        for k in range(count):
            balance = s.low + k
            if s.kind == "fixed":
                stake = s.first_stake
            elif s.kind == "keep":
                stake = round(balance - s.anchor)
            else:
                pays = 36 // POCKETS[s.bet] - 1
                stake = -(-round(s.anchor - balance) // pays)
            expanded.append((s.bet, stake))
    assert expanded == list(zip(best.bets, best.stakes))
    assert best.policy[0].low == 101 and best.policy[-1].high == 329
    assert len(best.policy) < len(best.stakes)


def test_the_policy_in_words():
    # Even money, no table limit: the policy's stakes between the floor and the goal.
    best = odds.best_odds(1, 100, 50, 100, bets="even")
    assert best.policy_text() == (
        "from 1 to 37: everything above the loss limit on even money (1 to 37 units); "
        "from 38 to 74: what a win needs to reach 75 on even money (37 to 1 unit); "
        "at 75: 75 units on even money; "
        "from 76 to 112: everything above 75 on even money (1 to 37 units); "
        "from 113 to 149: what a win needs to reach the goal on even money (37 to 1 unit)")


@pytest.mark.parametrize("args, kwargs, end", [
    ((1, 100, 0, 50), {}, "goal"),
    ((1, 100, 10, 0.5), {}, "loss"),
    ((1, 100, 10, 50), {"table_max": 0.5}, "table"),
])
def test_a_game_that_ends_at_its_start(args, kwargs, end):
    best = odds.best_odds(*args, **kwargs)
    chances = {"goal": best.chance, "loss": best.loss_limit_chance, "table": best.table_limit_chance}
    assert chances.pop(end) == 1.0 and set(chances.values()) == {0.0}
    assert (best.final_balances, best.expected_spins, best.stakes) == ([(100.0, 1.0)], 0.0, ())


@pytest.mark.parametrize("call, error, words", [
    (lambda: odds.best_odds(1, 100, 10, 50, bets="red"), ValueError,
     'bets must name bets among "even", "dozen", "six-line", "corner", "street", "split", "straight", not \'red\''),
    (lambda: odds.best_odds(1, 100, 10, 50, bets=[]), ValueError, "at least one bet"),
    (lambda: odds.best_odds(1, 100, 10, 50, bets=3), TypeError, "bets must be"),
    (lambda: odds.best_odds(1, 100, 10, 50, wheel="quad"), ValueError, 'wheel must be one of "single", "double"'),
    (lambda: odds.best_odds(0.001, 100, 10, 50), ValueError, "base_unit has more than 2 decimals"),
    (lambda: odds.best_odds(1, 100, 10, 50, progress=3), TypeError, "progress must be a callable"),
])
def test_bad_input_says_what_to_change(call, error, words):
    with pytest.raises(error) as raised:
        call()
    assert words in str(raised.value)


def test_a_ceiling_too_large_is_refused_at_once_as_too_large_naming_what_it_weighs():
    with pytest.raises(odds.TooLarge, match="weighs 6395501713 stakes over its 100049 balances") as raised:
        odds.best_odds(1, 100, 100000, 50)
    assert (raised.value.states, raised.value.bytes, raised.value.limit) == (6395501713, None, 2 ** 27)


@pytest.mark.parametrize("args, table_max, words", [
    ((1, 10**7, 10**6, 10**6), None, "1999999 balances"),
    ((1, 40000, 20000, 20000), None, "stakes over its 39999 balances"),
])
def test_a_game_too_large_is_refused_before_any_work(args, table_max, words):
    told = []
    with pytest.raises(ValueError) as refused:
        odds.best_odds(*args, table_max=table_max, progress=lambda d, t: told.append(d))
    assert words in str(refused.value) and "larger base unit" in str(refused.value)
    assert told == []
    # A table limit narrows the stakes weighed and lets the second one through the check.
    assert odds.best_odds(1, 4000, 2000, 2000, table_max=20).chance > 0


def test_progress_is_told_and_what_it_raises_stops_the_solve():
    calls = []
    odds.best_odds(1, 1000, 300, 700, progress=lambda d, t: calls.append((d, t)))
    assert calls and all(0 <= d <= t for d, t in calls) and calls[-1][0] == calls[-1][1]

    class Stop(Exception):
        pass

    def stop(done, total):
        raise Stop

    with pytest.raises(Stop):
        odds.best_odds(1, 1000, 300, 700, progress=stop)


@pytest.mark.parametrize("args, kwargs", [
    ((1, 100, 30, 100), {}),
    ((1, 100, 30, 100), {"table_max": 6, "wheel": "double"}),
    ((1, 10, 11, 10), {"bets": "even", "table_max": 6}),
    ((1, 300, 30, 200), {"table_max": 50}),
])
def test_the_policys_length_agrees_with_its_expected_spins(args, kwargs):
    best = odds.best_odds(*args, **kwargs)
    length = best.length
    assert length is not None and length.complete
    assert length.expected_spins == pytest.approx(best.expected_spins, rel=1e-9, abs=1e-12)
    assert length.still_going(0) == 1.0 and length.median <= length.p90 <= length.p99

