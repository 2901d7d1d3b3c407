"""Charts of exact odds, drawn with matplotlib's Agg renderer into the host's chart folder:
the candidates of a table side by side in both modes, and a grid of goals and loss limits."""
from __future__ import annotations

import datetime as _datetime
from pathlib import Path
from typing import Any, Mapping, Sequence

from ..table import CONSERVATIVE, NORMAL, figures
from .grid import Grid
from .sampling import wilson

MODE_COLOURS = {NORMAL: "tab:blue", CONSERVATIVE: "tab:orange"}
# Each mode's points sit a little to one side of their base unit, so that equal figures of
# the two modes stay visible side by side; the plug-in's estimates (Normal play) sit beside
# Normal's.
MODE_OFFSETS = {NORMAL: -0.12, CONSERVATIVE: 0.12}
ESTIMATE_OFFSET = -0.3


def _new_path(charts: Path, stem: str) -> Path:
    charts.mkdir(parents=True, exist_ok=True)
    stamp = _datetime.datetime.now().strftime("%Y%m%d-%H%M%S-%f")
    return charts / f"{stem}-{stamp}.png"


def candidates_chart(charts: Path, candidates: Sequence[Any], results: Mapping[str, Sequence[Any]],
                     balance: float, *, currency: str, mode: str, best: int,
                     estimates: Mapping[int, float] | None = None, pick: int | None = None,
                     skipped: Sequence[Any] = (), title: str = "") -> Path:
    """The chance of the goal and the expected result per game for each candidate base unit,
    a column of points per mode (base units are separate choices, not a scale, so no line
    joins them); the exact best of `mode` ringed, the plug-in's pick marked, and its
    estimates (by candidate position) as points with their 95% interval. Returns the PNG's
    path."""
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure

    figure = Figure(figsize=(8, 7.5), dpi=100)
    FigureCanvasAgg(figure)
    chance_axes, result_axes = figure.subplots(2, 1, sharex=True)
    positions = list(range(len(candidates)))
    for name, odds in results.items():
        xs = [p + MODE_OFFSETS.get(name, 0) for p in positions]
        colour = MODE_COLOURS.get(name)
        chance_axes.plot(xs, [o.chance * 100 for o in odds], "o", color=colour, label=f"exact, {name}")
        result_axes.plot(xs, [o.expected_final_balance - balance for o in odds], "o", color=colour,
                         label=f"exact, {name}")
    played = results[mode]
    best_x = best + MODE_OFFSETS.get(mode, 0)
    chance_axes.plot([best_x], [played[best].chance * 100], "o", markersize=15, markerfacecolor="none",
                     markeredgecolor="black", markeredgewidth=1.5, label=f"exact best for {mode} play")
    result_axes.plot([best_x], [played[best].expected_final_balance - balance], "o", markersize=15,
                     markerfacecolor="none", markeredgecolor="black", markeredgewidth=1.5)
    if estimates:
        marks = sorted(estimates)
        values = [estimates[x] for x in marks]
        intervals = [wilson(v) for v in values]
        chance_axes.errorbar([x + ESTIMATE_OFFSET for x in marks], values,
                             yerr=[[v - lo for v, (lo, _) in zip(values, intervals)],
                                   [hi - v for v, (_, hi) in zip(values, intervals)]],
                             fmt="s", color="black", markersize=4, capsize=3,
                             label="plug-in's estimate, 95% interval\n(Normal play, no table limit)")
    if pick is not None:
        for axes in (chance_axes, result_axes):
            axes.axvspan(pick - 0.45, pick + 0.45, color="grey", alpha=0.12, linewidth=0)
        chance_axes.annotate("plug-in's pick", (pick, 1), xycoords=("data", "axes fraction"),
                             xytext=(0, -12), textcoords="offset points", ha="center", color="dimgrey",
                             fontsize=9)
    result_axes.axhline(0, color="grey", linewidth=1)
    chance_axes.set_ylabel("chance of reaching the goal (%)")
    result_axes.set_ylabel(f"expected result per game ({currency})")
    result_axes.set_xlabel(f"base unit ({currency})")
    result_axes.set_xticks(positions, [figures.money(c) for c in candidates])
    result_axes.set_xlim(-0.6, len(candidates) - 0.4)
    chance_axes.margins(y=0.18)
    chance_axes.set_title(title or "Exact odds per candidate base unit", fontsize=10)
    for axes in (chance_axes, result_axes):
        axes.grid(True, axis="y", alpha=0.3)
        axes.legend(loc="best", fontsize=8)
    if skipped:
        figure.text(0.01, 0.005, "Not shown, more than the goal, the balance or the loss limit: "
                    + ", ".join(figures.money(c) for c in skipped), fontsize=8, color="dimgrey")
    figure.tight_layout(rect=(0, 0.03 if skipped else 0, 1, 1))
    path = _new_path(charts, "odds")
    figure.savefig(path)
    return path


def _tick_every(count: int, most: int = 12) -> int:
    return max(1, -(-count // most))


def grid_chart(charts: Path, grid: Grid, *, currency: str, title: str) -> Path:
    """Two heatmaps over goals (rows) and loss limits (columns): the chance of the goal in
    percent and the expected result per game, each with its best cell framed and named."""
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    from matplotlib.patches import Rectangle

    goals, losses = grid.goals, grid.losses
    chance = [[v * 100 for v in row] for row in grid.chance()]
    result = grid.result()
    best_chance, best_result = grid.ranked(grid.chance())[0], grid.ranked(result)[0]
    figure = Figure(figsize=(13, 6.5), dpi=100)
    FigureCanvasAgg(figure)
    panels = figure.subplots(1, 2)
    cells = max(len(goals), len(losses))
    annotate = cells <= 12
    size = min(13.0, max(6.5, 80 / cells))  # numbers grow with their cells
    for axes, values, name, colours, fmt, best, frame in (
            (panels[0], chance, "chance of reaching the goal (%)", "viridis", "{:.1f}", best_chance,
             "highest chance"),
            (panels[1], result, f"expected result per game ({currency})", "magma", "{:+.2f}", best_result,
             "smallest expected loss")):
        image = axes.imshow(values, origin="lower", aspect="auto", cmap=colours)
        figure.colorbar(image, ax=axes, label=name)
        x_every, y_every = _tick_every(len(losses)), _tick_every(len(goals))
        axes.set_xticks(range(0, len(losses), x_every), [figures.money(v) for v in losses[::x_every]],
                        rotation=45, fontsize=8)
        axes.set_yticks(range(0, len(goals), y_every), [figures.money(v) for v in goals[::y_every]], fontsize=8)
        axes.set_xlabel(f"loss limit ({currency})")
        axes.set_ylabel(f"goal ({currency})")
        axes.set_title(name)
        if annotate:
            low, high = min(map(min, values)), max(map(max, values))
            middle = (low + high) / 2
            for i, row in enumerate(values):
                for j, v in enumerate(row):
                    axes.text(j, i, fmt.format(v), ha="center", va="center", fontsize=size,
                              color="black" if v > middle else "white")
        axes.add_patch(Rectangle((best[1] - 0.5, best[0] - 0.5), 1, 1, fill=False, edgecolor="red",
                                 linewidth=2.5, label=f"{frame}: goal {figures.money(goals[best[0]], currency)}, "
                                                      f"loss limit {figures.money(losses[best[1]], currency)}"))
        axes.legend(loc="upper center", bbox_to_anchor=(0.5, -0.16), fontsize=9, frameon=False)
    figure.suptitle(title)
    figure.tight_layout()
    path = _new_path(charts, "explore")
    figure.savefig(path)
    return path
