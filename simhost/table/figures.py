"""How figures are written for people, in one form each: money with its currency and
thousands separators, percentages, the 95% interval, durations and counts."""
from __future__ import annotations

from decimal import Decimal

from .money import exact


def money(amount: object, currency: object = None, *, signed: bool = False) -> str:
    """'1,234.50 USD': whole amounts without decimals, others with two; '+' before a gain
    when `signed`."""
    try:
        value = exact(amount)
    except (TypeError, ValueError):
        return repr(amount)
    places = 0 if value == value.to_integral_value() else 2
    shown = value.quantize(Decimal(1).scaleb(-places))
    if shown == 0:  # a tiny loss rounded to nothing reads as no change, not as -0.00
        shown = abs(shown)
    text = f"{shown:{'+' if signed else ''},.{places}f}"
    return f"{text} {currency}" if currency else text


def percent(points: float) -> str:
    """A percentage given in percent: '73.32%'."""
    return f"{points:.2f}%"


def chance(probability: float) -> str:
    """A probability as a percentage: '73.32%'."""
    return percent(probability * 100)


def interval(low: float, high: float) -> str:
    """The one form of a 95% interval, from bounds in percent."""
    return f"95% interval {percent(low)} to {percent(high)}"


def duration(seconds: float) -> str:
    """A length of time: '42 s', '3 min 46 s', '2 h 05 min'."""
    seconds = round(seconds)
    if seconds < 60:
        return f"{seconds} s"
    minutes, secs = divmod(seconds, 60)
    if minutes < 60:
        return f"{minutes} min {secs} s"
    hours, minutes = divmod(minutes, 60)
    return f"{hours:,} h {minutes:02} min"


def count(n: int, thing: str = "", things: str = "") -> str:
    """'5,880', or with a noun '1 spin' / '14 spins'."""
    text = f"{n:,}"
    if not thing:
        return text
    return f"{text} {thing if n == 1 else (things or thing + 's')}"


def spins(expected: float) -> str:
    """An expected number of spins, to a tenth: '1,234.5'."""
    return f"{expected:,.1f}"


def chance_tick(probability: float) -> str:
    """A chance on a chart's axis, to a tenth of a percent at most: '12.5%', '40%'."""
    return f"{round(probability * 100, 1):g}%"
