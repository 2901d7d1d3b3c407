"""Benchmark of a game's length and a night of several games, side by side in one run:
  - stepping a game's chain forward spin by spin (game_length, strategy_length) against
    solving the same game (game_odds, strategy_odds), which the length's expected spins
    must match: the ratio says what the whole distribution of the spins costs over their
    mean;
  - a night of many games by term-by-term convolution against the same by Fourier
    transforms, on one game's final balances.
Each figure is the least CPU time of a few runs in this process. It prints one line per
case; it sets no target.

Run it in the project's environment:
    .venv/bin/python bench/length.py
"""
import time
from pathlib import Path

import drifting_lanterns_odds as odds

REPEATS = 3


def cpu(call):
    best = float("inf")
    for _ in range(REPEATS):
        start = time.process_time()
        result = call()
        best = min(best, time.process_time() - start)
    return best, result


LENGTHS = [
    ("drifting-lanterns", (1, 300, 30, 200), {"mode": "Conservative"}),
    ("drifting-lanterns", (0.1, 300, 30, 200), {"mode": "Conservative"}),
    ("martingale", (1, 300, 30, 200), {}),
    ("dalembert", (1, 300, 30, 200), {"bet": "dozen", "table_max": 20}),
    ("oscars-grind", (1, 300, 30, 200), {}),
    ("flat", (10, 20, 4000, 20), {"bet": "straight"}),
    ("labouchere", (1, 100, 20, 50), {}),
    ("labouchere", (1, 200, 80, 120), {}),
    ("labouchere", (1, 100, 30, 50), {"when_short": "restart"}),
    ("labouchere", (1, 100, 20, 50), {"when_short": "cap"}),
    ("reverse-labouchere", (1, 100, 40, 60), {"when_short": "cap"}),
    (Path(__file__).parents[1] / "examples" / "column-progression.toml", (1, 300, 30, 200), {}),
]


def main():
    print(f"{'game':<58} {'states':>9} {'spins':>8} {'solve s':>9} {'length s':>9} {'ratio':>7}")
    for name, args, options in LENGTHS:
        solve_time, solved = cpu(lambda: odds.strategy_odds(name, *args, **options))
        length_time, length = cpu(lambda: odds.strategy_length(name, *args, **options))
        assert abs(length.expected_spins - solved.expected_spins) <= 1e-9 * max(1.0, solved.expected_spins)
        label = f"{getattr(name, 'name', name)} {args} {options}"
        print(f"{label:<58} {length.states:>9,} {length.spins_stepped:>8,} {solve_time:>9.4f} {length_time:>9.4f} "
              f"{length_time / max(solve_time, 1e-9):>7.1f}")
    game = odds.game_odds(0.1, 300, 30, 200, mode="Conservative")
    print(f"\nnight of 100 games, one game of {len(game.final_balances):,} final balances:")
    direct_time, direct = cpu(lambda: odds.night(game.final_balances, 300, 100))
    saved = odds._DIRECT_MOST
    odds._DIRECT_MOST = 0
    try:
        fourier_time, fourier = cpu(lambda: odds.night(game.final_balances, 300, 100))
    finally:
        odds._DIRECT_MOST = saved
    assert (direct.p5, direct.median, direct.p95) == (fourier.p5, fourier.median, fourier.p95)
    print(f"  term by term {direct_time:.4f} s, by Fourier transforms {fourier_time:.4f} s, "
          f"ratio {direct_time / max(fourier_time, 1e-9):.1f}")


if __name__ == "__main__":
    main()
