"""The live statistics window: a status line while the game runs, a PNG chart at its end.

`update_graph` receives the plug-in's lists of spins and balances as they stand, and the
stake of the coming spin; `keep_alive` shows the newest point on one terminal line (only
when the output is a terminal, so logs and pipes stay clean); `run` draws the balance per
spin with matplotlib's Agg renderer into the chart folder and returns when the file is
written. When the host gives it `goal_chance`, the status line ends with the chance of
reaching the goal from the newest point and the chart draws that chance beneath the balance.
On a real-time table the line counts down the seconds of each wait (`count_down`).

While a game runs, the plug-in prints lines of its own. Written through a
`StatusTerminal`, they scroll above the status line instead of running into it.
"""
from __future__ import annotations

import datetime as _datetime
import math
import shutil
from pathlib import Path
import sys
from typing import Any, Callable, TextIO

from ..table import GameTerms, exact, figures, show


class StatusTerminal:
    """A terminal stream with a status line at the bottom: text written through it appears
    above the status line, which is drawn again after each finished line."""

    CLEAR = "\r\x1b[2K"

    def __init__(self, terminal: TextIO) -> None:
        self.terminal = terminal
        self.status = ""
        self.drawn = False

    def show_status(self, text: str) -> None:
        self.status = text
        self._draw()

    def clear_status(self) -> None:
        """Takes the status line off the screen, leaving the cursor at the start of its line."""
        if self.drawn:
            self.terminal.write(self.CLEAR)
            self.terminal.flush()
        self.status, self.drawn = "", False

    def end_status(self) -> None:
        if self.drawn:
            self.terminal.write("\n")
            self.terminal.flush()
        self.status, self.drawn = "", False

    def _draw(self) -> None:
        self.terminal.write(self.CLEAR + self.status)
        self.terminal.flush()
        self.drawn = True

    def write(self, text: str) -> int:
        if self.drawn and text:
            self.terminal.write(self.CLEAR)
            self.drawn = False
        self.terminal.write(text)
        if self.status and text.endswith("\n"):
            self._draw()
        return len(text)

    def flush(self) -> None:
        self.terminal.flush()

    def isatty(self) -> bool:
        return True

    def __getattr__(self, name: str) -> Any:
        return getattr(self.terminal, name)


def game_line(terms: GameTerms, currency: str, outcome: object) -> str:
    """The game in one line for the chart's title: its amounts, mode and option, and how it
    came out."""
    def money(amount: object) -> str:
        return figures.money(amount, currency)
    parts = [f"base unit {money(terms.base_unit)}, balance {money(terms.balance)}, goal "
             f"{money(terms.goal)}, loss limit {money(terms.max_loss)}",
             f"{terms.mode} mode" if terms.mode else "", terms.option or ""]
    return ", ".join(p for p in parts if p) + f": {outcome}"


class LiveGraph:
    def __init__(self, title: object, strategy: object, icon: object, initial_balance: object,
                 *, charts: Path, out: TextIO | None = None) -> None:
        self.title = str(title)
        self.strategy = str(strategy)
        self.icon = icon  # a window icon: there is no window to put it on
        self.initial_balance = initial_balance
        self.charts = Path(charts)
        self._out = out  # None: sys.stdout as it is at each use
        self.spins: list[Any] = []
        self.balances: list[Any] = []
        self.stake: Any = 0
        self.updates = 0
        self.chart: Path | None = None
        self._status_shown = False
        # Drawn beside the starting balance when the host knows them: the balance the goal
        # stands for, the loss-limit floor, and why the game ended, at its last point.
        self.goal_line: object | None = None
        self.floor_line: object | None = None
        self.end_label: str | None = None
        self.currency = ""  # of the table, when the host knows it
        self.subtitle = ""  # the game's terms and outcome, when the host knows them
        # The chance of reaching the goal before each spin, told by whoever knows the exact
        # odds (given the balances so far, one per balance; None where unknown).
        self.goal_chance: Callable[[list[Any]], list[float | None]] | None = None
        self.chances: list[float | None] = []

    @property
    def out(self) -> TextIO:
        return self._out if self._out is not None else sys.stdout

    def update_graph(self, strategy: object, spins: object, balances: object, stake: object) -> None:
        self.strategy = str(strategy)
        self.spins = list(spins)  # type: ignore[call-overload]  # the plug-in's list: list() checks it
        self.balances = list(balances)  # type: ignore[call-overload]  # as spins
        self.stake = stake
        self.updates += 1
        if self.goal_chance is not None:
            self.chances = list(self.goal_chance(self.balances))

    def status(self, width: int | None = None, waiting: float | None = None) -> str:
        """The game in one line: spin, balance, stake, the chance of the goal when known and,
        while the table makes the player wait, the seconds left. Within `width - 1` columns
        when given: the strategy's name gives way first (the title names the window)."""
        spin = self.spins[-1] if self.spins else 0
        balance = self.balances[-1] if self.balances else self.initial_balance
        chance = self.chances[-1] if self.chances else None
        parts = [self.title, self.strategy, f"spin {spin}", f"balance {show(balance)}", f"stake {show(self.stake)}"]
        if chance is not None:
            parts.append(f"chance of the goal {figures.chance(chance)}")
        if waiting:
            parts.append(f"waiting {math.ceil(waiting)} s")
        line = " | ".join(parts)
        if width is not None and len(line) > width - 1:
            line = " | ".join(parts[:1] + parts[2:])
            if len(line) > width - 1:
                line = line[:max(0, width - 2)] + "…"
        return line

    def show(self, waiting: float | None = None) -> None:
        """The status line on a terminal (the host's, or a plain one), fitted to its width."""
        out = self.out
        width = shutil.get_terminal_size().columns
        if isinstance(out, StatusTerminal):
            out.show_status(self.status(width, waiting))
        elif out.isatty():
            out.write(StatusTerminal.CLEAR + self.status(width, waiting))
            out.flush()
            self._status_shown = True

    def keep_alive(self) -> None:
        self.show()

    def count_down(self, remaining: float) -> None:
        """Told by a real-time clock each second of a wait: the line shows the seconds left."""
        self.show(remaining)

    def run(self) -> None:
        out = self.out
        if isinstance(out, StatusTerminal):
            out.end_status()
        elif self._status_shown:
            out.write("\n")
            out.flush()
        self.chart = self.draw()

    def _draw_chances(self, chances: Any) -> None:
        """The chance of reaching the goal before each spin, on axes of their own beneath the
        balance's, 0 to 100%: the two lines never cross nor hide each other's notes."""
        points = [(s, 100 * c) for s, c in zip(self.spins, self.chances) if c is not None]
        chances.plot([p[0] for p in points], [p[1] for p in points], drawstyle="steps-post",
                     linewidth=1.2, color="tab:orange")
        chances.set_ylim(0, 100)
        chances.set_yticks([0, 50, 100])
        chances.set_ylabel("chance of reaching\nthe goal (%)", fontsize=9)
        chances.set_xlabel("spin")
        chances.grid(True, alpha=0.3)

    def draw(self) -> Path:
        figure = self.figure()
        self.charts.mkdir(parents=True, exist_ok=True)
        stamp = _datetime.datetime.now().strftime("%Y%m%d-%H%M%S-%f")
        path = self.charts / f"balance-{stamp}.png"
        figure.savefig(path)
        return path

    def figure(self) -> Any:
        """The chart as a matplotlib Figure on the Agg renderer."""
        from matplotlib.backends.backend_agg import FigureCanvasAgg
        from matplotlib.figure import Figure
        from matplotlib.ticker import MaxNLocator

        def money(amount: object) -> str:
            return figures.money(amount, self.currency)

        with_chances = any(c is not None for c in self.chances)
        figure = Figure(figsize=(8, 6.2 if with_chances else 4.8), dpi=100)
        FigureCanvasAgg(figure)
        if with_chances:
            axes, chance_axes = figure.subplots(2, 1, sharex=True, gridspec_kw={"height_ratios": [3, 1]})
        else:
            axes, chance_axes = figure.add_subplot(), None
        points = [(s, float(b)) for s, b in zip(self.spins, self.balances)]
        if points:
            axes.plot([p[0] for p in points], [p[1] for p in points], marker=".", linewidth=1.5,
                      color="tab:blue", label="balance")
        axes.axhline(float(self.initial_balance), color="grey", linestyle="--", linewidth=1,  # type: ignore[arg-type]  # the plug-in's amount
                     label=f"starting balance {money(self.initial_balance)}")
        if self.goal_line is not None:
            goal = exact(self.goal_line) - exact(self.initial_balance)
            axes.axhline(float(self.goal_line), color="tab:green", linestyle="--", linewidth=1,  # type: ignore[arg-type]  # as above
                         label=f"goal {money(goal)}: a balance of {money(self.goal_line)}")
        if self.floor_line is not None:
            axes.axhline(float(self.floor_line), color="tab:red", linestyle="--", linewidth=1,  # type: ignore[arg-type]  # as above
                         label=f"loss limit: a balance of {money(self.floor_line)}")
        if self.end_label and points:
            end_spin, end_balance = points[-1]
            axes.plot([end_spin], [end_balance], marker="o", markersize=8, color="black",
                      linestyle="none", label="end of the game")
            # On the side the line does not come from: above an end reached by a rise, below
            # one reached by a fall, so that the note never sits on the line.
            before = points[-2][1] if len(points) > 1 else end_balance
            above = end_balance >= before
            axes.annotate(self.end_label, (end_spin, end_balance), textcoords="offset points",
                          xytext=(-10, 10 if above else -12), ha="right", va="bottom" if above else "top",
                          fontsize=9,
                          bbox={"boxstyle": "round,pad=0.2", "facecolor": "white", "alpha": 0.8,
                                "edgecolor": "none"})
        if chance_axes is not None:
            self._draw_chances(chance_axes)
        else:
            axes.set_xlabel("spin")
        axes.margins(y=0.15)
        axes.xaxis.set_major_locator(MaxNLocator(integer=True))  # spins are whole
        axes.set_title(f"{self.title}: {self.strategy}" + (f"\n{self.subtitle}" if self.subtitle else ""),
                       fontsize=10)
        axes.set_ylabel(f"balance ({self.currency})" if self.currency else "balance")
        axes.grid(True, alpha=0.3)
        axes.legend(loc="best", fontsize=8)
        figure.tight_layout()
        return figure
