"""The host protocol (simhost.host.protocol) is the one description of the host's operations: the
simulated host's modules implement exactly it, the recording stand-ins are made from it, and
the plug-in calls nothing else."""
import contextlib
import importlib
import inspect
import io

import fakehost
import pytest
from simhost.host import protocol

from oddities import FakeTime, bound

KIND = inspect.Parameter


def expected_parameters(operation):
    """Name, kind and default of each parameter: every one is required."""
    return ([(name, KIND.POSITIONAL_OR_KEYWORD, KIND.empty) for name in operation.parameters]
            + [(name, KIND.KEYWORD_ONLY, KIND.empty) for name in operation.keyword_only])


def parameters(function, method=False):
    listed = [(p.name, p.kind, p.default) for p in inspect.signature(function).parameters.values()]
    return listed[1:] if method else listed


def own_members(module):
    """The public functions and classes the module defines itself (not those it imports)."""
    return {name: value for name, value in vars(module).items()
            if not name.startswith("_") and callable(value)
            and getattr(value, "__module__", None) == module.__name__}


HOSTS = {"simulated host": "simhost.host.{}", "recording stand-ins": "{}"}


@pytest.mark.parametrize("module", protocol.MODULES)
@pytest.mark.parametrize("host", HOSTS.values(), ids=HOSTS.keys())
def test_host_modules_offer_exactly_the_protocol(host, module):
    implementation = importlib.import_module(host.format(module))
    operations = protocol.of_module(module)
    members = own_members(implementation)
    assert list(members) == [op.name for op in operations]
    for operation in operations:
        assert parameters(members[operation.name]) == expected_parameters(operation), operation.name
    if module == "Live_Graph":
        window = members[protocol.WINDOW]
        for operation in protocol.of_window():
            method = getattr(window, operation.name)
            assert parameters(method, method=True) == expected_parameters(operation), operation.name


class Recording:
    """Stands in for a host module, or for a window: notes every attribute the plug-in fetches
    from it and hands out the stand-in's own (a window it makes is recorded in turn)."""

    def __init__(self, kind, target, fetched):
        self._kind, self._target, self._fetched = kind, target, fetched

    def __getattr__(self, name):
        self._fetched.append((self._kind, name))
        value = getattr(self._target, name)
        if self._kind == "Live_Graph" and name == protocol.WINDOW:
            return lambda *args: Recording("window", value(*args), self._fetched)
        return value


def test_the_plugin_calls_only_operations_of_the_protocol_each_as_listed(dl):
    # A game that waits for the table, opens the window, loses up to step 5 (squares, a
    # double and extra doubles) and stops at the table's limit, whose outcome asks for the
    # limits again; then a search for the base unit, which spins the simulated wheel.
    fetched = []
    modules = {name: Recording(name, importlib.import_module(name), fetched) for name in protocol.MODULES}
    fakehost.script.update(is_light=fakehost.seq(True, False), result_check=fakehost.seq(30, 23, 14, 14, 14),
                           max_bets=[0.1, 1, 5, 10, 0.5, 72])
    with bound(dl, time=FakeTime(), **modules), contextlib.redirect_stdout(io.StringIO()):
        dl.Drifting_Lanterns_Strategy("Casino", "Table", "USD", 1, 100, 1000, 1000, ["DL FTW", "Normal"],
                                      "to@example.com", "v1", True)
        assert fakehost.calls("save_data")[0][1][0][7] == "Table Limit"
        dl.Drifting_Lanterns_Optimal_Base_Unit("Casino", "Table", "USD", 100, 10, 50, "someone")

    # Every call went through a stand-in made from the protocol, so its arguments fit the
    # operation's parameters; and every operation listed is one the plug-in calls.
    listed = {(op.module if not op.on_window else "window", op.name) for op in protocol.OPERATIONS}
    assert set(fetched) == listed
    assert {name for name, _, _ in fakehost.log} == {op.name for op in protocol.OPERATIONS}
    assert set(fakehost.DEFAULTS) <= {op.name for op in protocol.OPERATIONS}
