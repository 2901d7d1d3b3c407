"""The chip breakdown of an amount: which chips, how many of each, adding up exactly.

The host's chip sets are canonical coin systems (the tests check this), so taking the
largest chip that still fits, again and again, gives the fewest chips and so the fewest
clicks.
"""
from __future__ import annotations

from .money import exact, show


def best_combination(amount: object, chips: list[int | float]) -> dict[int | float, int]:
    """Chip value -> count, largest chip first, adding up to `amount` exactly.

    Raises ValueError when the amount is negative or the chips cannot make it.
    """
    remaining = exact(amount)
    if remaining < 0:
        raise ValueError(f"a chip breakdown of a negative amount ({show(amount)}) is impossible")
    breakdown: dict[int | float, int] = {}
    for chip in sorted(chips, key=exact, reverse=True):
        count = int(remaining // exact(chip))
        if count:
            breakdown[chip] = count
            remaining -= count * exact(chip)
    if remaining:
        raise ValueError(f"{show(amount)} cannot be made from the table's chips "
                         f"({', '.join(show(c) for c in sorted(chips, key=exact))})")
    return breakdown
