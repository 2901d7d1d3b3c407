"""Money amounts as the table counts them: exact decimals, never binary fractions.

The plug-in keeps its balance as Python numbers (ints, or floats rounded to 2 decimal
places after every change). The table keeps its ledger in `Decimal`, so that a chip of
0.1 is exactly one tenth. `exact()` turns a Python number into the decimal it stands for:
a float becomes the shortest decimal that reads back as the same float, which for a float
rounded to 2 places is the 2-place amount the user sees.
"""
from __future__ import annotations

import math
from decimal import Decimal
from fractions import Fraction
from numbers import Number


def exact(value: object) -> Decimal:
    """The decimal a money amount stands for. Raises TypeError for non-numbers."""
    if isinstance(value, bool) or not isinstance(value, Number):
        raise TypeError(f"not a money amount: {value!r}")
    if isinstance(value, Decimal):
        return value
    if isinstance(value, int):
        return Decimal(value)
    if isinstance(value, float):
        if not math.isfinite(value):
            raise ValueError(f"not a finite amount: {value!r}")
        return Decimal(repr(value))
    if isinstance(value, Fraction):
        return Decimal(value.numerator) / Decimal(value.denominator)
    return Decimal(str(value))


def whole_cents(value: object) -> bool:
    """True when the amount is a whole number of cents (at most 2 decimal places). Read from
    the decimal's digits, not by division, which a context's precision limits: 1e30 is whole
    cents, and so is 1.500."""
    amount = exact(value)
    if not amount.is_finite():
        return False
    _, digits, exponent = amount.as_tuple()
    assert isinstance(exponent, int)  # finite
    zeros = len(digits) - len("".join(map(str, digits)).rstrip("0"))
    return amount == 0 or exponent + zeros >= -2


def not_whole_cents(name: str, value: object) -> str | None:
    """Why the table cannot deal in the amount called `name`, or None when it can."""
    if whole_cents(value):
        return None
    return f"the {name} {value} is not a whole number of cents: amounts have at most 2 decimal places"


def show(value: object) -> str:
    """An amount for people: whole amounts without decimals, others with 2 decimal places."""
    try:
        amount = exact(value)
    except (TypeError, ValueError):
        return repr(value)
    if amount == amount.to_integral_value():
        return f"{amount:.0f}"
    return f"{amount:.2f}"
