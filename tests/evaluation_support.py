"""Spin sources and runners shared by the tests of the simulated game, the estimate and the
base unit search."""
import random

import Percentages
import pytest

from reference import simulation


class Wheel:
    """A counted spin source: first the scripted results, then those of a seeded generator
    (or the last scripted result forever). Raises `StopSpinning` after `limit` spins, so a
    game that would run away ends the same way for every implementation."""

    def __init__(self, *script, seed=None, limit=200_000):
        self.script = list(script)
        self.rng = random.Random(seed) if seed is not None else None
        self.limit = limit
        self.spins = 0

    def __call__(self):
        if self.spins >= self.limit:
            raise StopSpinning(self.spins)
        self.spins += 1
        if self.script:
            return self.script.pop(0) if len(self.script) > 1 or self.rng else self.script[0]
        return self.rng.randint(0, 36)


class StopSpinning(Exception):
    pass


@pytest.fixture(autouse=True)
def restore_spin_wheel(monkeypatch):
    """Whatever a test installs as `Percentages.spin_wheel` is undone after it."""
    monkeypatch.setattr(Percentages, "spin_wheel", Percentages.spin_wheel)


def spin_with(source):
    Percentages.spin_wheel = source
    return source


def outcome(call):
    """The value of `call()`, or the type and text of what it raised."""
    try:
        return call()
    except Exception as error:  # compared, not hidden
        return type(error), str(error)


def games_of(simulator, amounts, wheel, games):
    """The outcomes of up to `games` games (the first error ends them) and the spins used."""
    outcomes = []
    for _ in range(games):
        outcomes.append(outcome(lambda: simulator(*amounts)))
        if not isinstance(outcomes[-1], str):
            break
    return outcomes, wheel.spins


def reference_simulator(*amounts, **rules):
    """The reference game, looking up `Percentages.spin_wheel` for every spin."""
    return simulation.simulator(lambda: Percentages.spin_wheel(), *amounts, **rules)


def ours_and_reference(dl, amounts, make_wheel, games=1):
    """Plays the same games with the module and with the reference rendering, each on a
    fresh copy of the same spin source; returns both (outcomes, spins)."""
    wheel = spin_with(make_wheel())
    ours = games_of(dl.Drifting_Lanterns_Simulator, amounts, wheel, games)
    wheel = spin_with(make_wheel())
    theirs = games_of(reference_simulator, amounts, wheel, games)
    return ours, theirs
