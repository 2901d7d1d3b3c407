import os
import sys

import pytest

FAKES = os.path.join(os.path.dirname(__file__), "fakes")
if FAKES not in sys.path:
    sys.path.insert(0, FAKES)

import fakehost  # noqa: E402


@pytest.fixture(autouse=True)
def fresh_host():
    """Each test starts with an empty call log and the default answers."""
    fakehost.reset()
    yield fakehost
    fakehost.reset()


@pytest.fixture
def dl():
    import Drifting_Lanterns

    return Drifting_Lanterns


def pytest_terminal_summary(terminalreporter):
    """The count of the fuzzing tests (test_fuzz.py), when they ran."""
    oddities = sys.modules.get("oddities")
    if oddities is not None and oddities.FUZZ_STATS["calls"]:
        stats = oddities.FUZZ_STATS
        terminalreporter.write_line(
            f"fuzzing: {stats['calls']} calls of {len(stats['functions'])} functions with arbitrary "
            f"arguments ({stats['returned']} returned, {stats['raised']} raised an exception, "
            f"{stats['timed out']} of them the timer's), no crash")
        if stats["timed out"]:
            terminalreporter.write_line(
                "fuzzing: calls cut short by the timer were calls of "
                + ", ".join(sorted(stats["timed out in"])))
        returned = stats.get("returned by", {})
        terminalreporter.write_line(
            "fuzzing: calls that returned, per function: "
            + ", ".join(f"{name} {count}" for name, count in sorted(returned.items())))
