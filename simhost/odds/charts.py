"""Charts of exact odds, drawn with matplotlib's Agg renderer into the host's chart folder:
the candidates of a table side by side in both modes, and a grid of goals and loss limits."""
from __future__ import annotations

import datetime as _datetime
from pathlib import Path
from typing import Any, Mapping, Sequence

from ..table import show
from .sampling import wilson

MODE_COLOURS = {"Normal": "tab:blue", "Conservative": "tab:orange"}


def _new_path(charts: Path, stem: str) -> Path:
    charts.mkdir(parents=True, exist_ok=True)
    stamp = _datetime.datetime.now().strftime("%Y%m%d-%H%M%S-%f")
    return charts / f"{stem}-{stamp}.png"


def candidates_chart(charts: Path, candidates: Sequence[Any], results: Mapping[str, Sequence[Any]],
                     balance: float, *, estimates: Mapping[int, float] | None = None,
                     pick: int | None = None, title: str = "") -> Path:
    """The chance of the goal and the expected result per game for each candidate base unit,
    one line per mode; the plug-in's estimates (by candidate position) as points with their
    95% interval. Returns the PNG's path."""
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure

    figure = Figure(figsize=(8, 7), dpi=100)
    FigureCanvasAgg(figure)
    chance_axes, result_axes = figure.subplots(2, 1, sharex=True)
    positions = list(range(len(candidates)))
    for mode, odds in results.items():
        colour = MODE_COLOURS.get(mode)
        chance_axes.plot(positions, [o.chance * 100 for o in odds], marker="o", color=colour,
                         label=f"exact, {mode}")
        result_axes.plot(positions, [o.expected_final_balance - balance for o in odds], marker="o",
                         color=colour, label=f"exact, {mode}")
    if estimates:
        xs = sorted(estimates)
        values = [estimates[x] for x in xs]
        intervals = [wilson(v) for v in values]
        chance_axes.errorbar(xs, values, yerr=[[v - lo for v, (lo, _) in zip(values, intervals)],
                                               [hi - v for v, (_, hi) in zip(values, intervals)]],
                             fmt="s", color="black", markersize=4, capsize=3,
                             label="plug-in's estimate, 95% interval\n(Normal, no table limit)")
    if pick is not None:
        for axes in (chance_axes, result_axes):
            axes.axvline(pick, color="grey", linestyle=":", linewidth=1)
        chance_axes.annotate("plug-in's pick", (pick, 1), xycoords=("data", "axes fraction"),
                             xytext=(3, -12), textcoords="offset points", color="grey", fontsize=8)
    result_axes.axhline(0, color="grey", linewidth=1)
    chance_axes.set_ylabel("chance of reaching the goal (%)")
    result_axes.set_ylabel("expected result per game")
    result_axes.set_xlabel("base unit")
    result_axes.set_xticks(positions, [show(c) for c in candidates])
    chance_axes.set_title(title or "Exact odds per candidate base unit")
    for axes in (chance_axes, result_axes):
        axes.grid(True, alpha=0.3)
        axes.legend(loc="best", fontsize=8)
    figure.tight_layout()
    path = _new_path(charts, "odds")
    figure.savefig(path)
    return path


def grid_chart(charts: Path, goals: Sequence[Any], losses: Sequence[Any],
               chance: Sequence[Sequence[float]], result: Sequence[Sequence[float]], *,
               best_chance: tuple[int, int], best_result: tuple[int, int], title: str) -> Path:
    """Two heatmaps over goals (rows) and loss limits (columns): the chance of the goal in
    percent and the expected result per game, each with its best cell framed."""
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    from matplotlib.patches import Rectangle

    figure = Figure(figsize=(13, 6), dpi=100)
    FigureCanvasAgg(figure)
    panels = figure.subplots(1, 2)
    annotate = len(goals) * len(losses) <= 144
    for axes, values, name, colours, fmt, best in (
            (panels[0], [[v * 100 for v in row] for row in chance], "chance of reaching the goal (%)",
             "viridis", "{:.1f}", best_chance),
            (panels[1], result, "expected result per game", "magma", "{:.2f}", best_result)):
        image = axes.imshow(values, origin="lower", aspect="auto", cmap=colours)
        figure.colorbar(image, ax=axes, label=name)
        axes.set_xticks(range(len(losses)), [show(v) for v in losses], rotation=45, fontsize=8)
        axes.set_yticks(range(len(goals)), [show(v) for v in goals], fontsize=8)
        axes.set_xlabel("loss limit")
        axes.set_ylabel("goal")
        axes.set_title(name)
        if annotate:
            low, high = min(map(min, values)), max(map(max, values))
            middle = (low + high) / 2
            for i, row in enumerate(values):
                for j, v in enumerate(row):
                    axes.text(j, i, fmt.format(v), ha="center", va="center", fontsize=7,
                              color="black" if v > middle else "white")
        axes.add_patch(Rectangle((best[1] - 0.5, best[0] - 0.5), 1, 1, fill=False,
                                 edgecolor="red", linewidth=2))
    figure.suptitle(title)
    figure.tight_layout()
    path = _new_path(charts, "explore")
    figure.savefig(path)
    return path
