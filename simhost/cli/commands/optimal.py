"""optimal: the plug-in's best base unit among the table's candidates, beside the exact
ranking of the same candidates for the mode to be played."""
from __future__ import annotations

import argparse
from dataclasses import dataclass
from typing import Any, Callable, Mapping

from ...host import attach
from ...odds import Ranking, Setting, candidates_chart, fitting, rank_candidates, verdict
from ...table import MODES, Money, show
from ..arguments import Build, amounts, checked, host_setting, place
from ..printing import Console
from ..progress import Bar
from ..requests import Amounts, HostSetting, Place
from ..session import Refused, Session, observed, open_session

NAME = "optimal"
HELP = "the best base unit among the table's candidates"
DESCRIPTION = ("Estimates every candidate base unit the host offers for the casino, table and currency, "
               "and names the one most likely to reach the goal.")


@dataclass(frozen=True)
class Request:
    place: Place = Place()
    amounts: Amounts = Amounts()
    mode: str = MODES[0]  # the mode to be played, for the exact ranking
    host: HostSetting = HostSetting()


def arguments(parser: argparse.ArgumentParser) -> Build:
    place_of = place(parser)
    amounts_of = amounts(parser)
    parser.add_argument("--mode", choices=MODES, default=Request.mode,
                        help=f"the betting mode to be played, for the exact ranking "
                             f"(default: {Request.mode})")
    host_of = host_setting(parser)
    return lambda args: checked(parser, Request(
        place=place_of(args), amounts=amounts_of(args), mode=args.mode, host=host_of(args)),
        amounts_of(args))


def check_place(session: Session, place: Place) -> None:
    """Refuses a currency the host has no chips in, before anything runs."""
    try:
        session.host.catalog.chips_for(place.currency)
    except ValueError as e:
        raise Refused(str(e)) from None


def optimal(session: Session, request: Request) -> tuple[Money, float, Money]:
    """The plug-in's pick and its estimate, then the exact ranking of the same candidates for
    the mode to be played; returns the pick, its estimate and the exact best."""
    plugin, host, place, amounts = session.plugin, session.host, request.place, request.amounts
    check_place(session, place)
    progress = session.console.progress()
    estimates: dict[Any, float] = {}

    def watch_estimate(original: Callable[..., Any]) -> Callable[..., Any]:
        def estimate(*a: Any, **k: Any) -> Any:
            candidate = a[0] if a else k.get("base_unit")
            progress.start(candidate)
            value = original(*a, **k)
            progress.finish(candidate, value)
            estimates[candidate] = float(value)
            return value
        return estimate

    def watch_game(original: Callable[..., Any]) -> Callable[..., Any]:
        def game(*a: Any, **k: Any) -> Any:
            progress.tick()
            return original(*a, **k)
        return game

    candidates = host.get_base_units(place.casino, place.table, place.currency)
    session.console.candidates(place, candidates)
    with attach(plugin, host), \
            observed(plugin, "Drifting_Lanterns_Percentage", watch_estimate), \
            observed(plugin, "Drifting_Lanterns_Simulator", watch_game):
        best, percentage = plugin.Drifting_Lanterns_Optimal_Base_Unit(
            place.casino, place.table, place.currency, amounts.balance, amounts.goal,
            amounts.max_loss, "simhost")
    session.console.optimal(best, percentage, [c for c in candidates if c not in progress.estimated])
    fits = fitting(candidates, amounts.balance, amounts.goal, amounts.max_loss)
    if not fits:
        return best, float(percentage), best
    setting = Setting(best, amounts.balance, amounts.goal, amounts.max_loss, request.mode,
                      host.catalog.stake_limit(place.casino, place.table))
    out = session.console.out
    bars = {mode: Bar(out, f"exact odds, {mode}", delay=0.0) for mode in ("Normal", "Conservative")}
    try:
        ranking = rank_candidates(fits, setting, bars)
    finally:
        for bar in bars.values():
            bar.close()
    print_ranking(session.console, ranking, setting, best, estimates)
    session.console.line(f"Chart:    {chart_ranking(ranking, setting, best, estimates, host.charts_dir)}")
    return best, float(percentage), ranking.best()


def limit_text(setting: Setting) -> str:
    return "no table limit" if setting.table_max is None else f"table limit {show(setting.table_max)}"


def print_ranking(console: Console, ranking: Ranking, setting: Setting, pick: Any,
                  estimates: Mapping[Any, float]) -> None:
    console.line(f"Exact ranking of the same candidates for {ranking.mode} play ({limit_text(setting)}):")
    odds = ranking.results[ranking.mode]
    for place, k in enumerate(ranking.order(), 1):
        candidate = ranking.candidates[k]
        estimate = (f", plug-in's estimate {estimates[candidate]:.2f}%"
                    if candidate in estimates else "")
        mark = "   <- the plug-in's pick" if candidate == pick else ""
        console.line(f"  {place:>2}. {odds[k].chance * 100:6.2f}%  base unit {show(candidate):<6} expected "
                     f"result {odds[k].expected_final_balance - setting.balance:+.2f} a game, "
                     f"{odds[k].expected_spins:.1f} spins{estimate}{mark}")
    line = verdict(ranking, pick, estimates)
    if line:
        console.line(line)


def chart_ranking(ranking: Ranking, setting: Setting, pick: Any, estimates: Mapping[Any, float],
                  charts: Any) -> Any:
    positions = {c: k for k, c in enumerate(ranking.candidates)}
    return candidates_chart(
        charts, ranking.candidates, ranking.results, setting.balance,
        estimates={positions[c]: v for c, v in estimates.items() if c in positions},
        pick=positions.get(pick),
        title=f"Balance {show(setting.balance)}, goal {show(setting.goal)}, loss limit "
              f"{show(setting.max_loss)}, {limit_text(setting)}")


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console) as session:
        optimal(session, request)
    return 0
