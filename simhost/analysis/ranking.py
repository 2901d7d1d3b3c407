"""The exact ranking of a table's candidate base units, and its verdict on the plug-in's pick."""
from __future__ import annotations

from dataclasses import dataclass
from typing import Any, Iterable, Mapping, Sequence

from ..table import BOTH_MODES
from ..table import figures
from .engine import Progress, Setting, solve_all
from .sampling import wilson


def fitting(candidates: Iterable[Any], balance: object, goal: object, max_loss: object) -> list[Any]:
    """The candidates the plug-in's own search estimates: at most the goal, the balance and
    the loss limit."""
    return [c for c in candidates if c <= goal and c <= balance and c <= max_loss]


@dataclass
class Ranking:
    candidates: list[Any]  # the candidates that fit, in the table's order
    results: dict[str, list[Any]]  # the exact figures of each candidate, per mode
    mode: str  # the mode to be played

    def order(self) -> list[int]:
        """Positions from the best chance down; equal chances keep the table's order."""
        chances = [round(o.chance, 12) for o in self.results[self.mode]]
        return sorted(range(len(chances)), key=lambda k: (-chances[k], k))

    def best(self) -> Any:
        return self.candidates[self.order()[0]]


def settings_of(candidates: Sequence[Any], setting: Setting, mode: str) -> list[Setting]:
    return [Setting(c, setting.balance, setting.goal, setting.max_loss, mode, setting.table_max)
            for c in candidates]


def rank_candidates(candidates: Sequence[Any], setting: Setting,
                    progress: Mapping[str, Progress] | None = None) -> Ranking:
    """Exact figures, in both modes, of the candidates for `setting`'s amounts and limit;
    `progress[mode]` counts each mode's solves."""
    fits = list(candidates)
    results = {mode: solve_all(settings_of(fits, setting, mode), (progress or {}).get(mode))
               for mode in BOTH_MODES}
    return Ranking(fits, results, setting.mode)


def verdict(ranking: Ranking, pick: Any, estimates: Mapping[Any, float]) -> str | None:
    """One plain line when the exact best differs from the plug-in's pick, or when the pick's
    lead was within the noise of its estimate; None when neither holds."""
    mode = ranking.mode
    chances = dict(zip(ranking.candidates, (o.chance for o in ranking.results[mode])))
    best = ranking.best()
    if pick not in chances:
        return None
    if chances[pick] < chances[best]:
        return (f"For {mode} play the exact best base unit is {figures.money(best)} "
                f"({figures.chance(chances[best])}), not the plug-in's pick {figures.money(pick)} "
                f"({figures.chance(chances[pick])}).")
    if pick in estimates:
        low, high = wilson(estimates[pick])
        close = [c for c, v in estimates.items() if c != pick and low <= v <= high]
        if close:
            return (f"The plug-in's pick {figures.money(pick)} is also the exact best for {mode} play, but "
                    f"its lead was within its estimate's noise: the estimate of "
                    f"{', '.join(figures.money(c) for c in close)} lies inside its {figures.interval(low, high)}.")
    return None
