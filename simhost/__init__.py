"""simhost: a simulated host for the Drifting Lanterns plug-in.

It provides the three host modules the plug-in imports (`Rotaplay`, `Live_Graph`,
`Percentages`) backed by a simulated table, an SQLite record store, an e-mail outbox and
PNG charts, and a command line (`python -m simhost --help`). See README.md in this folder.
"""
from .catalog import Catalog
from .clock import Clock
from .session import HOST_MODULES, Host, attach, current, install

__all__ = ["Catalog", "Clock", "HOST_MODULES", "Host", "attach", "current", "install"]
