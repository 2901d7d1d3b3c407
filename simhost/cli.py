"""The command line of the simulated host: python -m simhost COMMAND [options]."""
from __future__ import annotations

import argparse
import contextlib
import math
import os
import sys
import time
import traceback
from pathlib import Path
from types import ModuleType
from typing import Any, Callable, Iterator, Sequence

from . import explore, frontend
from .exact_odds import (BOTH_MODES, CONSERVATIVE, NORMAL, BadSetting, EngineMissing, Setting,
                         fitting, table_limit)
from .odds_commands import chart_ranking, print_ranking, rank_candidates, run_explore, run_odds
from .catalog import Catalog, CatalogError
from .graph import StatusTerminal
from .money import parse_amount, show, whole_cents
from .outbox import check_address
from .progress import GAMES_PER_ESTIMATE, Progress, describe
from .session import Host, attach, install

PROG = "python -m simhost"
STRATEGY = "Drifting Lanterns"
OPTIONS = ("DL FTW", "DL NO FTW")
MODES = ("Conservative", "Normal")
# The environment variable from which the plug-in takes the sender of its reports.
FROM_ADDR_VARIABLE = "DRIFTING_LANTERNS_FROM_ADDR"
DEFAULT_TO = "player@simhost.localhost"
DEFAULT_SPEED = 500.0
DEMO_SPEED = 1000.0
# The tour's amounts: room for the progression to climb a few steps.
DEMO_AMOUNTS = {"balance": 300, "goal": 30, "max_loss": 200}


class UserError(Exception):
    """A failure to report in one line, without a traceback."""


# -- argument types ------------------------------------------------------------------------


def amount(text: str) -> int | float:
    try:
        value = parse_amount(text)
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None
    if value < 0:
        raise argparse.ArgumentTypeError(f"must not be negative: {text!r}")
    return value


def base_unit(text: str) -> int | float:
    value = amount(text)
    if value < 0.01:
        raise argparse.ArgumentTypeError(f"a base unit must be at least 0.01, not {text!r}")
    return value


def speed(text: str) -> float:
    if text.strip().lower() in ("max", "inf"):
        return math.inf
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number: {text!r}") from None
    if not (value >= 1):
        raise argparse.ArgumentTypeError(f"the speed is a factor of at least 1 (or 'max'), not {text!r}")
    return value


def seed(text: str) -> int:
    try:
        return int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a whole number: {text!r}") from None


def address(text: str) -> str:
    try:
        return check_address(text, "e-mail")
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


def port(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a port number: {text!r}") from None
    if not 0 <= value <= 65535:
        raise argparse.ArgumentTypeError(f"not a port number: {text!r}")
    return value


# -- the parser ------------------------------------------------------------------------------


def _common(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("--data", metavar="DIR", type=Path, default=Path("simhost-data"),
                        help="folder of the records, the outbox, the charts and the saved form "
                             "(default: ./simhost-data)")
    parser.add_argument("--config", metavar="FILE", type=Path,
                        help="JSON file replacing chips, limits, base units or table timing")
    parser.add_argument("--seed", type=seed, help="seed of the wheel, for a reproducible run")


def _amounts(parser: argparse.ArgumentParser, *, with_base_unit: bool) -> None:
    if with_base_unit:
        parser.add_argument("--base-unit", type=base_unit, default=1, metavar="AMOUNT",
                            help="money value of one unit of stake (default: 1)")
    parser.add_argument("--balance", type=amount, default=100, metavar="AMOUNT",
                        help="starting balance (default: 100)")
    parser.add_argument("--goal", type=amount, default=10, metavar="AMOUNT",
                        help="profit to reach (default: 10)")
    parser.add_argument("--max-loss", type=amount, default=50, metavar="AMOUNT",
                        help="loss limit below the starting balance (default: 50)")


def _table(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("--casino", default="SimCasino", help="casino name (default: SimCasino)")
    parser.add_argument("--table", default="Roulette 1", help="table name (default: 'Roulette 1')")
    parser.add_argument("--currency", default="USD", help="currency of the table (default: USD)")


def _game(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("--option", choices=OPTIONS, default="DL FTW",
                        help="side rule from the third step on (default: 'DL FTW')")
    parser.add_argument("--mode", choices=MODES, default="Conservative",
                        help="betting mode (default: Conservative)")
    clock = parser.add_mutually_exclusive_group()
    clock.add_argument("--speed", type=speed, default=DEFAULT_SPEED, metavar="FACTOR",
                       help=f"run the table's clock this many times faster than real time, "
                            f"or 'max' (default: {DEFAULT_SPEED:g})")
    clock.add_argument("--real-time", dest="speed", action="store_const", const=1.0,
                       help="run the table in real time")
    parser.add_argument("--no-live", dest="live", action="store_false",
                        help="no live status line and no chart")
    parser.add_argument("--to", type=address, default=DEFAULT_TO, metavar="ADDRESS",
                        help=f"recipient of the game's report (default: {DEFAULT_TO})")
    parser.add_argument("--from", dest="from_addr", type=address, metavar="ADDRESS",
                        help=f"sender of the reports (default: ${FROM_ADDR_VARIABLE}, else the plug-in's own)")


def build_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=PROG,
        description="A simulated host for the Drifting Lanterns roulette plug-in: estimate, "
                    "choose a base unit and play on a simulated table.")
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", required=True)

    estimate_parser = commands.add_parser(
        "estimate", help="chance of reaching the goal, from 10000 simulated games",
        description="Estimates the chance of reaching the goal before the loss limit stops play, "
                    "from 10000 simulated games, with its 95%% confidence interval.")
    _amounts(estimate_parser, with_base_unit=True)
    _common(estimate_parser)

    optimal_parser = commands.add_parser(
        "optimal", help="the best base unit among the table's candidates",
        description="Estimates every candidate base unit the host offers for the casino, table and "
                    "currency, and names the one most likely to reach the goal.")
    _table(optimal_parser)
    _amounts(optimal_parser, with_base_unit=False)
    optimal_parser.add_argument("--mode", choices=MODES, default=CONSERVATIVE,
                                help=f"the betting mode to be played, for the exact ranking "
                                     f"(default: {CONSERVATIVE})")
    _common(optimal_parser)

    play_parser = commands.add_parser(
        "play", help="one live game on the simulated table",
        description="Plays one game on the simulated table, accelerated unless --real-time is "
                    "given, and shows the outcome, the chart, the record and the report.")
    _table(play_parser)
    _amounts(play_parser, with_base_unit=True)
    _game(play_parser)
    play_parser.add_argument("--form", action="store_true",
                             help="take the option and the mode from the form saved by the front end "
                                  "(waits for one to be submitted) instead of --option and --mode")
    _common(play_parser)

    frontend_parser = commands.add_parser(
        "frontend", help="install the strategy into the sample front end and serve it",
        description="Copies the sample front end into a folder, runs the installer against it and "
                    "serves it on 127.0.0.1. Submitting the strategy form saves it where "
                    "'play --form' reads it.")
    frontend_parser.add_argument("--dir", type=Path, metavar="DIR",
                                 help="folder for the front end (default: DATA/frontend)")
    frontend_parser.add_argument("--port", type=port, default=8000,
                                 help="port on 127.0.0.1 (default: 8000; 0 picks a free one)")
    frontend_parser.add_argument("--no-serve", dest="serve", action="store_false",
                                 help="install only, do not serve")
    _common(frontend_parser)

    demo_parser = commands.add_parser(
        "demo", help="estimate, optimal base unit and one accelerated game",
        description="The tour: an estimate, the optimal base unit and one accelerated game with "
                    "that base unit, with the chart, the record and the report.")
    demo_parser.add_argument("--speed", type=speed, default=DEMO_SPEED, metavar="FACTOR",
                             help=f"clock speed of the game (default: {DEMO_SPEED:g})")
    _common(demo_parser)
    _odds_parsers(commands)
    return parser


def _exact_table(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("--casino", help="with --table: end the game at that table's stake limit "
                                         "(default: no table limit)")
    parser.add_argument("--table", help="with --casino: the table whose stake limit ends the game")
    parser.add_argument("--currency", default="USD", help="currency of the amounts (default: USD)")


def _odds_parsers(commands: Any) -> None:
    odds_parser = commands.add_parser(
        "odds", help="the exact chance, cost and length of a game",
        description="Computes a game's exact figures (not sampled): the chance of reaching the goal "
                    "and of each other end, the expected result, the expected number of spins and "
                    "the time they take at the table.")
    _amounts(odds_parser, with_base_unit=True)
    odds_parser.add_argument("--mode", choices=(*MODES, "both"), default="both",
                             help="betting mode, or both side by side (default: both)")
    _exact_table(odds_parser)
    odds_parser.add_argument("--estimate", action="store_true",
                             help="add the plug-in's own estimate from 10000 simulated games")
    _common(odds_parser)

    explore_parser = commands.add_parser(
        "explore", help="exact odds over a grid of goals and loss limits",
        description="Computes the exact chance of reaching the goal and the expected result for "
                    "every goal and loss limit of a grid, names the best cells and draws both "
                    "as heatmaps. Without bounds the grid is sized to the balance.")
    explore_parser.add_argument("--base-unit", type=base_unit, default=1, metavar="AMOUNT",
                                help="money value of one unit of stake (default: 1)")
    explore_parser.add_argument("--balance", type=amount, default=100, metavar="AMOUNT",
                                help="starting balance (default: 100)")
    explore_parser.add_argument("--mode", choices=MODES, default=CONSERVATIVE,
                                help=f"betting mode (default: {CONSERVATIVE})")
    for name, what, low, high in (("goal", "goals", "5%", "50%"), ("loss", "loss limits", "10%", "100%")):
        explore_parser.add_argument(f"--{name}-min", type=amount, metavar="AMOUNT",
                                    help=f"smallest of the {what} (default: {low} of the balance)")
        explore_parser.add_argument(f"--{name}-max", type=amount, metavar="AMOUNT",
                                    help=f"largest of the {what} (default: {high} of the balance)")
        explore_parser.add_argument(f"--{name}-points", type=seed, default=explore.DEFAULT_POINTS,
                                    metavar="N", help=f"number of {what} (default: "
                                                      f"{explore.DEFAULT_POINTS})")
    _exact_table(explore_parser)
    _common(explore_parser)


# -- running the plug-in --------------------------------------------------------------------


def load_plugin() -> ModuleType:
    install()
    try:
        import Drifting_Lanterns
    except ImportError as e:
        raise UserError(f"cannot import the plug-in Drifting_Lanterns ({e}); build and install it "
                        f"with ./dev main or 'pip install .'") from None
    return Drifting_Lanterns


def make_host(args: argparse.Namespace, *, speed: float = 1.0) -> Host:
    try:
        catalog = Catalog.load(args.config)
    except CatalogError as e:
        raise UserError(str(e)) from None
    data = args.data
    if data.exists() and not data.is_dir():
        raise UserError(f"the data folder {data} is a file")
    # The plug-in finds the saved form under %APPDATA%; give it one where there is none.
    os.environ.setdefault("APPDATA", str((data / "appdata").resolve()))
    return Host(data, catalog=catalog, seed=args.seed, speed=speed)


@contextlib.contextmanager
def observed(plugin: ModuleType, name: str, wrapper: Callable[[Callable[..., Any]], Callable[..., Any]]) -> Iterator[None]:
    """Binds `wrapper(original)` in the plug-in's namespace for a `with` block."""
    namespace = vars(plugin)
    original = namespace[name]
    namespace[name] = wrapper(original)
    try:
        yield
    finally:
        namespace[name] = original


def run_estimate(plugin: ModuleType, host: Host, args: argparse.Namespace) -> float:
    with attach(plugin, host):
        percentage = plugin.Drifting_Lanterns_Percentage(
            args.base_unit, args.balance, args.goal, args.max_loss, "simhost", False)
    print(f"Chance of reaching the goal of {show(args.goal)} from {show(args.balance)} with a base "
          f"unit of {show(args.base_unit)} and a loss limit of {show(args.max_loss)}:")
    print(f"  {describe(percentage)}, from {GAMES_PER_ESTIMATE} simulated games")
    return float(percentage)


def run_optimal(plugin: ModuleType, host: Host, args: argparse.Namespace) -> tuple[Any, float, Any]:
    """The plug-in's pick and its estimate, then the exact ranking of the same candidates for
    the mode to be played; returns the pick, its estimate and the exact best."""
    progress = Progress(sys.stdout)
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

    candidates = host.get_base_units(args.casino, args.table, args.currency)
    print(f"Candidate base units at {args.casino}, table {args.table}, in {args.currency}: "
          f"{', '.join(show(c) for c in candidates)}")
    with attach(plugin, host), \
            observed(plugin, "Drifting_Lanterns_Percentage", watch_estimate), \
            observed(plugin, "Drifting_Lanterns_Simulator", watch_game):
        best, percentage = plugin.Drifting_Lanterns_Optimal_Base_Unit(
            args.casino, args.table, args.currency, args.balance, args.goal, args.max_loss, "simhost")
    skipped = [c for c in candidates if c not in progress.estimated]
    if skipped:
        print(f"  not estimated (more than the goal, the balance or the loss limit): "
              f"{', '.join(show(c) for c in skipped)}")
    print(f"Optimal base unit: {show(best)}, with a {percentage:.2f}% chance of reaching the goal")
    fits = fitting(candidates, args.balance, args.goal, args.max_loss)
    if not fits:
        return best, float(percentage), best
    setting = Setting(best, args.balance, args.goal, args.max_loss, args.mode,
                      table_limit(host.catalog, args.casino, args.table))
    ranking = rank_candidates(fits, setting, out=sys.stdout)
    print_ranking(ranking, setting, best, estimates, out=sys.stdout)
    print(f"Chart:    {chart_ranking(ranking, setting, best, estimates, host.charts_dir)}")
    return best, float(percentage), ranking.best()


def check_game(host: Host, args: argparse.Namespace) -> None:
    """Refuses, before the game starts, amounts the table cannot deal in."""
    for name in ("base_unit", "balance"):
        if not whole_cents(getattr(args, name)):
            raise UserError(f"the table deals in whole cents: the {name.replace('_', ' ')} "
                            f"{getattr(args, name)} has more than 2 decimal places")
    try:
        host.find_best_combination(args.casino, args.table, args.currency, round(args.base_unit, 2), None)
    except ValueError as e:
        raise UserError(f"base unit {show(args.base_unit)} {args.currency}: {e}") from None


def form_path() -> Path:
    return Path(os.environ["APPDATA"]) / "Marrowfield_Roulette" / "form_data.txt"


def run_play(plugin: ModuleType, host: Host, args: argparse.Namespace) -> bool:
    """Plays one game; True when the table's ledger agrees with the plug-in's balance."""
    check_game(host, args)
    if args.from_addr:
        os.environ[FROM_ADDR_VARIABLE] = args.from_addr
    table = host.open_table(args.casino, args.table, args.currency, args.balance)
    if args.form:
        number: Any = 0
        choice = "option and mode from the saved form"
        saved = form_path()
        if not saved.exists() or saved.stat().st_size == 0:
            saved.parent.mkdir(parents=True, exist_ok=True)
            saved.touch()
            print(f"Waiting for the strategy form to be submitted (it is saved to {saved}); "
                  f"serve the front end with: {PROG} frontend")
    else:
        number = [args.option, args.mode]
        choice = f"option {args.option}, mode {args.mode}"
    clock = "real time" if args.speed == 1 else ("clock as fast as it goes" if math.isinf(args.speed)
                                                   else f"clock {args.speed:g}x")
    print(f"Playing {STRATEGY} at {args.casino}, table {args.table}: base unit {show(args.base_unit)} "
          f"{args.currency}, balance {show(args.balance)}, goal {show(args.goal)}, loss limit "
          f"{show(args.max_loss)}, {choice} ({clock})", flush=True)
    started = time.monotonic()
    terminal = contextlib.redirect_stdout(StatusTerminal(sys.stdout)) if sys.stdout.isatty() \
        else contextlib.nullcontext()
    with terminal, attach(plugin, host):
        plugin.Drifting_Lanterns_Strategy(args.casino, args.table, args.currency, args.base_unit,
                                          args.balance, args.goal, args.max_loss, number, args.to,
                                          "simhost", args.live)
    if not host.games:
        raise UserError("the game ended without saving its record")
    game = host.games[-1]
    spins = len(table.results)
    print(f"Outcome:  {game.row[7]}, final balance {show(game.row[6])} after {spins} spins "
          f"({game.row[8]} on the table's clock, {time.monotonic() - started:.1f} s here)")
    print(f"Ledger:   {game.ledger}")
    if game.chart:
        print(f"Chart:    {game.chart}")
    print(f"Record:   game {game.game_id} in {host.records.path}")
    if game.report:
        print(f"Report:   {game.report}")
    return game.ledger is None or game.ledger.agrees


# -- commands -------------------------------------------------------------------------------


def command_estimate(args: argparse.Namespace) -> int:
    run_estimate(load_plugin(), make_host(args), args)
    return 0


def command_optimal(args: argparse.Namespace) -> int:
    try:
        run_optimal(load_plugin(), make_host(args), args)
    except BadSetting as e:
        raise UserError(str(e)) from None
    return 0


def command_play(args: argparse.Namespace) -> int:
    return 0 if run_play(load_plugin(), make_host(args, speed=args.speed), args) else 1


def command_frontend(args: argparse.Namespace) -> int:
    host_dir = make_host(args).data_dir
    folder = args.dir or host_dir / "frontend"
    frontend.install(folder)
    if args.serve:
        frontend.serve(folder, form_path(), args.port)
    return 0


def command_demo(args: argparse.Namespace) -> int:
    plugin = load_plugin()
    host = make_host(args, speed=args.speed)
    amounts = DEMO_AMOUNTS
    table = dict(casino="SimCasino", table="Roulette 1", currency="USD")
    mode = CONSERVATIVE
    print("== 1. The chance of reaching the goal with a base unit of 1: the plug-in's estimate "
          "and the exact odds")

    def estimate() -> float:
        with attach(plugin, host):
            return plugin.Drifting_Lanterns_Percentage(1, amounts["balance"], amounts["goal"],
                                                       amounts["max_loss"], "simhost", False)
    run_odds(Setting(1, amounts["balance"], amounts["goal"], amounts["max_loss"]), BOTH_MODES,
             host.catalog.timing, currency=table["currency"], estimate=estimate, out=sys.stdout)
    print("\n== 2. The optimal base unit among the table's candidates")
    _, _, best = run_optimal(plugin, host, argparse.Namespace(**table, **amounts, mode=mode))
    print(f"\n== 3. One game with the base unit {show(best)}, the exact best for {mode} play, "
          f"accelerated")
    agrees = run_play(plugin, host, argparse.Namespace(
        **table, **amounts, base_unit=best, option="DL FTW", mode=mode, speed=args.speed,
        live=True, to=DEFAULT_TO, from_addr=None, form=False))
    return 0 if agrees else 1


def load_catalog(args: argparse.Namespace) -> Catalog:
    try:
        return Catalog.load(args.config)
    except CatalogError as e:
        raise UserError(str(e)) from None


def exact_limit(args: argparse.Namespace, catalog: Catalog) -> int | float | None:
    """The stake limit of the table named by --casino and --table; None when neither is given."""
    if args.casino is None and args.table is None:
        return None
    return table_limit(catalog, args.casino or "SimCasino", args.table or "Roulette 1")


def command_odds(args: argparse.Namespace) -> int:
    catalog = load_catalog(args)
    setting = Setting(args.base_unit, args.balance, args.goal, args.max_loss,
                      table_max=exact_limit(args, catalog))
    estimate = None
    if args.estimate:
        plugin, host = load_plugin(), make_host(args)

        def estimate() -> float:
            with attach(plugin, host):
                return plugin.Drifting_Lanterns_Percentage(args.base_unit, args.balance, args.goal,
                                                           args.max_loss, "simhost", False)
    modes = BOTH_MODES if args.mode == "both" else (args.mode,)
    run_odds(setting, modes, catalog.timing, currency=args.currency, estimate=estimate, out=sys.stdout)
    return 0


def command_explore(args: argparse.Namespace) -> int:
    catalog = load_catalog(args)
    setting = Setting(args.base_unit, args.balance, 0, 0, args.mode, exact_limit(args, catalog))
    goals = explore.grid_axis(args.balance, args.base_unit, args.goal_min, args.goal_max,
                              args.goal_points, explore.DEFAULT_GOALS, "goals", within_balance=False)
    losses = explore.grid_axis(args.balance, args.base_unit, args.loss_min, args.loss_max,
                               args.loss_points, explore.DEFAULT_LOSSES, "loss limits",
                               within_balance=True)
    run_explore(setting, goals, losses, make_host(args).data_dir / "charts", out=sys.stdout)
    return 0


COMMANDS = {"estimate": command_estimate, "optimal": command_optimal, "play": command_play,
            "frontend": command_frontend, "demo": command_demo, "odds": command_odds,
            "explore": command_explore}


def main(argv: Sequence[str] | None = None) -> int:
    args = build_parser().parse_args(argv)
    try:
        return COMMANDS[args.command](args)
    except KeyboardInterrupt:
        print(f"\n{PROG}: interrupted", file=sys.stderr)
        return 130
    except BadSetting as e:  # amounts to change, as for any other bad input
        print(f"{PROG} {args.command}: error: {e}", file=sys.stderr)
        return 2
    except (UserError, EngineMissing, frontend.FrontendError) as e:
        print(f"{PROG} {args.command}: error: {e}", file=sys.stderr)
        return 1
    except Exception as e:  # an error of the plug-in or the host: one line, details on request
        if os.environ.get("SIMHOST_TRACEBACK"):
            traceback.print_exc()
        else:
            print(f"{PROG} {args.command}: error: {type(e).__name__}: {e} "
                  f"(set SIMHOST_TRACEBACK=1 to see where)", file=sys.stderr)
        return 1
