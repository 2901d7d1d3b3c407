"""The exact-odds engine's door fuzzed: every text it takes (a strategy's name, bet, wheel,
when_short, mode) drawn among its own words, near misses, lone surrogates and odd objects,
amounts whose repr or type is odd, and positions of a solved game: each call returns figures
or refuses with ValueError or TypeError, never another error. The positions are checked
against the rational chain: answered exactly when a game reaches them."""
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import drifting_lanterns_odds as odds
from oddities import odd_objects
from reference import odds_chain

FUZZ = settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.too_slow])
pytestmark = pytest.mark.filterwarnings("ignore::hypothesis.errors.HypothesisWarning")

SURROGATES = st.sampled_from(["\ud800", "flat\udfff", "\udc80even", "single\ud834", "Normal\ud800"])


def texts(words):
    """A text argument: one of `words`, a near miss, a lone surrogate or any object."""
    near = st.sampled_from(words).map(lambda w: w.upper() if w.islower() else w + " ")
    return st.one_of(st.sampled_from(words), st.sampled_from(words), near, SURROGATES,
                     st.text(max_size=8), odd_objects())


class OddRepr(float):
    """An amount whose repr is no plain text: it appears in the message of a refusal."""

    def __repr__(self):
        return "\ud800"


class FailingRepr(int):
    def __repr__(self):
        raise RuntimeError("repr of an amount")


AMOUNTS = st.one_of(st.sampled_from([1, 2, 0.5, 10, 40, 60]), st.floats(-5, 80), st.integers(-5, 80),
                    st.builds(OddRepr, st.sampled_from([0.001, 1.5, -1.0, float("nan")])),
                    st.builds(FailingRepr, st.sampled_from([-3, 10 ** 13])), odd_objects())
LISTS = st.one_of(st.none(), st.none(), st.lists(st.integers(-1, 6), max_size=4).map(tuple), odd_objects())


def refused_plainly(call):
    try:
        call()
    except (ValueError, TypeError) as e:
        str(e)  # a message that reads
        return True
    return False


@FUZZ
@given(name=texts(odds.SYSTEMS), bet=texts(odds.BETS), wheel=texts(odds.WHEELS), when_short=texts(odds.WHEN_SHORT),
       mode=texts(("Normal", "Conservative")), base_unit=AMOUNTS, goal=AMOUNTS, max_loss=AMOUNTS,
       start_list=LISTS)
def test_strategy_odds_returns_or_refuses_plainly(name, bet, wheel, when_short, mode, base_unit, goal, max_loss,
                                                  start_list):
    # A small cap keeps every solve short; past it the game is refused like any other.
    refused_plainly(lambda: odds.strategy_odds(name, base_unit, 40, goal, max_loss, bet=bet, wheel=wheel,
                                               when_short=when_short, mode=mode, start_list=start_list,
                                               max_states=2000))


@FUZZ
@given(mode=texts(("Normal", "Conservative")), base_unit=AMOUNTS, table_max=st.one_of(st.none(), AMOUNTS))
def test_the_game_functions_return_or_refuse_plainly(mode, base_unit, table_max):
    for call in (lambda: odds.game_odds(base_unit, 50, 10, 30, mode=mode, table_max=table_max, max_states=5000),
                 lambda: odds.game_size(base_unit, 50, 10, 30, mode=mode, table_max=table_max, count=False),
                 lambda: odds.game_positions(base_unit, 50, 10, 30, mode=mode, table_max=table_max,
                                             max_states=5000)):
        refused_plainly(call)


GAME = ((1, 100, 10, 50), {"mode": "Conservative"})


@pytest.fixture(scope="module")
def solved_and_reached():
    args, options = GAME
    chain = odds_chain.Chain(*args, **options)
    states, _, _ = chain.explore()
    reached = set(states)
    for state in states:
        reached.update(to for _, to in chain.moves(state) if chain.end(to) is not None)
    return odds.game_positions(*args, **options), reached


@FUZZ
@given(balance=st.integers(40, 125), cycle_start=st.integers(40, 125), step=st.integers(-2, 14),
       odd=st.one_of(st.none(), st.sampled_from(["balance", "cycle_start", "step"])), value=AMOUNTS)
def test_odds_from_answers_exactly_the_positions_a_game_reaches(solved_and_reached, balance, cycle_start, step,
                                                               odd, value):
    solved, reached = solved_and_reached
    position = {"balance": balance, "cycle_start": cycle_start, "step": step}
    if odd is not None:
        position[odd] = value
    try:
        got = solved.odds_from(**position)
    except (ValueError, TypeError):
        assert odd is not None or (balance, cycle_start, step) not in reached
        return
    key = (position["balance"], position["cycle_start"], position["step"])
    assert key in reached, key
    assert 0 <= got.chance <= 1
