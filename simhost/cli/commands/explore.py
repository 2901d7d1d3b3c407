"""explore: exact odds over a grid of goals and loss limits."""
from __future__ import annotations

import argparse
from dataclasses import dataclass

from ...odds import DEFAULT_GOALS, DEFAULT_LOSSES, Grid, Setting, compute, grid_axis, grid_chart
from ...table import MODES, Money, show
from ..arguments import Build, amount, base_unit_option, host_setting, seed, table_limit
from ..printing import Console
from ..progress import Bar
from ..requests import HostSetting, TableLimit
from ..session import open_session
from .odds import stake_limit

NAME = "explore"
HELP = "exact odds over a grid of goals and loss limits"
DESCRIPTION = ("Computes the exact chance of reaching the goal and the expected result for every goal "
               "and loss limit of a grid, names the best cells and draws both as heatmaps. Without "
               "bounds the grid is sized to the balance.")


@dataclass(frozen=True)
class GridAxis:
    """Bounds of one axis of the explored grid; None: sized to the balance."""
    low: Money | None = None
    high: Money | None = None
    points: int = 10


@dataclass(frozen=True)
class Request:
    base_unit: Money = 1
    balance: Money = 100
    mode: str = MODES[0]
    goals: GridAxis = GridAxis()
    losses: GridAxis = GridAxis()
    limit: TableLimit = TableLimit()
    host: HostSetting = HostSetting()


def arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, Request.base_unit)
    parser.add_argument("--balance", type=amount, default=Request.balance, metavar="AMOUNT",
                        help=f"starting balance (default: {Request.balance})")
    parser.add_argument("--mode", choices=MODES, default=Request.mode,
                        help=f"betting mode (default: {Request.mode})")
    for name, what, low, high in (("goal", "goals", "5%", "50%"), ("loss", "loss limits", "10%", "100%")):
        parser.add_argument(f"--{name}-min", type=amount, metavar="AMOUNT",
                            help=f"smallest of the {what} (default: {low} of the balance, at least "
                                 f"the base unit)")
        parser.add_argument(f"--{name}-max", type=amount, metavar="AMOUNT",
                            help=f"largest of the {what} (default: {high} of the balance)")
        parser.add_argument(f"--{name}-points", type=seed, default=GridAxis.points, metavar="N",
                            help=f"number of {what} (default: {GridAxis.points})")
    limit_of = table_limit(parser)
    host_of = host_setting(parser)

    def build(args: argparse.Namespace) -> Request:
        if args.balance <= 0:
            parser.error(f"the balance must be more than 0, not {show(args.balance)}")
        if args.base_unit > args.balance:
            parser.error(f"the base unit {show(args.base_unit)} is more than the balance "
                         f"{show(args.balance)}")
        return Request(
            base_unit=args.base_unit, balance=args.balance, mode=args.mode,
            goals=GridAxis(args.goal_min, args.goal_max, args.goal_points),
            losses=GridAxis(args.loss_min, args.loss_max, args.loss_points),
            limit=limit_of(args), host=host_of(args))
    return build


def limit_text(setting: Setting) -> str:
    return "no table limit" if setting.table_max is None else f"table limit {show(setting.table_max)}"


def cell(grid: Grid, i: int, j: int) -> str:
    o = grid.odds[i][j]
    return (f"goal {show(grid.goals[i])}, loss limit {show(grid.losses[j])}: "
            f"{o.chance * 100:.2f}% chance, expected result "
            f"{o.expected_final_balance - grid.setting.balance:+.2f} a game, "
            f"{o.expected_spins:.1f} spins")


def summary(grid: Grid, best: int = 3) -> list[str]:
    by_chance = grid.ranked(grid.chance())
    by_result = grid.ranked(grid.result())
    lines = [f"Highest chances of reaching the goal ({grid.setting.mode} mode):"]
    lines += [f"  {n}. {cell(grid, i, j)}" for n, (i, j) in enumerate(by_chance[:best], 1)]
    lines.append("Smallest expected loss:")
    lines.append(f"  1. {cell(grid, *by_result[0])}")
    if grid.all_lose():
        lines.append("Every cell of the grid loses money on average: the single zero gives the "
                     "house its edge on every spin.")
    return lines


def run(request: Request, console: Console) -> int:
    goals = grid_axis(request.balance, request.base_unit, request.goals.low, request.goals.high,
                      request.goals.points, DEFAULT_GOALS, "goals", within_balance=False)
    losses = grid_axis(request.balance, request.base_unit, request.losses.low,
                       request.losses.high, request.losses.points, DEFAULT_LOSSES,
                       "loss limits", within_balance=True)
    with open_session(request.host, console) as session:
        setting = Setting(request.base_unit, request.balance, 0, 0, request.mode,
                          stake_limit(session.host.catalog, request.limit))
        console.line(f"Exact odds over {len(goals)} goals from {show(goals[0])} to {show(goals[-1])} and "
                     f"{len(losses)} loss limits from {show(losses[0])} to {show(losses[-1])}: base unit "
                     f"{show(setting.base_unit)}, balance {show(setting.balance)}, {setting.mode} mode, "
                     f"{limit_text(setting)}")
        bar = Bar(console.out, f"{len(goals) * len(losses)} games, {setting.mode}", delay=0.0)
        try:
            grid = compute(setting, goals, losses, progress=bar)
        finally:
            bar.close()
        for line in summary(grid):
            console.line(line)
        by_chance = grid.ranked(grid.chance())[0]
        by_result = grid.ranked(grid.result())[0]
        path = grid_chart(session.host.charts_dir, grid.goals, grid.losses, grid.chance(), grid.result(),
                          best_chance=by_chance, best_result=by_result,
                          title=f"Exact odds, base unit {show(setting.base_unit)}, balance "
                                f"{show(setting.balance)}, {setting.mode} mode, {limit_text(setting)}")
        console.line(f"Chart:    {path}")
    return 0
