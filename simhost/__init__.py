"""simhost: a simulated host for the Drifting Lanterns plug-in.

It provides the three host modules the plug-in imports (`Rotaplay`, `Live_Graph`,
`Percentages`) backed by a simulated table, an SQLite record store, an e-mail outbox and
PNG charts, and a command line (`python -m simhost --help`). See README.md in this folder.
"""
from __future__ import annotations

import importlib
from typing import Any

__all__ = ["Catalog", "Clock", "HOST_MODULES", "Host", "attach", "current", "install"]

# Where each public name lives. They are imported at first use, so that a light submodule
# (the host protocol, which the tests' stand-ins read) loads without the table, its
# decimals and its charts.
_HOMES = {"Catalog": ".table.catalog", "Clock": ".table.clock", "HOST_MODULES": ".host.session",
          "Host": ".host.session", "attach": ".host.session", "current": ".host.session",
          "install": ".host.session"}


def __getattr__(name: str) -> Any:
    if name not in _HOMES:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    value = getattr(importlib.import_module(_HOMES[name], __name__), name)
    globals()[name] = value
    return value


def __dir__() -> list[str]:
    return sorted(set(globals()) | set(__all__))
