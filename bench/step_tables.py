"""Benchmark of step tables (a player's own progression) in the exact-odds engine.

Measured side by side in one run, per game:
  - same chain: Paroli and 1-3-2-6 written as step tables against the built-in systems of
    the same name, whose figures they equal; the step table's time per state over the
    built-in's (target: about 1, "as fast as the named systems with as many states");
  - several bets: double streets plus a dozen (three bets a spin) against the same
    progression on the dozen alone (one bet a spin); time per state of the first over the
    second (target: about 1, the chain's moves are per distinct payout, not per pocket).
It checks first that each pair of the first kind gives the same chance of the goal.

Times are the CPU time of the calling thread, best of runs interleaved so that drifts of
the machine hit both sides alike. Run it with the project's environment:
    .venv/bin/python bench/step_tables.py [--repeat N]
"""
import argparse
import time

import drifting_lanterns_odds as odds
from drifting_lanterns_odds import step_table

GAMES = [(0.5, 300, 30, 200), (0.1, 300, 30, 200), (0.02, 300, 30, 200)]
DOZEN = list(range(25, 37))


def progression(stakes, up, down):
    return step_table.from_data({"steps": [{"bets": [{"bet": "red", "stake": k}], "up": up(i) + 1,
                                            "down": down(i) + 1} for i, k in enumerate(stakes)]})


def layout(several):
    steps = []
    for i, m in enumerate((1, 2, 4)):
        bets = [{"bet": "dozen", "pockets": DOZEN, "stake": 2 * m}]
        if several:
            bets += [{"bet": "six-line", "pockets": [1, 2, 3, 4, 5, 6], "stake": m},
                     {"bet": "six-line", "pockets": [7, 8, 9, 10, 11, 12], "stake": m}]
        steps.append({"bets": bets, "up": 1, "down": i + 2 if i < 2 else 1})
    return step_table.from_data({"steps": steps})


# (label, judged, reference): the judged one's time per state over the reference's.
PAIRS = [
    ("paroli", progression((1, 2, 4), lambda i: (i + 1) % 3, lambda i: 0), "paroli"),
    ("1-3-2-6", progression((1, 3, 2, 6), lambda i: (i + 1) % 4, lambda i: 0), "1-3-2-6"),
    ("three bets / one bet", layout(True), layout(False)),
]


def timed(name, game, repeat):
    best, got = float("inf"), None
    for _ in range(repeat):
        start = time.thread_time()
        got = odds.strategy_odds(name, *game)
        best = min(best, time.thread_time() - start)
    return best, got


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=5)
    repeat = parser.parse_args().repeat
    print(f"{'pair':22} {'game':22} {'states':>17} {'ns/state':>17} {'ratio':>6}")
    for label, judged, reference in PAIRS:
        for game in GAMES:
            times = {"judged": float("inf"), "reference": float("inf")}
            for _ in range(2):  # interleaved
                t, j = timed(judged, game, repeat)
                times["judged"] = min(times["judged"], t)
                t, r = timed(reference, game, repeat)
                times["reference"] = min(times["reference"], t)
            if isinstance(reference, str):
                assert abs(j.chance - r.chance) <= 1e-12, (label, game, j.chance, r.chance)
            per_j, per_r = times["judged"] / j.states * 1e9, times["reference"] / r.states * 1e9
            print(f"{label:22} {str(game):22} {j.states:>8} {r.states:>8} {per_j:>8.0f} {per_r:>8.0f} "
                  f"{per_j / per_r:>6.2f}")


if __name__ == "__main__":
    main()
