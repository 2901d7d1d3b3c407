"""The host's side of the plug-in: the three host modules, the session, the protocol, the plug-in's captured output, records, outbox and live chart."""
from .._exports import lazy

# Loaded at first use: the protocol, which the tests' stand-ins read, loads without the
# table and its decimals.
__getattr__, __dir__ = lazy(__name__, {
    "Host": ".session", "GameRecord": ".session", "attach": ".session", "install": ".session",
    "current": ".session", "format_time": ".session", "HOST_MODULES": ".session",
    "LiveGraph": ".live_chart", "StatusTerminal": ".live_chart", "PluginLines": ".capture",
    "Outbox": ".outbox", "check_address": ".outbox", "Records": ".records",
})
