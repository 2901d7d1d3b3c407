"""Running requests: the session of one command (the simulated host, the plug-in, the
console), a function per step that the commands and the tour share, and a function per
command. Nothing here parses arguments or words a line itself."""
from __future__ import annotations

import contextlib
import functools
import json
import os
import time
from dataclasses import dataclass, replace
from pathlib import Path
from types import ModuleType
from typing import Any, Callable, Iterator, TextIO, cast

from .. import explore
from ..web import frontend
from ..capture import PluginLines
from ..catalog import Catalog, CatalogError
from ..ending import GameTerms
from ..exact_odds import Setting, fitting, table_limit
from ..odds_commands import chart_ranking, print_ranking, rank_candidates, run_explore as explore_grid
from ..odds_commands import run_odds as odds_table
from ..graph import StatusTerminal
from ..money import show
from ..session import Host, attach, install
from ..table import Table
from .arguments import FROM_ADDR_VARIABLE
from .printing import Console
from .requests import (DemoRequest, EstimateRequest, ExploreRequest, FrontendRequest, HostSetting,
                       Money, OddsRequest, OptimalRequest, Place, PlayRequest, TableLimit)


class UserError(Exception):
    """A failure to report in one line, without a traceback."""


class Refused(UserError):
    """Bad input found once the host's catalog or files are read: refused before anything
    runs, as the parser refuses its own."""


@contextlib.contextmanager
def environment(**values: str | None) -> Iterator[None]:
    """Sets (or, for None, removes) environment variables for a `with` block; os.environ is
    as it was afterwards, whatever the block changed in it."""
    saved = dict(os.environ)
    try:
        for name, value in values.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        yield
    finally:
        os.environ.clear()
        os.environ.update(saved)


def load_plugin() -> ModuleType:
    install()
    try:
        import Drifting_Lanterns
    except ImportError as e:
        raise UserError(f"cannot import the plug-in Drifting_Lanterns ({e}); build and install it "
                        f"with ./dev main or 'pip install .'") from None
    return Drifting_Lanterns


@dataclass
class Session:
    """What one command works with: the simulated host, the plug-in (imported when first
    needed) and the console."""
    host: Host
    console: Console

    @functools.cached_property
    def plugin(self) -> ModuleType:
        return load_plugin()


def form_path() -> Path:
    return Path(os.environ["APPDATA"]) / "Marrowfield_Roulette" / "form_data.txt"


@contextlib.contextmanager
def open_session(setting: HostSetting, console: Console, *, speed: float = 1.0) -> Iterator[Session]:
    try:
        catalog = Catalog.load(setting.config)
    except CatalogError as e:
        raise Refused(str(e)) from None
    data = setting.data
    if data.exists() and not data.is_dir():
        raise Refused(f"the data folder {data} is a file")
    # The plug-in finds the saved form under %APPDATA%; give it one where there is none.
    appdata = os.environ.get("APPDATA") or str((data / "appdata").resolve())
    with environment(APPDATA=appdata):
        yield Session(Host(data, catalog=catalog, seed=setting.seed, speed=speed), console)


@contextlib.contextmanager
def observed(plugin: ModuleType, name: str,
             wrapper: Callable[[Callable[..., Any]], Callable[..., Any]]) -> Iterator[None]:
    """Binds `wrapper(original)` in the plug-in's namespace for a `with` block."""
    namespace = vars(plugin)
    original = namespace[name]
    namespace[name] = wrapper(original)
    try:
        yield
    finally:
        namespace[name] = original


# -- steps ------------------------------------------------------------------------------------


def estimate(session: Session, request: EstimateRequest) -> float:
    plugin, amounts = session.plugin, request.amounts
    with attach(plugin, session.host):
        percentage = plugin.Drifting_Lanterns_Percentage(
            request.base_unit, amounts.balance, amounts.goal, amounts.max_loss, "simhost", False)
    session.console.estimate(request.base_unit, amounts, percentage)
    return float(percentage)


def optimal(session: Session, request: OptimalRequest) -> tuple[Money, float, Money]:
    """The plug-in's pick and its estimate, then the exact ranking of the same candidates for
    the mode to be played; returns the pick, its estimate and the exact best."""
    plugin, host, place, amounts = session.plugin, session.host, request.place, request.amounts
    check_place(host, place)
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
                      table_limit(host.catalog, place.casino, place.table))
    out = session.console.out
    ranking = rank_candidates(fits, setting, out=out)
    print_ranking(ranking, setting, best, estimates, out=out)
    session.console.line(f"Chart:    {chart_ranking(ranking, setting, best, estimates, host.charts_dir)}")
    return best, float(percentage), ranking.best()


def check_place(host: Host, place: Place) -> None:
    """Refuses a currency the host has no chips in, before anything runs."""
    try:
        host.catalog.chips_for(place.currency)
    except ValueError as e:
        raise Refused(str(e)) from None


def check_game(host: Host, request: PlayRequest) -> None:
    """Refuses, before the game starts, a base unit the table's chips cannot make."""
    place = request.place
    check_place(host, place)
    try:
        host.find_best_combination(place.casino, place.table, place.currency,
                                   round(request.base_unit, 2), None)
    except ValueError as e:
        raise Refused(f"base unit {show(request.base_unit)} {place.currency}: {e}") from None


def check_saved_form(saved: Path) -> None:
    """A saved form the plug-in could not read is refused now, naming the file."""
    try:
        text = saved.read_text(encoding="utf-8") if saved.exists() else ""
        if text.strip():
            json.loads(text)
    except (OSError, ValueError) as e:
        raise Refused(f"the saved form {saved} cannot be read as JSON ({e}); submit the form "
                      f"again or empty the file") from None


@contextlib.contextmanager
def host_writes_to(host: Host, stream: TextIO) -> Iterator[None]:
    previous = host.stream
    host.stream = stream
    try:
        yield
    finally:
        host.stream = previous


def form_watch(table: Table, console: Console, saved: Path) -> Callable[[Callable[..., Any]], Callable[..., Any]]:
    """Wraps the plug-in's `process_data`: the option and the mode it read from the saved
    form go onto the table's terms and are shown once."""
    def wrap(original: Callable[..., Any]) -> Callable[..., Any]:
        def process_data(*a: Any, **k: Any) -> Any:
            pair = original(*a, **k)
            terms = table.terms
            try:
                option, mode = str(pair[0]), str(pair[1])
            except (TypeError, IndexError, KeyError):
                return pair
            if terms is not None and (terms.option, terms.mode) != (option, mode):
                table.terms = replace(terms, option=option, mode=mode)
                console.form_read(option, mode, saved)
            return pair
        return process_data
    return wrap


def play(session: Session, request: PlayRequest) -> bool:
    """Plays one game; True when the table's ledger agrees with the plug-in's balance."""
    plugin, host, console = session.plugin, session.host, session.console
    place, amounts = request.place, request.amounts
    check_game(host, request)
    saved = form_path()
    if request.form:
        check_saved_form(saved)
    terms = GameTerms(request.base_unit, amounts.balance, amounts.goal, amounts.max_loss,
                      None if request.form else request.option, None if request.form else request.mode)
    table = host.open_table(place.casino, place.table, place.currency, amounts.balance, terms)
    number: Any = [request.option, request.mode]
    if request.form:
        number = 0
        if not saved.exists() or saved.stat().st_size == 0:
            saved.parent.mkdir(parents=True, exist_ok=True)
            saved.touch()
            console.waiting_for_form(saved)
    console.playing(request)
    started = time.monotonic()
    # The host's own lines (and the live status line) go to the terminal; what the plug-in
    # prints is kept for the game's log, and shown labelled when asked.
    terminal = cast(TextIO, StatusTerminal(console.out)) if console.out.isatty() else console.out
    plugin_lines = PluginLines(terminal if request.plugin_output else None)
    sender = {FROM_ADDR_VARIABLE: request.from_addr} if request.from_addr else {}
    watch = observed(plugin, "process_data", form_watch(table, console, saved)) if request.form \
        else contextlib.nullcontext()
    try:
        with environment(**sender), console.writing_to(terminal), host_writes_to(host, terminal), \
                contextlib.redirect_stdout(plugin_lines), attach(plugin, host), watch:
            plugin.Drifting_Lanterns_Strategy(
                place.casino, place.table, place.currency, request.base_unit, amounts.balance,
                amounts.goal, amounts.max_loss, number, request.to, "simhost", request.live)
    except json.JSONDecodeError as e:
        raise UserError(f"the saved form {saved} cannot be read as JSON ({e})") from None
    finally:
        plugin_lines.finish()
    if not host.games:
        raise UserError("the game ended without saving its record")
    game = host.games[-1]
    log = host.save_log(game, plugin_lines.lines)
    console.game(game, time.monotonic() - started, host.records.path, log, len(plugin_lines.lines))
    return game.ledger is None or game.ledger.agrees


# -- commands -----------------------------------------------------------------------------------


def run_estimate(request: EstimateRequest, console: Console) -> int:
    with open_session(request.host, console) as session:
        estimate(session, request)
    return 0


def run_optimal(request: OptimalRequest, console: Console) -> int:
    with open_session(request.host, console) as session:
        optimal(session, request)
    return 0


def run_play(request: PlayRequest, console: Console) -> int:
    with open_session(request.host, console, speed=request.speed) as session:
        return 0 if play(session, request) else 1


def run_frontend(request: FrontendRequest, console: Console) -> int:
    with open_session(request.host, console) as session:
        folder = request.folder or session.host.data_dir / "frontend"
        frontend.install(folder)
        if request.serve:
            frontend.serve(folder, form_path(), request.port, session.host.catalog)
    return 0


def run_demo(request: DemoRequest, console: Console) -> int:
    """The tour: the plug-in's estimate beside the exact odds, the plug-in's optimal base unit
    beside the exact ranking, and one game with the base unit that is exactly best for the
    mode it plays."""
    amounts, place, mode = request.amounts, Place(), PlayRequest.mode
    with open_session(request.host, console, speed=request.speed) as session:
        console.heading("1. The chance of reaching the goal with a base unit of 1: the plug-in's "
                        "estimate and the exact odds", first=True)
        odds(session, OddsRequest(base_unit=1, amounts=amounts, currency=place.currency,
                                  estimate=True, host=request.host))
        console.heading("2. The optimal base unit among the table's candidates")
        _, _, best = optimal(session, OptimalRequest(place=place, amounts=amounts, mode=mode,
                                                     host=request.host))
        console.heading(f"3. One game with the base unit {show(best)}, the exact best for {mode} "
                        f"play, accelerated")
        agrees = play(session, PlayRequest(place=place, amounts=amounts, base_unit=best, mode=mode,
                                           speed=request.speed, host=request.host))
    return 0 if agrees else 1


def stake_limit(catalog: Catalog, limit: TableLimit) -> Money | None:
    """The stake limit of the table asked for; None when no table was named."""
    if not limit.given:
        return None
    default = Place()
    return table_limit(catalog, limit.casino or default.casino, limit.table or default.table)


def odds(session: Session, request: OddsRequest) -> None:
    amounts = request.amounts
    setting = Setting(request.base_unit, amounts.balance, amounts.goal, amounts.max_loss,
                      table_max=stake_limit(session.host.catalog, request.limit))

    def plugins_estimate() -> float:
        plugin = session.plugin
        with attach(plugin, session.host):
            return plugin.Drifting_Lanterns_Percentage(request.base_unit, amounts.balance,
                                                       amounts.goal, amounts.max_loss, "simhost", False)
    odds_table(setting, request.modes, session.host.catalog.timing, currency=request.currency,
               estimate=plugins_estimate if request.estimate else None, out=session.console.out)


def run_odds(request: OddsRequest, console: Console) -> int:
    with open_session(request.host, console) as session:
        odds(session, request)
    return 0


def run_explore(request: ExploreRequest, console: Console) -> int:
    goals = explore.grid_axis(request.balance, request.base_unit, request.goals.low, request.goals.high,
                              request.goals.points, explore.DEFAULT_GOALS, "goals", within_balance=False)
    losses = explore.grid_axis(request.balance, request.base_unit, request.losses.low,
                               request.losses.high, request.losses.points, explore.DEFAULT_LOSSES,
                               "loss limits", within_balance=True)
    with open_session(request.host, console) as session:
        setting = Setting(request.base_unit, request.balance, 0, 0, request.mode,
                          stake_limit(session.host.catalog, request.limit))
        explore_grid(setting, goals, losses, session.host.charts_dir, out=console.out)
    return 0
