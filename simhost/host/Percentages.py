"""The simulated host's wheel module, imported by the plug-in as `Percentages`."""
from .session import current


def spin_wheel() -> int:
    """The pocket of one spin of the running host's fair single-zero wheel (0 to 36)."""
    return current().spin_wheel()
