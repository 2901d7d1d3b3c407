"""optimal: the plug-in's best base unit among the table's candidates, beside the exact
ranking of the same candidates for the mode to be played."""
from __future__ import annotations

import argparse
from dataclasses import dataclass, replace
from pathlib import Path
from typing import Any, Callable, Mapping, Sequence

from ...host import attach
from ...analysis import Ranking, Setting, candidates_chart, limit_text, rank_candidates, verdict
from ...table import BOTH_MODES, MODES, Money, figures
from ... import check
from ..arguments import Build, amounts, host_setting, place, word
from ..printing import Console, amounts_text
from ..progress import Bar
from ..requests import Amounts, HostSetting, Place
from ..session import Session, observed, open_session
from ..status import Status

chance, money = figures.chance, figures.money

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
    parser.add_argument("--mode", choices=MODES, type=word(MODES), default=Request.mode,
                        help=f"the betting mode to be played, for the exact ranking "
                             f"(default: {Request.mode})")
    host_of = host_setting(parser)
    return lambda args: Request(place=place_of(args), amounts=amounts_of(args), mode=args.mode,
                                host=host_of(args))


def checked(session: Session, request: Request) -> check.Game:
    a, p = request.amounts, request.place
    return check.game(session.host.catalog, balance=a.balance, goal=a.goal, max_loss=a.max_loss,
                      casino=p.casino, table_name=p.table, currency_name=p.currency, at_table=True,
                      sampled=True, exact_modes=BOTH_MODES)


def optimal(session: Session, game: check.Game, mode: str) -> tuple[Money, float, Money]:
    """The plug-in's pick and its estimates, then the exact ranking of the same candidates
    for the mode to be played; returns the pick, its estimate and the exact best."""
    plugin, host, console = session.plugin, session.host, session.console
    progress = console.progress()
    estimates: dict[Any, float] = {}

    def watch_estimate(original: Callable[..., Any]) -> Callable[..., Any]:
        def estimate(*a: Any, **k: Any) -> Any:
            candidate: Money = a[0] if a else k["base_unit"]
            progress.start(f"base unit {money(candidate):>8}")
            try:
                value = original(*a, **k)
            finally:
                progress.finish(candidate)
            console.candidate(candidate, value)
            estimates[candidate] = float(value)
            return value
        return estimate

    def watch_game(original: Callable[..., Any]) -> Callable[..., Any]:
        def one_game(*a: Any, **k: Any) -> Any:
            progress.tick()
            return original(*a, **k)
        return one_game

    candidates = host.get_base_units(game.casino, game.table, game.currency)
    console.candidates(str(game.casino), str(game.table), game.currency, candidates)
    with attach(plugin, host), \
            observed(plugin, "Drifting_Lanterns_Percentage", watch_estimate), \
            observed(plugin, "Drifting_Lanterns_Simulator", watch_game), progress.above():
        best, percentage = plugin.Drifting_Lanterns_Optimal_Base_Unit(
            game.casino, game.table, game.currency, game.balance, game.goal, game.max_loss, "simhost")
    console.optimal(best, percentage, [c for c in candidates if c not in progress.estimated], game.currency)
    setting = replace(game.setting, base_unit=best, mode=mode)
    bars = {m: Bar(console.out, f"exact odds, {m}", delay=0.0) for m in BOTH_MODES}
    try:
        ranking = rank_candidates(game.candidates, setting, bars)
    finally:
        for bar in bars.values():
            bar.close()
    print_ranking(console, ranking, setting, best, estimates, game.currency)
    skipped = [c for c in candidates if c not in ranking.candidates]
    console.labelled("Chart", str(chart_ranking(ranking, setting, best, estimates, host.charts_dir, game.currency, skipped)))
    return best, float(percentage), ranking.best()


def print_ranking(console: Console, ranking: Ranking, setting: Setting, pick: Any,
                  estimates: Mapping[Any, float], currency: str) -> None:
    console.line(f"Exact ranking of the same candidates for {ranking.mode} play "
                 f"({limit_text(setting.table_max, currency)}), with the expected result and spins of a game:")
    odds = ranking.results[ranking.mode]
    for place_, k in enumerate(ranking.order(), 1):
        candidate = ranking.candidates[k]
        mark = "  <- the plug-in's pick" if candidate == pick else ""
        result = money(odds[k].expected_final_balance - setting.balance, currency, signed=True)
        console.line(f"  {place_:>2}. {chance(odds[k].chance):>7}  base unit {money(candidate):<6} {result:>10}, "
                     f"{figures.spins(odds[k].expected_spins)} spins{mark}")
    line = verdict(ranking, pick, estimates)
    if line:
        console.line(line)


def chart_ranking(ranking: Ranking, setting: Setting, pick: Any, estimates: Mapping[Any, float],
                  charts: Path, currency: str, skipped: Sequence[Money]) -> Path:
    positions = {c: k for k, c in enumerate(ranking.candidates)}
    return candidates_chart(
        charts, ranking.candidates, ranking.results, setting.balance, currency=currency,
        mode=ranking.mode, best=ranking.order()[0], skipped=skipped,
        estimates={positions[c]: v for c, v in estimates.items() if c in positions},
        pick=positions.get(pick),
        title=f"{amounts_text(currency, balance=setting.balance, goal=setting.goal, max_loss=setting.max_loss)}, "
              f"{limit_text(setting.table_max, currency)}")


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console) as session:
        optimal(session, checked(session, request), request.mode)
    return Status.DONE
