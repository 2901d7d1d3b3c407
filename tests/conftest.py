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
