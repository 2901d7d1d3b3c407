"""The exact odds from any position of a game (drifting_lanterns_odds.game_positions and
odds_from): against the rational rendering of the chain started there, against game_odds
at the start, and one spin at a time against the positions a spin leads to."""
import math
import os
import random

import pytest

import drifting_lanterns_odds as odds
from reference import odds_chain

NAMES = ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins", "expected_final_balance",
         "expected_staked")

GAMES = [
    ((1, 100, 20, 60), {"mode": "Conservative"}),
    ((1, 100, 20, 60), {}),
    ((0.5, 60, 10, 40), {"mode": "Conservative"}),
    ((0.1, 10, 1.5, 8), {"mode": "Conservative", "table_max": 1.8}),
    ((0.13, 20, 2, 12), {"mode": "Conservative"}),
    ((1, 100, 20, 30), {"table_max": 20}),
]


@pytest.mark.parametrize("args, options", GAMES, ids=[f"{a}-{o}" for a, o in GAMES])
def test_figures_from_a_position_equal_the_exact_chain_started_there(args, options):
    solved = odds.game_positions(*args, **options)
    states, _, _ = odds_chain.Chain(*args, **options).explore()
    rng = random.Random(16)
    # The start, and positions met in the game: after losses, short wins and step-downs.
    for state in [states[0], *rng.sample(states[1:], min(10, len(states) - 1))]:
        exact = odds_chain.exact_figures(*args, **options, start=state)
        got = solved.odds_from(*state)
        for name in NAMES:
            assert getattr(got, name) == pytest.approx(float(exact[name]), rel=1e-12, abs=1e-12), (state, name)


@pytest.mark.parametrize("mode", ["Normal", "Conservative"])
@pytest.mark.parametrize("args, table_max", [((0.1, 300, 30, 200), None), ((0.07, 31.5, 4.27, 22.13), 5)])
def test_the_start_position_has_the_games_figures(args, table_max, mode):
    whole = odds.game_odds(*args, mode=mode, table_max=table_max)
    start = odds.odds_from(*args, balance=args[1], cycle_start=args[1], mode=mode, table_max=table_max)
    for name in NAMES:
        assert getattr(start, name) == pytest.approx(getattr(whole, name), rel=1e-12), name


@pytest.mark.parametrize("mode", ["Normal", "Conservative"])
def test_each_position_is_what_one_spin_leads_to_on_average(mode):
    # Along random games of about 100,000 states: the figures before a spin are the
    # average of the figures after it, plus that spin and its stake.
    args, table_max = (0.1, 300, 30, 200), 50
    solved = odds.game_positions(*args, mode=mode, table_max=table_max)
    chain = odds_chain.Chain(*args, mode=mode, table_max=table_max)
    rng = random.Random(5)
    checked = 0
    for _ in range(5):
        state = chain.start
        while chain.end(state) is None:
            here = solved.odds_from(*state)
            moves = chain.moves(state)
            after = [(count / 37, solved.odds_from(*to)) for count, to in moves]
            assert here.chance == pytest.approx(math.fsum(p * f.chance for p, f in after), abs=1e-12)
            assert here.expected_final_balance == pytest.approx(
                math.fsum(p * f.expected_final_balance for p, f in after), rel=1e-12)
            assert here.expected_spins == pytest.approx(1 + math.fsum(p * f.expected_spins for p, f in after),
                                                        rel=1e-12)
            assert here.expected_staked == pytest.approx(
                chain.stake(state[2]) + math.fsum(p * f.expected_staked for p, f in after), rel=1e-12)
            checked += 1
            state = rng.choices([to for _, to in moves], weights=[count for count, _ in moves])[0]
    assert checked > 20


def test_a_position_where_the_game_has_ended_gives_that_end():
    solved = odds.game_positions(1, 100, 10, 50)
    reached = solved.odds_from(110, 110, 1)
    assert (reached.chance, reached.expected_final_balance, reached.expected_spins) == (1, 110, 0)
    # 25 left of the 50 the game may lose cannot pay step 4's 36 at a cycle start of 100.
    stopped = solved.odds_from(75, 100, 4)
    assert (stopped.loss_limit_chance, stopped.expected_final_balance) == (1, 75)


@pytest.mark.parametrize("position, words", [
    ((99, 98, 2), "above the cycle's start"),
    ((90, 95, 0), "step must be 1 or more"),
    ((90, 95, 2.0), "step must be an int"),
    ((95, 99.5, 2), "cycle_start must be the initial balance plus or minus whole base units"),
    ((80, 90, 3), "below the starting balance"),
    ((80, 90.001, 3), "more than 2 decimals"),
    # The goal ends the game: past it only the position a cycle's end reached is one.
    ((110, 120, 1), "the cycle's start reaches the goal"),
    ((119, 120, 2), "the cycle's start reaches the goal"),
    ((120, 120, 2), "the cycle's start reaches the goal"),
    ((500, 500, 1), "the cycle's start reaches the goal"),
    # Step 1 is a cycle's first spin, at its start; step 2 follows one loss of step 1's stake.
    ((95, 100, 1), "no spin of a cycle started there leads to that balance at that step"),
    ((99, 100, 1), "no spin of a cycle started there leads to that balance at that step"),
    ((90, 100, 2), "no spin of a cycle started there leads to that balance at that step"),
    ((100, 100, 10 ** 30), "no spin of a cycle started there"),
    ((40, 100, 5), "no spin of a cycle started there"),
])
def test_a_position_the_game_cannot_be_in_is_refused(position, words):
    solved = odds.game_positions(1, 100, 20, 60)
    with pytest.raises((ValueError, TypeError), match=words):
        solved.odds_from(*position)


@pytest.mark.parametrize("args, options", [
    ((1, 100, 10, 50), {}),
    ((1, 100, 20, 60), {"mode": "Conservative"}),
    ((0.5, 30, 6, 20), {"mode": "Conservative", "table_max": 8}),
])
def test_exactly_the_positions_a_game_reaches_are_answered(args, options):
    # Every (balance, cycle start, step) in a box around the game: answered when a game
    # reaches it (a state of its chain, or an end), refused with ValueError otherwise.
    chain = odds_chain.Chain(*args, **options)
    states, _, _ = chain.explore()
    reached = set(states)
    for state in states:
        reached.update(to for _, to in chain.moves(state) if chain.end(to) is not None)
    solved = odds.game_positions(*args, **options)
    unit = args[0]
    low, high = min(b for b, _, _ in reached), max(b for b, _, _ in reached)
    balances = [round(low + i * unit, 2) for i in range(-2, round((high - low) / unit) + 3)]
    top_step = max(step for _, _, step in reached)
    # A refusal is a C++ exception, which costs a hundred times more under the sanitizers:
    # there every seventh cycle start of the box is tried, which takes the same paths.
    cycle_starts = balances[::7] if os.environ.get("DL_SANITIZED") else balances
    answered = refused = 0
    for cycle_start in cycle_starts:
        for balance in balances:
            if balance > cycle_start + unit:
                continue
            for step in range(1, top_step + 2):
                position = (balance, cycle_start, step)
                if position in reached:
                    solved.odds_from(*position)
                    answered += 1
                else:
                    with pytest.raises(ValueError):
                        solved.odds_from(*position)
                    refused += 1
    assert answered == sum(1 for _, start, _ in reached if start in cycle_starts) and refused > answered
