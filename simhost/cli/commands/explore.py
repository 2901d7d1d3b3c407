"""explore: exact odds over a grid of goals and loss limits."""
from __future__ import annotations

import argparse
from dataclasses import dataclass

from ...analysis import MAX_POINTS, Grid, compute, grid_chart, limit_text
from ...table import MODES, Money, figures
from ... import check
from ..arguments import Build, amount, base_unit_option, count, currency_option, host_setting, table_limit, word
from ..printing import Console
from ..progress import Bar
from ..requests import HostSetting, TableLimit
from ..session import Session, open_session
from ..status import Status

chance, money = figures.chance, figures.money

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
    currency: str = "USD"
    host: HostSetting = HostSetting()


def arguments(parser: argparse.ArgumentParser) -> Build:
    base_unit_option(parser, Request.base_unit)
    parser.add_argument("--balance", type=amount("balance"), default=Request.balance, metavar="AMOUNT",
                        help=f"starting balance (default: {Request.balance})")
    parser.add_argument("--mode", choices=MODES, type=word(MODES), default=Request.mode,
                        help=f"betting mode (default: {Request.mode})")
    for name, what, low, high in (("goal", "goals", 5, 50), ("loss", "loss limits", 10, 100)):
        parser.add_argument(f"--{name}-min", type=amount(f"{name}_min"), metavar="AMOUNT",
                            help=f"smallest of the {what} (default: {low}%% of the balance, at least "
                                 f"the base unit)")
        parser.add_argument(f"--{name}-max", type=amount(f"{name}_max"), metavar="AMOUNT",
                            help=f"largest of the {what} (default: {high}%% of the balance)")
        parser.add_argument(f"--{name}-points", type=count(f"{name}_points", 1, MAX_POINTS, f"number of {what}"),
                            default=GridAxis.points, metavar="N",
                            help=f"number of {what} (default: {GridAxis.points})")
    limit_of = table_limit(parser)
    host_of = host_setting(parser, seeded=False)

    currency_option(parser)
    return lambda args: Request(
        base_unit=args.base_unit, balance=args.balance, mode=args.mode,
        goals=GridAxis(args.goal_min, args.goal_max, args.goal_points),
        losses=GridAxis(args.loss_min, args.loss_max, args.loss_points),
        limit=limit_of(args), currency=args.currency, host=host_of(args))


def checked(session: Session, request: Request) -> check.GameGrid:
    return check.grid(session.host.catalog, base_unit=request.base_unit, balance=request.balance,
                      mode=request.mode, goal_min=request.goals.low, goal_max=request.goals.high,
                      goal_points=request.goals.points, loss_min=request.losses.low,
                      loss_max=request.losses.high, loss_points=request.losses.points,
                      casino=request.limit.casino, table_name=request.limit.table,
                      currency_name=request.currency)


def cell(grid: Grid, i: int, j: int, currency: str) -> str:
    o = grid.odds[i][j]
    result = money(o.expected_final_balance - grid.setting.balance, currency, signed=True)
    return (f"goal {money(grid.goals[i], currency)}, loss limit {money(grid.losses[j], currency)}: "
            f"{chance(o.chance)} chance, {result} a game, {figures.spins(o.expected_spins)} spins")


def summary(grid: Grid, currency: str, best: int = 3) -> list[str]:
    by_chance = grid.ranked(grid.chance())
    by_result = grid.ranked(grid.result())
    lines = [f"Highest chances of reaching the goal ({grid.setting.mode} mode):"]
    lines += [f"  {n}. {cell(grid, i, j, currency)}" for n, (i, j) in enumerate(by_chance[:best], 1)]
    lines.append("Smallest expected loss:")
    lines.append(f"  1. {cell(grid, *by_result[0], currency)}")
    if grid.all_lose():
        lines.append("Every cell of the grid loses money on average: the single zero gives the "
                     "house its edge on every spin.")
    return lines


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console) as session:
        checked_grid = checked(session, request)
        currency, goals, losses = checked_grid.currency, checked_grid.goals, checked_grid.losses
        setting = checked_grid.setting
        described = (f"base unit {money(setting.base_unit, currency)}, balance "
                     f"{money(setting.balance, currency)}, {setting.mode} mode, "
                     f"{limit_text(setting.table_max, currency)}")
        console.line(f"Exact odds over {len(goals)} goals from {money(goals[0], currency)} to "
                     f"{money(goals[-1], currency)} and {len(losses)} loss limits from "
                     f"{money(losses[0], currency)} to {money(losses[-1], currency)}: {described}")
        bar = Bar(console.out, f"{len(goals) * len(losses)} games, {setting.mode}", delay=0.0)
        try:
            grid = compute(setting, goals, losses, progress=bar)
        finally:
            bar.close()
        for line in summary(grid, currency):
            console.line(line)
        path = grid_chart(session.host.charts_dir, grid, currency=currency,
                          title=f"Exact odds: {described}")
        console.labelled("Chart", str(path))
    return Status.DONE
