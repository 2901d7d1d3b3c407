"""The plug-in's own estimate as the exact odds see it: how many games it samples, its 95%
interval, and which games it measures."""
from __future__ import annotations

import math

from ..table import NORMAL

# Drifting_Lanterns_Percentage plays this many simulated games (the plug-in does not
# expose the number).
GAMES_PER_ESTIMATE = 10000


def wilson(percentage: float, games: int = GAMES_PER_ESTIMATE) -> tuple[float, float]:
    """The 95% Wilson score interval, in percent, of `percentage` measured over `games`."""
    z = 1.959964
    p = percentage / 100
    centre = (p + z * z / (2 * games)) / (1 + z * z / games)
    half = z * math.sqrt(p * (1 - p) / games + z * z / (4 * games * games)) / (1 + z * z / games)
    return max(0.0, centre - half) * 100, min(1.0, centre + half) * 100


def measured_by_estimate(mode: str, table_max: object) -> bool:
    """The plug-in's estimate plays Normal mode and knows no table limit: it measures that
    game only."""
    return mode == NORMAL and table_max is None
