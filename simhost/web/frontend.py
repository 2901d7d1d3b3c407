"""The host's front end: a copy of the sample page with the strategy installed, served on
the loopback address, and the saved form that the plug-in reads back.

`install(folder)` copies the sample front end (index.html, scripts.js, style.css) into
`folder` and imports the installer `Add_strategy_Drifting_Lanterns` in a new interpreter
with `sys._MEIPASS` set to that folder, which is where the installer looks for the files
of a packed host. A new interpreter is needed because the installer does its work once per
process, at its first import.

`serve(folder, form_file, port)` serves the folder on 127.0.0.1, to this server's own pages
only (see origin.py). The page's strategy form posts to /submit; its fields are saved as
one JSON object into `form_file` (under %APPDATA%/Marrowfield_Roulette), written to a
temporary file first and then moved into place, so the plug-in never reads a half-written
form. Beside it the server serves the odds page at /odds/ (from page/, linked from the
served copy of the sample page) and the page's questions (api.py).
"""
from __future__ import annotations

import errno
import html
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from functools import partial
from http import HTTPStatus
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from typing import Any, Callable, Iterator, cast

from ..check import Refused
from ..table import Catalog
from . import api, body
from .api import Route
from .body import NotAccepted
from .cancel import Cancelled, Latest, gone
from .fields import StepRefused
from .doorman import Doorman
from .origin import foreign
from .workers import Busy, Job, Workers

SAMPLE_FILES = ("index.html", "scripts.js", "style.css")
INSTALLER = "Add_strategy_Drifting_Lanterns"
FORM_LIMIT = 64 * 1024  # bytes of a posted form or question
CONNECTIONS = 32  # connections served at once, a thread each; more are told to come back
READ_TIMEOUT = 10.0  # seconds a client may take to send each part of its request
RETRY_AFTER = 1  # seconds a busy server asks a client to wait
# Every answer: no other site may frame the pages (a click on Save tricked through an
# invisible frame), and no browser guesses a type other than the one sent.
SAFETY_HEADERS = (("X-Frame-Options", "DENY"), ("Content-Security-Policy", "frame-ancestors 'none'"),
                  ("X-Content-Type-Options", "nosniff"))
PAGE = Path(__file__).resolve().parent / "page"  # the odds page, served at /odds/
PAGE_FILES = {"": "index.html", "odds.js": "odds.js", "odds.css": "odds.css", "night.js": "night.js",
              "strategy.js": "strategy.js"}
# Styled in place (light on the header's dark ground): the sample's style sheet is the host's.
ODDS_LINK = ('<p class="odds-link" style="margin:0.25rem 0 0"><a href="/odds/" style="color:#fff">'
             'Exact odds of Drifting Lanterns</a></p>')


class FrontendError(Exception):
    """A failure to report in one line."""


def sample_folder() -> Path:
    """The sample front end: shipped inside the package, or beside it in a source tree."""
    package = Path(__file__).resolve().parent.parent
    for candidate in (package / "frontend", package.parent / "frontend"):
        if all((candidate / name).is_file() for name in SAMPLE_FILES):
            return candidate
    raise FrontendError("the sample front end was not found (looked in "
                        f"{package / 'frontend'} and {package.parent / 'frontend'})")


def install(folder: Path) -> list[str]:
    """Copies the sample front end into `folder` and runs the installer on it; returns the
    installer's printed lines (none when every snippet landed)."""
    sample = sample_folder()
    folder.mkdir(parents=True, exist_ok=True)
    for name in SAMPLE_FILES:
        shutil.copyfile(sample / name, folder / name)
    script = f"import sys; sys._MEIPASS = {str(folder.resolve())!r}; import {INSTALLER}"
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        last = (done.stderr.strip().splitlines() or ["no message"])[-1]
        raise FrontendError(f"the installer {INSTALLER} failed: {last}")
    link_odds_page(folder / "index.html")
    lines = done.stdout.splitlines()
    for line in lines:
        print(f"installer: {line}")
    print(f"Front end with the strategy installed: {folder}")
    return lines


def link_odds_page(page_file: Path) -> None:
    """Adds a link to the odds page to the served copy of the sample page, once."""
    page = page_file.read_text(encoding="utf-8")
    if ODDS_LINK in page:
        return
    end = "</header>" if "</header>" in page else "</body>"
    page_file.write_text(page.replace(end, ODDS_LINK + end, 1), encoding="utf-8")


def save_form(form_file: Path, fields: dict[str, object]) -> None:
    form_file.parent.mkdir(parents=True, exist_ok=True)
    fd, temporary = tempfile.mkstemp(dir=form_file.parent, prefix=".form_data.", suffix=".tmp")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            json.dump(fields, f, ensure_ascii=True)
        os.replace(temporary, form_file)
    except BaseException:
        Path(temporary).unlink(missing_ok=True)
        raise


def refusal(e: Refused) -> dict[str, object]:
    """A refusal as the page reads it: the field and why; a step table's names the step too."""
    if isinstance(e, StepRefused):
        return {"field": e.field, "error": e.message, "where": e.where, "step": e.step}
    return {"field": e.field, "error": e.message}


class FrontendHandler(SimpleHTTPRequestHandler):
    form_file: Path
    catalog: Catalog
    latest: Latest
    workers: Workers
    server_version = "simhost"  # and no version of Python: nothing a visitor needs
    timeout = READ_TIMEOUT  # a client that stops sending is let go, and its thread with it
    streaming = False  # a streamed answer has sent its status: a late failure only ends it

    def version_string(self) -> str:
        return self.server_version

    def log_message(self, format: str, *args: Any) -> None:  # noqa: A002 (the name http.server uses)
        if cast("FrontendServer", self.server).log_requests:
            super().log_message(format, *args)

    def end_headers(self) -> None:
        for name, value in SAFETY_HEADERS:
            self.send_header(name, value)
        super().end_headers()

    def guess_type(self, path: str | os.PathLike[str]) -> str:
        """The file's type; text with its character set."""
        kind = super().guess_type(path)
        textual = kind.startswith("text/") or kind in ("application/javascript", "application/json")
        return f"{kind}; charset=utf-8" if textual else kind

    def send_head(self) -> Any:
        try:
            return super().send_head()
        except ValueError:  # a path no file can have (an encoded NUL byte)
            self.send_error(HTTPStatus.NOT_FOUND)
            return None

    def parse_request(self) -> bool:
        """Every request, whatever its method and path, must come from this server's pages."""
        if not super().parse_request():
            return False
        problem = foreign(self.headers, cast("FrontendServer", self.server).server_port)
        if problem is not None:
            self.send_error(HTTPStatus.FORBIDDEN, problem)
            return False
        return True

    def do_GET(self) -> None:  # noqa: N802
        path = self.path.split("?")[0]
        if path == "/odds":
            self.send_response(HTTPStatus.MOVED_PERMANENTLY)
            self.send_header("Location", "/odds/")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path.startswith("/odds/"):
            self.send_page_file(path[len("/odds/"):])
        else:
            super().do_GET()

    def send_page_file(self, name: str) -> None:
        if name not in PAGE_FILES:
            self.send_error(HTTPStatus.NOT_FOUND)
            return
        file = PAGE / PAGE_FILES[name]
        self.send_body(HTTPStatus.OK, self.guess_type(str(file)), file.read_bytes())

    def send_body(self, status: HTTPStatus, content_type: str, content: bytes,
                  headers: tuple[tuple[str, str], ...] = ()) -> None:
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(content)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(content)

    def send_json(self, status: HTTPStatus, answer: object, headers: tuple[tuple[str, str], ...] = ()) -> None:
        self.send_body(status, "application/json", json.dumps(answer).encode("utf-8"), headers)

    def read_body(self) -> bytes | None:
        """The posted body, or None once the request was refused for its length."""
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            self.send_error(HTTPStatus.LENGTH_REQUIRED)
            return None
        if not 0 <= length <= FORM_LIMIT:
            self.send_error(HTTPStatus.REQUEST_ENTITY_TOO_LARGE)
            return None
        return self.rfile.read(length)  # a client that stops sending times out (READ_TIMEOUT)

    def do_POST(self) -> None:  # noqa: N802 (the name http.server calls)
        path = self.path.split("?")[0]
        if path in api.ROUTES:
            self.answer(path, api.ROUTES[path])
            return
        if path != "/submit":
            self.send_error(HTTPStatus.NOT_FOUND, "only the strategy form can be posted, to /submit")
            return
        posted = self.read_body()
        if posted is None:
            return
        try:
            fields = body.form(posted, self.headers.get("Content-Type", ""))
        except NotAccepted as e:
            self.send_error(HTTPStatus.BAD_REQUEST, f"not a form: {e}")
            return
        rows = "".join(f"<li>{html.escape(str(k))}: {html.escape(str(v))}</li>" for k, v in fields.items())
        page = ("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Saved</title>"
                "<link rel=\"stylesheet\" href=\"style.css\"></head><body><div class=\"app\">"
                "<main class=\"app-main\"><section class=\"card\"><h1>Strategy form saved</h1>"
                f"<ul id=\"saved\">{rows}</ul><p>A game started with "
                "<code>python -m simhost play --form</code> plays with it.</p>"
                "<p><a href=\"/\">Back to the form</a></p></section></main></div></body></html>").encode("utf-8")
        # The reply is made before the write: what is saved has been answered for.
        save_form(self.form_file, fields)
        self.send_body(HTTPStatus.OK, "text/html; charset=utf-8", page)

    def answer(self, path: str, route: Route) -> None:
        """A question of the odds page, worked out by a solver worker: its figures, the
        refusal (400) naming the field, or 503 while every worker is taken."""
        posted = self.read_body()
        if posted is None:
            return
        try:
            asked = body.json_object(posted)
        except NotAccepted as e:
            self.send_json(HTTPStatus.BAD_REQUEST, {"field": None, "error": f"the question is refused: {e}"})
            return
        page = str(asked["page"]) if asked.get("page") else None
        ticket = self.latest.start(page, path, self.connection)
        catalog = self.catalog
        job = Job(lambda job: route.run(asked, catalog, job), ticket)
        cancelled: bool = False
        reply: tuple[HTTPStatus, object, tuple[tuple[str, str], ...]] | None = None
        try:
            self.workers.submit(job)
            results = job.results()
            if route.streamed:
                self.stream(results)
            else:
                reply = HTTPStatus.OK, next(results)[1], ()
        except Busy:
            reply = (HTTPStatus.SERVICE_UNAVAILABLE,
                     {"field": None, "error": "the server is busy with other solves; ask again in a moment"},
                     (("Retry-After", str(RETRY_AFTER)),))
        except Refused as e:
            reply = HTTPStatus.BAD_REQUEST, refusal(e), ()
        except Cancelled as e:
            cancelled, reply = True, (HTTPStatus.CONFLICT, {"error": str(e)}, ())
        except (BrokenPipeError, ConnectionResetError):
            cancelled = True
        finally:
            self.latest.finish(page, path, ticket, cancelled=cancelled)
        # Answered once the request is no longer counted as running, so that whoever reads
        # the answer sees the server as it is after it.
        if reply is not None and not self.streaming and not (cancelled and gone(self.connection)):
            try:
                self.send_json(*reply)
            except (BrokenPipeError, ConnectionResetError):
                pass

    def stream(self, results: Iterator[tuple[str, Any]]) -> None:
        kind, first = next(results)  # a refusal comes before the first line, while a status can still be sent
        self.send_response(HTTPStatus.OK)
        self.send_header("Content-Type", "application/x-ndjson")
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.close_connection = True
        self.streaming = True
        try:
            while kind == "line":
                self.wfile.write(json.dumps(first).encode("utf-8") + b"\n")
                self.wfile.flush()
                kind, first = next(results)
        except Refused as e:  # found once the stream had begun: its last line
            self.wfile.write(json.dumps(refusal(e)).encode("utf-8") + b"\n")
        except Cancelled as e:
            if not gone(self.connection):
                self.wfile.write(json.dumps({"cancelled": str(e)}).encode("utf-8") + b"\n")
            raise


# accept() failures that only time cures: the process or the system is out of descriptors
# or buffers. The listening socket stays readable meanwhile, so the loop waits before it
# tries again instead of spinning.
OUT_OF_RESOURCES = {errno.EMFILE, errno.ENFILE, errno.ENOBUFS, errno.ENOMEM}
BACKOFF_FIRST, BACKOFF_MOST = 0.05, 1.0  # seconds


class FrontendServer(ThreadingHTTPServer):
    """A thread per connection, at most CONNECTIONS at once (the `doorman` tells the others
    to come back), so that a long solve holds up no other request; the solves themselves run
    on `workers`. `latest` holds the solves running, per page and question."""

    latest: Latest
    workers: Workers
    doorman: Doorman
    request_queue_size = 64  # connections the system holds until they are accepted
    log_requests = False
    pause: Callable[[float], None] = staticmethod(time.sleep)

    connections = CONNECTIONS

    def server_activate(self) -> None:
        super().server_activate()
        self.counted = threading.Lock()
        self.serving = 0  # connections being served, a thread each
        self.backoff = BACKOFF_FIRST

    def get_request(self) -> tuple[socket.socket, Any]:
        try:
            got = super().get_request()
        except OSError as e:
            if e.errno in OUT_OF_RESOURCES:
                self.pause(self.backoff)
                self.backoff = min(self.backoff * 2, BACKOFF_MOST)
            raise
        self.backoff = BACKOFF_FIRST
        return got

    def process_request(self, request: Any, client_address: Any) -> None:
        with self.counted:
            room = self.serving < self.connections
            self.serving += room
        if not room:
            self.doorman.turn_away(request)  # told to come back, on the doorman's one thread
            return
        super().process_request(request, client_address)

    def process_request_thread(self, request: Any, client_address: Any) -> None:
        try:
            super().process_request_thread(request, client_address)
        finally:
            with self.counted:
                self.serving -= 1

    def server_close(self) -> None:
        super().server_close()
        self.workers.close()
        self.doorman.close()


def make_server(folder: Path, form_file: Path, port: int, catalog: Catalog | None = None, *,
                workers: Workers | None = None, connections: int = CONNECTIONS,
                read_timeout: float = READ_TIMEOUT, log_requests: bool = False) -> FrontendServer:
    latest = Latest()
    handler: type[FrontendHandler] = type("Handler", (FrontendHandler,), {
        "form_file": form_file, "latest": latest, "catalog": catalog or Catalog.load(), "timeout": read_timeout})
    server_class: type[FrontendServer] = type("Server", (FrontendServer,), {
        "connections": connections, "log_requests": log_requests})
    try:
        server = server_class(("127.0.0.1", port), partial(handler, directory=str(folder)))
    except OSError as e:
        raise FrontendError(f"cannot serve on 127.0.0.1:{port}: {e.strerror or e}") from None
    server.latest = latest
    # Started once the port is the server's.
    server.workers = handler.workers = workers or Workers()
    server.doorman = Doorman(RETRY_AFTER)
    return server


def serve(folder: Path, form_file: Path, port: int, catalog: Catalog | None = None, *,
          log_requests: bool = False) -> None:
    server = make_server(folder, form_file, port, catalog, log_requests=log_requests)
    with server:
        address = f"http://127.0.0.1:{server.server_address[1]}"
        print(f"Serving the front end at {address}/ "
              f"(the form is saved to {form_file}; Ctrl+C stops)", flush=True)
        print(f"The exact odds of a game, as you type: {address}/odds/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            print("\nstopped")
