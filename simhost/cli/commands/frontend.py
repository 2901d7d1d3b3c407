"""frontend: the sample front end with the strategy installed, served on 127.0.0.1."""
from __future__ import annotations

import argparse
from dataclasses import dataclass
from pathlib import Path

from ...web import frontend
from ..arguments import Build, host_setting, port
from ..printing import Console
from ..requests import HostSetting
from ..session import UserError, form_path, open_session
from ..status import Status

DESCRIPTION = ("Copies the sample front end into a folder, runs the installer against it and serves it "
               "on 127.0.0.1. Submitting the strategy form saves it where 'play --form' reads it.")


@dataclass(frozen=True)
class Request:
    folder: Path | None = None  # None: DATA/frontend
    port: int = 8000
    serve: bool = True
    log_requests: bool = False
    host: HostSetting = HostSetting()


def arguments(parser: argparse.ArgumentParser) -> Build:
    parser.add_argument("--dir", type=Path, metavar="DIR",
                        help="folder for the front end (default: DATA/frontend)")
    parser.add_argument("--port", type=port, default=Request.port,
                        help=f"port on 127.0.0.1 (default: {Request.port}; 0 picks a free one)")
    parser.add_argument("--no-serve", dest="serve", action="store_false",
                        help="install only, do not serve")
    parser.add_argument("--log-requests", action="store_true",
                        help="print a line for every request the server answers")
    host_of = host_setting(parser)
    return lambda args: Request(folder=args.dir, port=args.port, serve=args.serve,
                                log_requests=args.log_requests, host=host_of(args))


def run(request: Request, console: Console) -> int:
    try:
        with open_session(request.host, console) as session:
            folder = request.folder or session.host.data_dir / "frontend"
            frontend.install(folder)
            if request.serve:
                try:
                    frontend.serve(folder, form_path(), request.port, session.host.catalog,
                                   log_requests=request.log_requests)
                except frontend.FrontendError as e:
                    # A port of its own that cannot be had (taken, or not allowed): any free one will do.
                    hint = "; --port 0 serves on a free port" if request.port != 0 else ""
                    raise UserError(f"{e}{hint}") from None
    except frontend.FrontendError as e:
        raise UserError(str(e)) from None
    return Status.DONE
