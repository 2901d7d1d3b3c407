"""play: one live game on the simulated table."""
from __future__ import annotations

import argparse
import contextlib
import json
import time
from dataclasses import dataclass, replace
from pathlib import Path
from typing import Any, Callable, TextIO, cast

from ...host import PluginLines, StatusTerminal, attach
from ...analysis import BadSetting, GoalChance, positions
from ...table import MODES, OPTIONS, STRATEGY, GameTerms, Money, Table
from ... import check
from ..arguments import Build, address, amounts, base_unit_option, host_setting, place, speed, word
from ..printing import Console, amounts_text, clock_text
from ..progress import Bar, bar_delay
from ..requests import Amounts, HostSetting, Place
from ..session import Session, UserError, environment, form_path, host_writes_to, observed, open_session
from ..status import Status

DESCRIPTION = ("Plays one game on the simulated table, accelerated unless --real-time is given, and "
               "shows the outcome, the chart, the record and the report.")

# The environment variable from which the plug-in takes the sender of its reports.
FROM_ADDR_VARIABLE = "DRIFTING_LANTERNS_FROM_ADDR"
DEFAULT_TO = "player@simhost.localhost"
DEFAULT_SPEED = 500.0


@dataclass(frozen=True)
class Request:
    place: Place = Place()
    amounts: Amounts = Amounts()
    base_unit: Money = 1
    option: str = OPTIONS[0]
    mode: str = MODES[0]
    form: bool = False  # take the option and the mode from the saved form instead
    speed: float = DEFAULT_SPEED
    live: bool = True
    to: str = DEFAULT_TO
    from_addr: str | None = None
    plugin_output: bool = False  # show the plug-in's lines during the game, labelled
    host: HostSetting = HostSetting()


def arguments(parser: argparse.ArgumentParser) -> Build:
    place_of = place(parser)
    base_unit_option(parser, Request.base_unit)
    amounts_of = amounts(parser)
    parser.add_argument("--option", choices=OPTIONS, type=word(OPTIONS), default=Request.option,
                        help=f"the side of the bets after a loss from the third step on, as the strategy "
                             f"form offers it: '{OPTIONS[0]}' is the form's \"F.T.W. Side\" (the half of the "
                             f"layout the losing number fell in), '{OPTIONS[1]}' its \"Follow The Opposite "
                             f"Side\" (the other half) (default: '{Request.option}')")
    parser.add_argument("--mode", choices=MODES, type=word(MODES), default=Request.mode,
                        help=f"betting mode (default: {Request.mode})")
    clock = parser.add_mutually_exclusive_group()
    clock.add_argument("--speed", type=speed, default=DEFAULT_SPEED, metavar="FACTOR",
                       help=f"run the table's clock this many times faster than real time, "
                            f"or 'max' (default: {DEFAULT_SPEED:g})")
    clock.add_argument("--real-time", dest="speed", action="store_const", const=1.0,
                       help="run the table in real time")
    parser.add_argument("--no-live", dest="live", action="store_false",
                        help="no live status line and no chart")
    parser.add_argument("--to", type=address("recipient"), default=DEFAULT_TO, metavar="ADDRESS",
                        help=f"recipient of the game's report (default: {DEFAULT_TO})")
    parser.add_argument("--from", dest="from_addr", type=address("sender"), metavar="ADDRESS",
                        help=f"sender of the reports (default: ${FROM_ADDR_VARIABLE}, else the plug-in's own)")
    parser.add_argument("--form", action="store_true",
                        help="take the option and the mode from the form saved by the front end "
                             "(waits for one to be submitted) instead of --option and --mode")
    parser.add_argument("--plugin-output", action="store_true",
                        help="show the plug-in's own lines during the game, labelled [plug-in] "
                             "(they are kept in the game's log in any case)")
    host_of = host_setting(parser)

    return lambda args: Request(
        place=place_of(args), amounts=amounts_of(args), base_unit=args.base_unit,
        option=args.option, mode=args.mode, form=args.form, speed=args.speed, live=args.live,
        to=args.to, from_addr=args.from_addr, plugin_output=args.plugin_output, host=host_of(args))


def checked(session: Session, request: Request) -> check.Game:
    a, p = request.amounts, request.place
    game = check.game(session.host.catalog, balance=a.balance, goal=a.goal, max_loss=a.max_loss,
                      base_unit=request.base_unit, casino=p.casino, table_name=p.table,
                      currency_name=p.currency, at_table=True, sampled=True)
    if request.form:
        check.saved_form(form_path())
    return game


def form_watch(table: Table, console: Console, saved: Path) -> Callable[[Callable[..., Any]], Callable[..., Any]]:
    """Wraps the plug-in's `process_data`: a form submitted while the game waited is checked
    as the one found at the start was, and the option and the mode read from it go onto the
    table's terms and are shown once."""
    def wrap(original: Callable[..., Any]) -> Callable[..., Any]:
        def process_data(data: Any, *a: Any, **k: Any) -> Any:
            check.form_choice(data, saved)
            pair = original(data, *a, **k)
            terms = table.terms
            option, mode = str(pair[0]), str(pair[1])
            if terms is not None and (terms.option, terms.mode) != (option, mode):
                table.terms = replace(terms, option=option, mode=mode)
                console.form_read(option, mode, saved)
            return pair
        return process_data
    return wrap


def goal_chance(session: Session, game: check.Game, mode: str) -> GoalChance | None:
    """The game solved for every position, to show the chance of reaching the goal after each
    spin; None, said once, when it is too large to solve."""
    setting = game.setting.with_mode(mode)
    bar = Bar(session.console.out, f"solving the {mode} game for every position", delay=bar_delay())
    try:
        solved = positions(setting, progress=bar)
    except BadSetting as e:
        session.console.line(f"The chance of reaching the goal is not shown during this game: {e}")
        return None
    finally:
        bar.close()
    return GoalChance(session.plugin, setting, solved)


class FormGoalChance:
    """The chance of reaching the goal for a game whose mode comes from the saved form: the
    game is solved at its first spin, once the form has given the table its mode."""

    def __init__(self, session: Session, game: check.Game, table: Table) -> None:
        self.session, self.game, self.table = session, game, table
        self.chance: GoalChance | None = None
        self.tried = False

    def __call__(self, balances: list[Any]) -> list[float | None]:
        if not self.tried:
            self.tried = True
            mode = self.table.terms.mode if self.table.terms is not None else None
            self.chance = goal_chance(self.session, self.game, mode) if mode else None
        return self.chance(balances) if self.chance is not None else [None] * len(balances)


def playing_text(request: Request, game: check.Game) -> str:
    choice = ("option and mode from the saved form" if request.form
              else f"option {request.option}, mode {request.mode}")
    return (f"Playing {STRATEGY} at {game.casino}, table {game.table}: "
            f"{amounts_text(game.currency, base_unit=game.base_unit, balance=game.balance, goal=game.goal, max_loss=game.max_loss)}"
            f", {choice} ({clock_text(request.speed)})")


def play(session: Session, request: Request, game: check.Game) -> bool:
    """Plays one checked game; True when the table's ledger agrees with the plug-in's balance."""
    plugin, host, console = session.plugin, session.host, session.console
    saved = form_path()
    terms = GameTerms(game.base_unit or 0, game.balance, game.goal, game.max_loss,
                      None if request.form else request.option, None if request.form else request.mode)
    table = host.open_table(game.casino, game.table, game.currency, game.balance, terms)
    number: Any = [request.option, request.mode]
    if request.form:
        number = 0
        if not saved.exists() or saved.stat().st_size == 0:
            saved.parent.mkdir(parents=True, exist_ok=True)
            saved.touch()
            console.waiting_for_form(saved)
    console.line(playing_text(request, game))
    if request.live:
        host.goal_chance = (FormGoalChance(session, game, table) if request.form
                            else goal_chance(session, game, request.mode))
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
                game.casino, game.table, game.currency, game.base_unit, game.balance,
                game.goal, game.max_loss, number, request.to, "simhost", request.live)
    except json.JSONDecodeError as e:
        raise UserError(f"the saved form {saved} cannot be read as JSON ({e})") from None
    finally:
        host.goal_chance = None
        plugin_lines.finish()
    if not host.games:
        raise UserError("the game ended without saving its record")
    record = host.games[-1]
    log = host.save_log(record, plugin_lines.lines)
    console.game(record, game.currency, time.monotonic() - started, host.records.path, log,
                 len(plugin_lines.lines))
    return record.ledger is None or record.ledger.agrees


def run(request: Request, console: Console) -> int:
    with open_session(request.host, console, speed=request.speed) as session:
        return Status.DONE if play(session, request, checked(session, request)) else Status.FAILED
