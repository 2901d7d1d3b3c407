"""What the exact odds add to the command line: the `odds` and `explore` commands, and the
exact ranking that `optimal` and the tour print beside the plug-in's own pick."""
from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path
from typing import Any, Callable, Mapping, Sequence, TextIO

from . import explore
from .catalog import Timing
from .exact_odds import BOTH_MODES, Setting, solve, solve_all
from .money import show
from .odds_chart import candidates_chart, grid_chart
from .odds_report import report
from .progress import wilson


def limit_text(setting: Setting) -> str:
    return "no table limit" if setting.table_max is None else f"table limit {show(setting.table_max)}"


def run_odds(setting: Setting, modes: Sequence[str], timing: Timing, *, currency: object,
             estimate: Callable[[], float] | None, out: TextIO) -> list[Any]:
    """Prints the exact figures of `setting` in each of `modes`, side by side, with the
    plug-in's own estimate beside the chance when `estimate` is given."""
    settings = [setting.with_mode(m) for m in modes]
    results = [solve(s, out=out, label=f"solving the {s.mode} game") for s in settings]
    percentage = float(estimate()) if estimate is not None else None
    for line in report(settings, results, timing, currency=currency, estimate=percentage):
        print(line, file=out)
    return results


def run_explore(setting: Setting, goals: list[Any], losses: list[Any], charts: Path, *,
                out: TextIO) -> tuple[explore.Grid, Path]:
    print(f"Exact odds over {len(goals)} goals from {show(goals[0])} to {show(goals[-1])} and "
          f"{len(losses)} loss limits from {show(losses[0])} to {show(losses[-1])}: base unit "
          f"{show(setting.base_unit)}, balance {show(setting.balance)}, {setting.mode} mode, "
          f"{limit_text(setting)}", file=out, flush=True)
    grid = explore.compute(setting, goals, losses, out=out)
    for line in explore.summary(grid):
        print(line, file=out)
    by_chance = grid.ranked(grid.chance())[0]
    by_result = grid.ranked(grid.result())[0]
    path = grid_chart(charts, grid.goals, grid.losses, grid.chance(), grid.result(),
                      best_chance=by_chance, best_result=by_result,
                      title=f"Exact odds, base unit {show(setting.base_unit)}, balance "
                            f"{show(setting.balance)}, {setting.mode} mode, {limit_text(setting)}")
    print(f"Chart:    {path}", file=out)
    return grid, path


@dataclass
class Ranking:
    candidates: list[Any]  # the candidates that fit, in the table's order
    results: dict[str, list[Any]]  # the exact figures of each candidate, per mode
    mode: str  # the mode to be played

    def order(self) -> list[int]:
        """Positions from the best chance down; equal chances keep the table's order."""
        chances = [o.chance for o in self.results[self.mode]]
        return sorted(range(len(chances)), key=lambda k: (-chances[k], k))

    def best(self) -> Any:
        return self.candidates[self.order()[0]]


def rank_candidates(candidates: Sequence[Any], setting: Setting, *, out: TextIO | None) -> Ranking:
    """Exact figures, in both modes, of the candidates for `setting`'s amounts and limit."""
    fitting = list(candidates)
    results: dict[str, list[Any]] = {}
    for mode in BOTH_MODES:
        results[mode] = solve_all([Setting(c, setting.balance, setting.goal, setting.max_loss, mode,
                                           setting.table_max) for c in fitting],
                                  out=out, label=f"exact odds, {mode}")
    return Ranking(fitting, results, setting.mode)


def verdict(ranking: Ranking, pick: Any, estimates: Mapping[Any, float]) -> str | None:
    """One plain line when the exact best differs from the plug-in's pick, or when the pick's
    lead was within the noise of its estimate; None when neither holds."""
    mode = ranking.mode
    chances = dict(zip(ranking.candidates, (o.chance for o in ranking.results[mode])))
    best = ranking.best()
    if pick not in chances:
        return None
    if chances[pick] < chances[best]:
        return (f"For {mode} play the exact best base unit is {show(best)} "
                f"({chances[best] * 100:.2f}%), not the plug-in's pick {show(pick)} "
                f"({chances[pick] * 100:.2f}%).")
    if pick in estimates:
        low, high = wilson(estimates[pick])
        close = [c for c, v in estimates.items() if c != pick and low <= v <= high]
        if close:
            return (f"The plug-in's pick {show(pick)} is also the exact best for {mode} play, but "
                    f"its lead was within its estimate's noise: the estimate of "
                    f"{', '.join(show(c) for c in close)} lies inside its 95% interval "
                    f"({low:.2f}% to {high:.2f}%).")
    return None


def print_ranking(ranking: Ranking, setting: Setting, pick: Any, estimates: Mapping[Any, float],
                  *, out: TextIO) -> None:
    limit = limit_text(setting)
    print(f"Exact ranking of the same candidates for {ranking.mode} play ({limit}):", file=out)
    odds = ranking.results[ranking.mode]
    for place, k in enumerate(ranking.order(), 1):
        candidate = ranking.candidates[k]
        estimate = (f", plug-in's estimate {estimates[candidate]:.2f}%"
                    if candidate in estimates else "")
        mark = "   <- the plug-in's pick" if candidate == pick else ""
        print(f"  {place:>2}. {odds[k].chance * 100:6.2f}%  base unit {show(candidate):<6} expected "
              f"result {odds[k].expected_final_balance - setting.balance:+.2f} a game, "
              f"{odds[k].expected_spins:.1f} spins{estimate}{mark}", file=out)
    line = verdict(ranking, pick, estimates)
    if line:
        print(line, file=out)


def chart_ranking(ranking: Ranking, setting: Setting, pick: Any, estimates: Mapping[Any, float],
                  charts: Path) -> Path:
    positions = {c: k for k, c in enumerate(ranking.candidates)}
    limit = limit_text(setting)
    return candidates_chart(
        charts, ranking.candidates, ranking.results, setting.balance,
        estimates={positions[c]: v for c, v in estimates.items() if c in positions},
        pick=positions.get(pick),
        title=f"Balance {show(setting.balance)}, goal {show(setting.goal)}, loss limit "
              f"{show(setting.max_loss)}, {limit}")
