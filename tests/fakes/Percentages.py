"""Recording stand-in for the host's simulated wheel (see fakehost)."""
from fakehost import answer


def spin_wheel():
    return answer("spin_wheel")
