"""A fair single-zero wheel: pockets 0 to 36, each with the same chance."""
from __future__ import annotations

import random

POCKETS = 37


class Wheel:
    def __init__(self, seed: int | None = None) -> None:
        self._random = random.Random(seed)

    def spin(self) -> int:
        return self._random.randrange(POCKETS)
