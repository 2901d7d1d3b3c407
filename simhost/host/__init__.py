"""The host's side of the plug-in: the three host modules, the session, the protocol, the plug-in's captured output, records, outbox and live chart."""
from typing import TYPE_CHECKING

from .._exports import lazy

if TYPE_CHECKING:  # what the type checker reads: at run time each name loads at first use
    from .capture import PluginLines as PluginLines
    from .live_chart import LiveGraph as LiveGraph, StatusTerminal as StatusTerminal
    from .outbox import Outbox as Outbox, check_address as check_address
    from .protocol import MODULES as HOST_MODULES
    from .records import Records as Records
    from .session import (GameRecord as GameRecord, Host as Host, attach as attach, current as current,
                          format_time as format_time, install as install)

# Loaded at first use: the protocol, which the tests' stand-ins read, loads without the
# table and its decimals.
__getattr__, __dir__ = lazy(__name__, {
    "Host": ".session", "GameRecord": ".session", "attach": ".session", "install": ".session",
    "current": ".session", "format_time": ".session", "HOST_MODULES": ".session",
    "LiveGraph": ".live_chart", "StatusTerminal": ".live_chart", "PluginLines": ".capture",
    "Outbox": ".outbox", "check_address": ".outbox", "Records": ".records",
})
