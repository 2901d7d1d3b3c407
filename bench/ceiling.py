"""Benchmark of the ceiling (drifting_lanterns_odds.best_odds).

  - The game of base unit 1, balance 300, goal 30, loss limit 200, with no table limit and
    with a table limit of 50: each solve's time (the least of a few runs) beside the time of
    bold play's own chain (strategy_odds("bold", ...)) of the same game in the same run,
    their ratio, and whether the ceiling's solve stays under the target of a second.
  - A ladder of games growing by a factor each rung, with and without a table limit: the
    balances, the (balance, bet, stake) actions weighed, the value sweeps and policy rounds
    the solve took, its time, and its time per action per pass over the actions (value
    sweeps + policy rounds + the three passes of the tie-break and the certificate), which
    stays about flat when the cost grows as balances x actions.
It prints one line per case and exits with status 1 when the target is missed.

Run it in the project's environment:  .venv/bin/python bench/ceiling.py [--quick]
(--quick stops the ladder two rungs earlier).
"""
import argparse
import sys
import time

import drifting_lanterns_odds as odds

TARGET_SECONDS = 1.0
GAME = (1, 300, 30, 200)
LIMITS = (None, 50)
LADDER = [1, 2, 4, 8, 16, 32]  # scales of (1, 300, 30, 200); the table limit scales with them


def timed(call, repeat):
    """The least wall time of `repeat` calls, and the last result."""
    best, result = float("inf"), None
    for _ in range(repeat):
        start = time.perf_counter()
        result = call()
        best = min(best, time.perf_counter() - start)
    return best, result


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true")
    quick = parser.parse_args().quick
    missed = False
    print(f"The ceiling of {GAME} (base unit, balance, goal, loss limit), beside bold play's chain:")
    for limit in LIMITS:
        seconds, best = timed(lambda: odds.best_odds(*GAME, table_max=limit), 5)
        bold_seconds, bold = timed(lambda: odds.strategy_odds("bold", *GAME, table_max=limit, when_short="cap"), 5)
        met = seconds < TARGET_SECONDS
        missed |= not met
        print(f"  table limit {limit or 'none':>4}: ceiling {best.chance:.6f} in {seconds * 1e3:8.2f} ms "
              f"({best.actions:,} actions, {best.value_sweeps} value sweeps, {best.policy_rounds} policy rounds); "
              f"bold play {bold.chance:.6f} in {bold_seconds * 1e3:6.2f} ms; ratio {seconds / bold_seconds:6.1f}x; "
              f"target under {TARGET_SECONDS:g} s {'met' if met else 'MISSED'}")
    print("Cost against balances x actions (scale k: base unit 1, balance 300k, goal 30k, loss limit 200k):")
    print(f"  {'k':>3} {'limit':>6} {'balances':>9} {'actions':>13} {'passes':>6} {'seconds':>9} {'ns/action/pass':>15}")
    for k in LADDER[:-2] if quick else LADDER:
        for limit in (None, 50 * k):
            game = (1, 300 * k, 30 * k, 200 * k)
            seconds, best = timed(lambda: odds.best_odds(*game, table_max=limit), 1 if k >= 8 else 3)
            passes = best.value_sweeps + best.policy_rounds + 3
            per = seconds / (best.actions * passes) * 1e9
            print(f"  {k:>3} {limit or 'none':>6} {len(best.stakes):>9,} {best.actions:>13,} {passes:>6} "
                  f"{seconds:>9.3f} {per:>15.2f}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
