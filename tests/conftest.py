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


def run_python(code, *, env=None, cwd=None):
    """Runs `code` in a fresh interpreter with the fake host on the path."""
    import subprocess

    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(filter(None, [FAKES, environment.get("PYTHONPATH")]))
    environment.update(env or {})
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=environment, cwd=cwd, timeout=120)


# Counts of the fuzzing tests (test_fuzz.py), reported at the end of the run.
FUZZ_STATS = {"calls": 0, "returned": 0, "raised": 0, "functions": set()}


def pytest_terminal_summary(terminalreporter):
    if FUZZ_STATS["calls"]:
        terminalreporter.write_line(
            f"fuzzing: {FUZZ_STATS['calls']} calls of {len(FUZZ_STATS['functions'])} functions "
            f"with arbitrary arguments ({FUZZ_STATS['returned']} returned, "
            f"{FUZZ_STATS['raised']} raised an exception), no crash")
