"""The command line of the simulated host: python -m simhost COMMAND [options]."""
# Each command is one module of `commands` (its request, its options, its run function);
# `COMMANDS` below is their table. What several commands share has a module of its own: the
# one check of the user's input (`check`), the argument types and option groups
# (`arguments`), the shared parts of requests (`requests`), the session a command runs in
# (`session`), the console's lines (`printing`) and the progress bars (`progress`).
# A new command is a module in `commands` and a row in `COMMANDS`.
from __future__ import annotations

import argparse
import os
import sys
import traceback
from importlib import metadata
from types import ModuleType
from typing import Any, Sequence

from ..analysis import BadSetting, EngineMissing
from . import arguments
from .commands import ceiling, compare, demo, estimate, explore, frontend, odds, optimal, play
from .printing import Console
from ..check import Refused
from .session import UserError
from .status import Status

PROG = "python -m simhost"  # the name when run as a module
DISTRIBUTION = "drifting-lanterns"


COMMANDS: dict[str, ModuleType] = {command.NAME: command for command in (
    estimate, optimal, play, frontend, demo, odds, explore, compare, ceiling,
)}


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
    subparsers = parser.add_subparsers(dest="command", metavar="COMMAND")
    builders = {}
    for name, command in COMMANDS.items():
        builders[name] = command.arguments(
            subparsers.add_parser(name, help=command.HELP, description=command.DESCRIPTION))
    return parser, builders


def parse(argv: Sequence[str] | None = None, prog: str | None = None) -> tuple[str, Any]:
    """The command named and its request; exits with status 2 on bad input."""
    parser, builders = build_parser(prog or invoked_as())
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
        return int(COMMANDS[name].run(request, console))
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
