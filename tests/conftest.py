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
