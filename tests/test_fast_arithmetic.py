"""The simulated game's own arithmetic for ints of 64 bits and floats computes what the
interpreter computes, and reports an int overflow instead of wrapping."""
import math
import operator

import pytest
from hypothesis import example, given, settings
from hypothesis import strategies as st

from float_cases import spread_floats, spread_pairs

probe = pytest.importorskip("_drifting_lanterns_number_probe")

int64 = st.one_of(st.integers(-2 ** 63, 2 ** 63 - 1), st.integers(-2 ** 54, 2 ** 54),
                  st.sampled_from([2 ** 63 - 1, -2 ** 63, 2 ** 53, 2 ** 53 + 1, -2 ** 53 - 1]))
ties = st.integers(-10 ** 7, 10 ** 7).map(lambda n: n / 8)  # many exact halves of a cent
cents = st.integers(-10 ** 9, 10 ** 9).map(lambda n: n / 100)
floats = st.one_of(st.floats(allow_nan=True, allow_infinity=True), ties, cents,
                   st.floats(-2.0 ** 45, 2.0 ** 45))


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))
    return type(a) is type(b) and a == b


@settings(max_examples=500)
@given(floats)
@example(0.125)
@example(-0.005)
@example(-0.004)
@example(1.005)
@example(2.675)
@example(17592186044415.995)
@example(2.0 ** 44)
@example(5e-324)
def test_rounding_to_cents_is_round_x_2(x):
    assert same(probe.round_cents(x), round(x, 2))


def test_rounding_to_cents_is_round_x_2_over_many_floats():
    wrong = [x for x in spread_floats(200_000, seed=1) if not same(probe.round_cents(x), round(x, 2))]
    assert wrong == []


@settings(max_examples=500)
@given(st.one_of(int64, floats), st.one_of(int64, floats))
@example(2 ** 63 - 1, 1)
@example(-2 ** 63, -1)
@example(2 ** 53 + 1, 9007199254740992.0)
@example(2 ** 62, 2)
def test_operations_and_comparisons(a, b):
    assert_computes_as_python(a, b)


def test_operations_and_comparisons_over_many_pairs():
    for a, b in spread_pairs(40_000, bits=63, seed=2):
        assert_computes_as_python(a, b)


def assert_computes_as_python(a, b):
    for name, op in [("add", operator.add), ("sub", operator.sub), ("mul", operator.mul)]:
        expected = op(a, b)
        got = probe.fast(name, a, b)
        if got is None:  # only an int result beyond 64 bits may be handed back
            assert type(expected) is int and not -2 ** 63 <= expected < 2 ** 63, (name, a, b)
        else:
            assert same(got, expected), (name, a, b)
    for name in ["lt", "le", "ge"]:
        assert probe.fast(name, a, b) == getattr(operator, name)(a, b), (name, a, b)
