"""The number type computes exactly what the interpreter computes."""
import fractions
import math
import operator

import pytest
from hypothesis import example, given, settings
from hypothesis import strategies as st

from float_cases import spread_floats, spread_pairs

probe = pytest.importorskip("_drifting_lanterns_number_probe")

ints = st.one_of(st.integers(-2 ** 70, 2 ** 70), st.sampled_from([2 ** 63 - 1, -2 ** 63, 2 ** 63, 2 ** 53 + 1]))
floats = st.floats(allow_nan=True, allow_infinity=True)
ties = st.integers(-10 ** 6, 10 ** 6).map(lambda n: n / 8)  # many exact halves of 0.01 steps
money = st.one_of(ints, floats, ties, st.booleans())


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))
    return type(a) is type(b) and a == b


def python(op, a, b):
    try:
        return op(a, b)
    except Exception as e:  # the same error type is expected
        return type(e)


def ours(f, a, b):
    try:
        return f(a, b)
    except Exception as e:
        return type(e)


@settings(max_examples=500)
@given(money, money)
@example(2 ** 63 - 1, 1)
@example(-2 ** 63, 1)
@example(2 ** 62, 2)
@example(2 ** 53 + 1, 9007199254740992.0)
@example(10 ** 400, 1.5)
def test_arithmetic_and_comparisons(a, b):
    assert_computes_as_python(a, b)


def test_arithmetic_and_comparisons_over_many_pairs():
    for a, b in spread_pairs(40_000, bits=70, seed=3) + [(True, 2 ** 63 - 1), (False, -0.0)]:
        assert_computes_as_python(a, b)


def assert_computes_as_python(a, b):
    for name, op in [("add", operator.add), ("sub", operator.sub), ("mul", operator.mul)]:
        assert same(ours(getattr(probe, name), a, b), python(op, a, b)), (name, a, b)
    for name in ["lt", "le", "gt", "ge", "eq", "ne"]:
        assert getattr(probe, name)(a, b) == bool(getattr(operator, name)(a, b)), (name, a, b)


@settings(max_examples=1000)
@given(st.one_of(floats, ties, ints, st.floats(-1e6, 1e6)))
@example(0.125)
@example(0.135)
@example(2.675)
@example(-0.001)
@example(-0.0)
@example(1e308)
@example(5e-324)
def test_round2_is_round_x_2(x):
    assert same(probe.round2(x), round(x, 2))


def test_round2_is_round_x_2_over_many_floats():
    wrong = [x for x in spread_floats(200_000, seed=2) if not same(probe.round2(x), round(x, 2))]
    assert wrong == []


@given(st.one_of(st.integers(-80, 80), st.floats(-1100, 1100)))
@example(1100.0)
def test_power_of_two(k):
    assert same(ours(lambda k, _: probe.pow2(k), k, None), python(lambda k, _: 2 ** k, k, None))


@pytest.mark.parametrize("value", [fractions.Fraction(1, 3), 3 + 0j, "12"])
def test_other_types_go_through_the_number_protocol(value):
    assert same(ours(probe.add, value, 1), python(operator.add, value, 1))
    assert same(ours(probe.mul, value, 2.5), python(operator.mul, value, 2.5))
    assert same(ours(lambda v, _: probe.round2(v), value, None), python(lambda v, _: round(v, 2), value, None))


def test_subclasses_keep_their_own_methods():
    class Loud(int):
        def __add__(self, other):
            return "loud"

    class Half(float):
        def __round__(self, n=None):
            return "rounded"

    assert probe.add(Loud(1), 2) == "loud"
    assert probe.round2(Half(0.5)) == "rounded"


def test_raising_comparison_passes_through():
    class Bad:
        def __lt__(self, other):
            raise KeyError("lt")

    with pytest.raises(KeyError):
        probe.lt(Bad(), 1)
