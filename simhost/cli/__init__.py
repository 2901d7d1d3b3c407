"""The command line of the simulated host: python -m simhost COMMAND [options]."""
# Each command is one module of `commands` (its request, its options, its run function);
# `COMMANDS` below is their table. What several commands share has a module of its own: the
# one check of the user's input (`check`), the argument types and option groups
# (`arguments`), the shared parts of requests (`requests`), the session a command runs in
# (`session`), the console's lines (`printing`) and the progress bars (`progress`).
# A new command is a module in `commands` and a row in `COMMANDS`.
from __future__ import annotations

import argparse
import importlib
import os
import sys
import traceback
from dataclasses import dataclass
from importlib import metadata
from types import ModuleType
from typing import Any, Sequence

from ..analysis import GAMES_PER_ESTIMATE, BadSetting, EngineMissing
from . import arguments
from .printing import Console
from ..check import Refused
from .session import UserError
from .status import Status

PROG = "python -m simhost"  # the name when run as a module
DISTRIBUTION = "drifting-lanterns"


@dataclass(frozen=True)
class Command:
    """A row of the command registry: the line `--help` shows for the command. Its module in
    `commands` (named as the command) is imported only when the command is asked for, so a
    command starts without the others' imports."""

    summary: str

    @staticmethod
    def module(name: str) -> ModuleType:
        return importlib.import_module(f"{__name__}.commands.{name}")


COMMANDS: dict[str, Command] = {
    "estimate": Command(f"chance of reaching the goal, from {GAMES_PER_ESTIMATE} simulated games"),
    "optimal": Command("the best base unit among the table's candidates"),
    "play": Command("one live game on the simulated table"),
    "frontend": Command("install the strategy into the sample front end and serve it"),
    "demo": Command("estimate, optimal base unit and one accelerated game"),
    "odds": Command("the exact chance, cost and length of a game"),
    "explore": Command("exact odds over a grid of goals and loss limits"),
    "compare": Command("the classic betting systems beside Drifting Lanterns, exactly"),
    "ceiling": Command("the highest chance of the goal any way of betting gives, and its policy"),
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


def named(argv: Sequence[str]) -> str | None:
    """The command the arguments name: the first that is not an option (the parser's own
    options take no value)."""
    return next((a for a in argv if not a.startswith("-")), None)


def build_parser(prog: str = PROG, argv: Sequence[str] = ()) -> tuple[argparse.ArgumentParser,
                                                                      dict[str, arguments.Build]]:
    """The parser, and how the request of the command the arguments name (if any) is built
    from the parsed arguments: only that command's options are read, and its module imported."""
    parser = arguments.Parser(
        prog=prog,
        description="A simulated host for the Drifting Lanterns roulette plug-in: estimate, "
                    "choose a base unit and play on a simulated table.")
    parser.add_argument("--version", action="version", version=f"%(prog)s {version()}")
    subparsers = parser.add_subparsers(dest="command", metavar="COMMAND")
    asked = named(argv)
    builders = {}
    for name, command in COMMANDS.items():
        if name != asked:
            subparsers.add_parser(name, help=command.summary)
            continue
        module = Command.module(name)
        builders[name] = module.arguments(
            subparsers.add_parser(name, help=command.summary, description=module.DESCRIPTION))
    return parser, builders


def parse(argv: Sequence[str] | None = None, prog: str | None = None) -> tuple[str, Any]:
    """The command named and its request; exits with status 2 on bad input."""
    argv = sys.argv[1:] if argv is None else list(argv)
    parser, builders = build_parser(prog or invoked_as(), argv)
    args, unknown = parser.parse_known_args(argv)
    if unknown:
        parser.error(f"unrecognized arguments: {' '.join(unknown)}")
    if args.command is None:
        parser.error(f"choose a COMMAND: {', '.join(COMMANDS)} (--help tells what each does)")
    return args.command, builders[args.command](args)


def main(argv: Sequence[str] | None = None, prog: str | None = None) -> int:
    try:
        return command(argv, prog)
    except BrokenPipeError:
        return pipe_closed()


def pipe_closed() -> int:
    """The reader of standard output went away (`| head -1`): a normal end, status 0. What is
    still buffered goes nowhere, rather than failing again when Python exits."""
    try:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
    except (OSError, ValueError):  # a stream with no descriptor (a test's): nothing is left to flush
        pass
    return Status.DONE


def command(argv: Sequence[str] | None = None, prog: str | None = None) -> int:
    prog = prog or invoked_as()
    name, request = parse(argv, prog)
    console = Console(prog)
    try:
        return int(Command.module(name).run(request, console))
    except KeyboardInterrupt:
        console.interrupted()
        return Status.INTERRUPTED
    except BrokenPipeError:
        raise
    except (BadSetting, Refused) as e:  # bad input found once the catalog is read: before any work
        console.error(name, str(e))
        return Status.BAD_INPUT
    except (UserError, EngineMissing) as e:
        console.error(name, str(e))
        return Status.FAILED
    except Exception as e:  # an error of the plug-in or the host: one line, details on request
        if os.environ.get("SIMHOST_TRACEBACK"):
            traceback.print_exc()
        else:
            console.error(name, f"{type(e).__name__}: {e} (set SIMHOST_TRACEBACK=1 to see where)")
        return Status.FAILED
