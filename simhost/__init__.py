"""simhost: a simulated host for the Drifting Lanterns plug-in.

It provides the three host modules the plug-in imports (`Rotaplay`, `Live_Graph`,
`Percentages`) backed by a simulated table, an SQLite record store, an e-mail outbox and
PNG charts, and a command line (`python -m simhost --help`). See README.md in this folder.
"""
from __future__ import annotations

from ._exports import lazy

__all__ = ["Catalog", "Clock", "HOST_MODULES", "Host", "attach", "current", "install"]

# Loaded at first use, so that a light submodule (the host protocol, which the tests'
# stand-ins read) loads without the table, its decimals and its charts.
__getattr__, __dir__ = lazy(__name__, {
    "Catalog": ".table.catalog", "Clock": ".table.clock", "HOST_MODULES": ".host.session",
    "Host": ".host.session", "attach": ".host.session", "current": ".host.session",
    "install": ".host.session"})
