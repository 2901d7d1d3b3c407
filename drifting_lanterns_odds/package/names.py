"""The words a player reads for the engine's identifiers: each betting system's display
name, and a mode's. The identifiers (the engine's SYSTEMS, MODES) stay the words of options,
requests and files; these are the words of tables and charts."""
from __future__ import annotations

# Keyed by the identifiers of SYSTEMS (and of the systems some builds add to it).
SYSTEM_NAMES: dict[str, str] = {
    "flat": "Flat",
    "martingale": "Martingale",
    "grand-martingale": "Grand Martingale",
    "dalembert": "d'Alembert",
    "fibonacci": "Fibonacci",
    "oscars-grind": "Oscar's Grind",
    "paroli": "Paroli",
    "1-3-2-6": "1-3-2-6",
    "bold": "Bold play",
    "labouchere": "Labouchère",
    "reverse-labouchere": "Reverse Labouchère",
    "drifting-lanterns": "Drifting Lanterns",
    # Not a system: the best any way of betting can do, heading a comparison.
    "best-possible": "Best possible (any bet)",
}


def display_name(system: str, mode: str | None = None) -> str:
    """'Oscar's Grind', or with a mode 'Drifting Lanterns (Normal mode)'. An identifier
    without a display name raises KeyError."""
    name = SYSTEM_NAMES[system]
    return name if mode is None else f"{name} ({mode} mode)"
