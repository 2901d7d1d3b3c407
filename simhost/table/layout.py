"""The bet spots the plug-in clicks, with the numbers they cover and what they pay.

- Six-line k (k from 1 to 11): the two rows 3k - 2 to 3k + 3, paid 5 to 1.
- Corner (a, b): the four numbers a, a + 1, b - 1 = a + 3 and b = a + 4 where two rows and
  two columns meet, paid 8 to 1. It exists for a from 1 to 32 outside the third column.

A winning chip is paid its odds and returned, so a six-line gives back 6 times the chip
and a corner 9 times.
"""
from __future__ import annotations

import operator
from dataclasses import dataclass


@dataclass(frozen=True, order=True)
class Spot:
    kind: str  # "six-line" or "corner"
    numbers: tuple[int, ...]
    returns: int  # what one chip gives back on a win, the chip included

    def __str__(self) -> str:
        return f"{self.kind} {self.numbers[0]}-{self.numbers[-1]}"


def _integer(value: object, what: str) -> int:
    try:
        return operator.index(value)  # type: ignore[arg-type]  # any object: TypeError when not whole
    except TypeError:
        raise TypeError(f"{what} must be an integer, not {value!r}") from None


def six_line(k: object) -> Spot:
    k = _integer(k, "a six-line number")
    if not 1 <= k <= 11:
        raise ValueError(f"there is no six-line {k}: six-lines are numbered 1 to 11")
    return Spot("six-line", tuple(range(3 * k - 2, 3 * k + 4)), 6)


def corner(a: object, b: object) -> Spot:
    a, b = _integer(a, "a corner's lowest number"), _integer(b, "a corner's highest number")
    if not (1 <= a <= 32 and a % 3 != 0 and b == a + 4):
        raise ValueError(f"there is no corner bet ({a}, {b}) on the layout")
    return Spot("corner", (a, a + 1, a + 3, a + 4), 9)
