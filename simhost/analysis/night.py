"""How long a game lasts at the table's pace, and where a night of several games ends: the
lines the commands print and the chart of a night's results. Nothing here reads the
command line or solves anything: the figures come from the engine's GameLength and Night."""
from __future__ import annotations

import math
from pathlib import Path
from typing import Any, Sequence

from ..table import figures

# Strong colours only, enough for every system of a comparison.
COLOURS = [f"C{i}" for i in range(10)] + ["black", "darkgoldenrod", "navy"]

# The most games a night may hold: far beyond a player's evening, and still a fraction of
# a second to work out.
MOST_GAMES = 1000


def length_text(length: Any, seconds_per_spin: float) -> str:
    """'half of all games end within 4 min 10 s, 9 in 10 within 6 min 15 s, 99 in 100 within
    38 min (at most 1 in 100 lasts longer)', at `seconds_per_spin` a spin."""
    def within(spins: int | None) -> str:
        if spins is None:
            return f"beyond the {figures.count(length.spins_stepped, 'spin')} worked out"
        return f"within {figures.duration(spins * seconds_per_spin)}"

    if length.median == 0 and length.p99 == 0:
        return "every game ends before its first spin"
    return (f"half of all games end {within(length.median)}, 9 in 10 {within(length.p90)}, "
            f"99 in 100 {within(length.p99)} (at most 1 in 100 lasts longer)")


def night_lines(label: str, night: Any, currency: str | None) -> list[str]:
    """A night's figures in words, under one heading."""
    def cash(amount: float) -> str:
        return figures.money(round(amount, 2), currency, signed=True)

    return [f"  {label}: ends the night ahead {figures.chance(night.chance_ahead)}, behind "
            f"{figures.chance(night.chance_behind)}; expected result {cash(night.expected_result)}; "
            f"5th percentile {cash(night.p5)}, median {cash(night.median)}, 95th percentile {cash(night.p95)}"]


def night_chart(path: Path, nights: Sequence[tuple[str, Any]], *, title: str, currency: str | None = None) -> Path:
    """Each night's total result: left, its chance per result (summed into bins when there
    are many), right, the chance of ending at or below each result, the 5th, 50th and 95th
    percentiles marked. Saved as a PNG at `path`."""
    import numpy as np
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    from matplotlib.ticker import FuncFormatter, PercentFormatter

    on_axis = FuncFormatter(lambda x, _: figures.money(round(float(x), 2), currency))
    figure = Figure(figsize=(13, 5.5), dpi=100)
    FigureCanvasAgg(figure)
    chances, cumulative = figure.subplots(1, 2)
    # The results shown: from the first thousandth to the last, the far tails left out.
    low = min(n.percentile(0.001) for _, n in nights)
    high = max(n.percentile(0.999) for _, n in nights)
    span = max(high - low, 0.01)
    edge = (low - span * 0.05, high + span * 0.05)
    series = []
    for label, night in nights:
        results = np.array([r for r, _ in night.results])
        probabilities = np.array([p for _, p in night.results])
        shown = (results >= edge[0]) & (results <= edge[1])
        series.append((label, night, results, probabilities, shown))
    # Few results: each drawn with its own chance. Many: summed into bins shared by every
    # night, whole steps of the finest grid wide, so that no bin holds one more grid point
    # than its neighbour and the nights' bars compare.
    binned = any(np.count_nonzero(shown) > 120 for *_, shown in series)
    if binned:
        grid = min((float(np.min(np.diff(r))) for _, _, r, _, _ in series if len(r) > 1), default=1.0)
        width = grid * math.ceil((edge[1] - edge[0]) / 120 / grid)
        edges = edge[0] - grid / 2 + width * np.arange(math.ceil((edge[1] - edge[0] + grid) / width) + 1)
    for i, (label, night, results, probabilities, shown) in enumerate(series):
        colour = COLOURS[i % len(COLOURS)]
        if binned:
            mass, _ = np.histogram(results[shown], bins=edges, weights=probabilities[shown])
            chances.stairs(mass, edges, color=colour, fill=len(nights) == 1, alpha=0.5 if len(nights) == 1 else 1,
                           label=label)
        else:
            chances.vlines(results[shown], 0, probabilities[shown], color=colour, linewidth=2, label=label)
        cumulative.step(results, np.cumsum(probabilities) * 100, where="post", color=colour, label=label)
        for share, value in ((5, night.p5), (50, night.median), (95, night.p95)):
            cumulative.plot([value], [share], marker="o", color=colour)
    chances.set_ylabel(f"chance per {figures.money(round(width, 2), currency)} of results" if binned
                       else "chance of each result")
    for axes in (chances, cumulative):
        axes.axvline(0, color="grey", linestyle="--", linewidth=1)
        axes.xaxis.set_major_formatter(on_axis)
        axes.set_xlim(*edge)
        axes.set_xlabel("the night's total result (dashed: even)")
        axes.grid(True, alpha=0.3)
    chances.set_title("How the night ends")
    cumulative.yaxis.set_major_formatter(PercentFormatter(decimals=0))
    cumulative.set_ylabel("chance of ending at or below")
    cumulative.set_title("Ending at or below (dots: 5th, 50th, 95th percentiles)")
    cumulative.legend(fontsize=8, loc="upper left")
    figure.suptitle(title)
    figure.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    figure.savefig(path)
    return path

