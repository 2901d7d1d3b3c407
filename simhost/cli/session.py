"""What every command runs in: the simulated host with its catalog and data folder, the
plug-in (imported when first needed) and the console; and the errors a command ends with."""
from __future__ import annotations

import contextlib
import functools
import os
from dataclasses import dataclass
from pathlib import Path
from types import ModuleType
from typing import Any, Callable, Iterator, TextIO

from ..host import Host, install
from ..table import Catalog, CatalogError
from .. import check
from ..check import Refused
from .printing import Console
from .requests import HostSetting


class UserError(Exception):
    """A failure to report in one line, without a traceback."""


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
def open_session(setting: HostSetting, console: Console, *, speed: float = 1.0,
                 writes: bool = True) -> Iterator[Session]:
    """The command's session, once its catalog is read and, when it `writes`, its data
    folder is there; either refused in one line."""
    try:
        catalog = Catalog.load(setting.config)
    except CatalogError as e:
        raise Refused("config", str(e)) from None
    data = setting.data
    if writes:
        check.data_folder(data)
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


@contextlib.contextmanager
def host_writes_to(host: Host, stream: TextIO) -> Iterator[None]:
    previous = host.stream
    host.stream = stream
    try:
        yield
    finally:
        host.stream = previous
