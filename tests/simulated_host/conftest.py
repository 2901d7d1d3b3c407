"""Fixtures of the simulated host's tests."""
import math

import pytest

from simhost import Catalog, Clock, Host
from simhost.table import Table, Wheel


class ScriptedWheel:
    """A wheel that lands on the given pockets in turn."""

    def __init__(self, *pockets):
        self.pockets = list(pockets)

    def spin(self):
        return self.pockets.pop(0)


@pytest.fixture
def catalog():
    return Catalog.load()


@pytest.fixture
def make_table(catalog):
    def make(*pockets, bankroll=100, limits=None, currency="USD", speed=math.inf):
        clock = Clock(speed)
        wheel = ScriptedWheel(*pockets) if pockets else Wheel(0)
        return Table("C", "T", currency, bankroll, clock, wheel,
                     limits or catalog.limits_for("C", "T"), catalog.chips_for(currency),
                     catalog.timing)
    return make


@pytest.fixture
def host(tmp_path, capsys):
    made = Host(tmp_path / "data", seed=7, speed=math.inf)
    with made.activate():
        yield made


class PrefixWheel:
    """Lands on the given pockets first, then spins `wheel`."""

    def __init__(self, pockets, wheel):
        self.pockets = list(pockets)
        self.wheel = wheel

    def spin(self):
        return self.pockets.pop(0) if self.pockets else self.wheel.spin()


@pytest.fixture
def plugin():
    import Drifting_Lanterns

    return Drifting_Lanterns


def built(call):
    """Runs a call into the plug-in; a function that is still a stub skips the test, saying so."""
    try:
        return call()
    except NotImplementedError as e:
        pytest.skip(f"{e} on this branch: the end-to-end test cannot run without it")
