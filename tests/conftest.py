import os
import sys

import pytest

FAKES = os.path.join(os.path.dirname(__file__), "fakes")
# The project's root: the plain Python renderings (`reference`), which the benchmarks use too.
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
for folder in (ROOT, FAKES):
    if folder not in sys.path:
        sys.path.insert(0, folder)

import fakehost  # noqa: E402

# Helpers whose checks should explain themselves when they fail.
pytest.register_assert_rewrite("fresh_interpreter")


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
    """The figures of the reliability checks (fuzzing, fault injection, leak check), for
    those of them that ran."""
    oddities = sys.modules.get("oddities")
    if oddities is None:
        return
    write = terminalreporter.write_line
    stats = oddities.FUZZ_STATS
    if stats["calls"]:
        write(f"fuzzing: {stats['calls']} calls of {len(stats['functions'])} functions with arbitrary "
              f"arguments ({stats['returned']} returned, {stats['raised']} raised an exception, "
              f"{stats['timed out']} of them the timer's), no crash")
        if stats["timed out"]:
            write("fuzzing: calls cut short by the timer were calls of "
                  + ", ".join(sorted(stats["timed out in"])))
        returned = stats.get("returned by", {})
        write("fuzzing: calls that returned, per function: "
              + ", ".join(f"{name} {count}" for name, count in sorted(returned.items())))
    if oddities.FAULTS["injected"]:
        write(f"fault injection: {oddities.FAULTS['injected']} faults and interrupts injected, "
              "each one reached the caller unchanged")
    figures = oddities.LEAK_FIGURES
    if figures:
        cleanest = max(min(growth) for _, growth in figures.values())
        largest = max(max(growth) for _, growth in figures.values())
        calls = sum(n * len(growth) for n, growth in figures.values())
        counted = "" if sys.getallocatedblocks() else " (blocks not counted: objects come from malloc)"
        write(f"leak check: {len(figures)} cases, {calls} measured calls; the cleanest round of each "
              f"case grew by at most {cleanest} blocks, any round by at most {largest}{counted}; "
              "reference counts of the arguments unchanged")
