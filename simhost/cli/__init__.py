"""The command line of the simulated host: python -m simhost COMMAND [options].

In layers, each its own module:

- `requests`: what the user asked for, one typed request per command;
- `arguments`: the parser; per command a function that adds its options and returns how to
  build its request from the parsed arguments;
- `running`: per command a function that runs its request (and the steps the tour shares);
- `printing`: every line shown to the user.

A new command is a request in `requests`, a parser function in `arguments`, a run function
in `running` and a row in `COMMANDS` below.
"""
from __future__ import annotations

import argparse
import os
import sys
import traceback
from importlib import metadata
from dataclasses import dataclass
from typing import Any, Callable, Sequence

from ..web import frontend
from ..exact_odds import BadSetting, EngineMissing
from . import arguments, running
from .printing import Console
from .running import Refused, UserError

PROG = "python -m simhost"  # the name when run as a module
DISTRIBUTION = "drifting-lanterns"


@dataclass(frozen=True)
class Command:
    help: str
    description: str
    parser: Callable[[argparse.ArgumentParser], arguments.Build]
    run: Callable[[Any, Console], int]


COMMANDS: dict[str, Command] = {
    "estimate": Command(
        "chance of reaching the goal, from 10000 simulated games",
        "Estimates the chance of reaching the goal before the loss limit stops play, from 10000 "
        "simulated games, with its 95% confidence interval.",
        arguments.estimate_arguments, running.run_estimate),
    "optimal": Command(
        "the best base unit among the table's candidates",
        "Estimates every candidate base unit the host offers for the casino, table and currency, "
        "and names the one most likely to reach the goal.",
        arguments.optimal_arguments, running.run_optimal),
    "play": Command(
        "one live game on the simulated table",
        "Plays one game on the simulated table, accelerated unless --real-time is given, and "
        "shows the outcome, the chart, the record and the report.",
        arguments.play_arguments, running.run_play),
    "frontend": Command(
        "install the strategy into the sample front end and serve it",
        "Copies the sample front end into a folder, runs the installer against it and serves it "
        "on 127.0.0.1. Submitting the strategy form saves it where 'play --form' reads it.",
        arguments.frontend_arguments, running.run_frontend),
    "demo": Command(
        "estimate, optimal base unit and one accelerated game",
        "The tour: an estimate, the optimal base unit and one accelerated game with that base "
        "unit, with the chart, the record and the report.",
        arguments.demo_arguments, running.run_demo),
    "odds": Command(
        "the exact chance, cost and length of a game",
        "Computes a game's exact figures, not sampled: the chance of reaching the goal and of each "
        "other end, the expected result, the expected number of spins and the time they take at "
        "the table.",
        arguments.odds_arguments, running.run_odds),
    "explore": Command(
        "exact odds over a grid of goals and loss limits",
        "Computes the exact chance of reaching the goal and the expected result for every goal "
        "and loss limit of a grid, names the best cells and draws both as heatmaps. Without "
        "bounds the grid is sized to the balance.",
        arguments.explore_arguments, running.run_explore),
}


def version() -> str:
    try:
        return metadata.version(DISTRIBUTION)
    except metadata.PackageNotFoundError:
        return "(not installed: run from the source tree)"


def invoked_as() -> str:
    """The name the user typed: the installed command's own name, else python -m simhost."""
    name = os.path.basename(sys.argv[0]) if sys.argv and sys.argv[0] else ""
    return PROG if name in ("", "-c", "__main__.py", "-m") else name


def build_parser(prog: str = PROG) -> tuple[argparse.ArgumentParser, dict[str, arguments.Build]]:
    """The parser, and per command how its request is built from the parsed arguments."""
    parser = arguments.Parser(
        prog=prog,
        description="A simulated host for the Drifting Lanterns roulette plug-in: estimate, "
                    "choose a base unit and play on a simulated table.")
    parser.add_argument("--version", action="version", version=f"%(prog)s {version()}")
    subparsers = parser.add_subparsers(dest="command", metavar="COMMAND", required=True)
    builders = {}
    for name, command in COMMANDS.items():
        builders[name] = command.parser(
            subparsers.add_parser(name, help=command.help, description=command.description))
    return parser, builders


def parse(argv: Sequence[str] | None = None, prog: str | None = None) -> tuple[str, Any]:
    """The command named and its request; exits with status 2 on bad input."""
    parser, builders = build_parser(prog or invoked_as())
    args = parser.parse_args(argv)
    return args.command, builders[args.command](args)


def main(argv: Sequence[str] | None = None, prog: str | None = None) -> int:
    prog = prog or invoked_as()
    name, request = parse(argv, prog)
    console = Console(prog)
    try:
        return COMMANDS[name].run(request, console)
    except KeyboardInterrupt:
        console.interrupted()
        return 130
    except (BadSetting, Refused) as e:  # bad input found once the amounts or the catalog are read
        console.error(name, str(e))
        return 2
    except (UserError, EngineMissing, frontend.FrontendError) as e:
        console.error(name, str(e))
        return 1
    except Exception as e:  # an error of the plug-in or the host: one line, details on request
        if os.environ.get("SIMHOST_TRACEBACK"):
            traceback.print_exc()
        else:
            console.error(name, f"{type(e).__name__}: {e} (set SIMHOST_TRACEBACK=1 to see where)")
        return 1
