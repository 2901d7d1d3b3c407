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
the machine hit both sides alike.

Then straight-up step tables (a win jumps 35 stakes up: the chains that fill in most), each
solved in a child process of its own: the process's CPU time, its peak resident memory less
that before the solve, and the longest gap between two calls of the progress callback
(which the engine makes at most every 0.1 s: a gap well past that is work without a
tick, which Ctrl-C and a cancellation wait out), and the time per state over that of the
named flat system on a straight up with about as many states. With --baseline PYTHON
(an older install's interpreter) the same children run there too, side by side, and the
ratio baseline / now is shown (their chances of the goal checked equal to 1e-12 first). Last, Ctrl-C is sent into the largest one's solve at a few
moments: the seconds until it stopped.

Run it with the project's environment:
    .venv/bin/python bench/step_tables.py [--repeat N] [--baseline PYTHON] [--quick]
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time

import drifting_lanterns_odds as odds
from drifting_lanterns_odds import step_table

import interrupt  # bench/interrupt.py, beside this script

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


def straight_up(steps=5):
    """A straight up on 17 tripled after each loss, `steps` times, back to the first stake
    after a win (as data, for a child of any install)."""
    return {"steps": [{"bets": [{"bet": "straight", "pockets": [17], "stake": 3 ** i}], "up": 1,
                       "down": (i + 1) % steps + 1} for i in range(steps)], "wheel": "single"}


# (label, step table, terms, the named flat system's terms on a straight up with about as
# many states, whether --quick keeps it).
STRAIGHT = [
    ("straight up x3, 20k", straight_up(), (1, 2000, 2000, 2000), (1, 10000, 10000, 10000), True),
    ("straight up x3, 200k", straight_up(), (1, 20000, 20000, 20000), (1, 100000, 100000, 100000), False),
]


def memory(field):
    with open("/proc/self/status") as status:
        return int(re.search(field + r":\s*(\d+) kB", status.read()).group(1)) * 1024


def child(case):
    """In a child: one solve, its CPU time, added peak memory and longest progress gap."""
    import drifting_lanterns_odds as odds
    from drifting_lanterns_odds import step_table as tables

    name, terms, options = json.loads(case)
    game = tables.from_data(name) if isinstance(name, dict) else name
    calls = []
    before, started = memory("VmRSS"), time.process_time()
    try:
        got = odds.strategy_odds(game, *terms, progress=lambda done, total: calls.append(time.perf_counter()),
                                 **options)
        out = {"states": got.states, "chance": got.chance}
    except ValueError as refused:
        out = {"refused": str(refused).split(":")[0]}
    out["seconds"] = time.process_time() - started
    out["added"] = memory("VmHWM") - before
    out["gap"] = max((b - a for a, b in zip(calls, calls[1:])), default=0.0)
    print(json.dumps(out))


def run(python, case):
    done = subprocess.run([python, os.path.abspath(__file__), "--child", json.dumps(case)], capture_output=True,
                          text=True)
    if done.returncode != 0:
        return {"refused": done.stderr.strip().splitlines()[-1] if done.stderr.strip() else "failed"}
    return json.loads(done.stdout.strip().splitlines()[-1])


def interrupted(case):
    """In a child: solves until Ctrl-C, printing when the interrupt came through."""
    import drifting_lanterns_odds as odds
    from drifting_lanterns_odds import step_table as tables

    name, terms, _ = json.loads(case)
    print("ready", flush=True)
    try:
        odds.strategy_odds(tables.from_data(name), *terms)
        print(json.dumps({"finished": time.time()}), flush=True)
    except KeyboardInterrupt:
        print(json.dumps({"stopped": time.time()}), flush=True)


def latency(python, case, delay):
    return interrupt.latency([python, os.path.abspath(__file__), "--interrupt", json.dumps(case)], delay)


def side(got):
    if "refused" in got:
        return f"{'refused (' + got['refused'][:30] + ')':>40}"
    return f"{got['seconds']:8.2f} {got['added'] / 2**20:8.1f} {got['gap']:6.2f}"


def straight(baseline, quick):
    print(f"\n{'straight-up step tables':24} {'states':>8} | {'now: s':>8} {'MiB':>8} {'gap':>6} | "
          f"{'base: s':>8} {'MiB':>8} {'gap':>6} {'x':>6} | {'flat states':>11} {'ns/st':>8} {'ratio':>6}")
    for label, table, terms, flat_terms, short in STRAIGHT:
        if quick and not short:
            continue
        case = (table, terms, {})
        now = run(sys.executable, case)
        base = run(baseline, case) if baseline else None
        flat = run(sys.executable, ("flat", flat_terms, {"bet": "straight"}))
        line = f"{label:24} {now.get('states', 0):>8} | {side(now)} | "
        if base is None:
            line += f"{'(no --baseline)':>31} | "
        else:
            both = "refused" not in base and "refused" not in now
            if both:
                assert abs(base["chance"] - now["chance"]) <= 1e-12, (label, base["chance"], now["chance"])
            ratio = base["seconds"] / now["seconds"] if both else float("nan")
            line += f"{side(base)} {ratio:6.2f} | "
        if "states" in now and "states" in flat:
            per_now, per_flat = now["seconds"] / now["states"] * 1e9, flat["seconds"] / flat["states"] * 1e9
            line += f"{flat['states']:>11} {per_flat:8.0f} {per_now / per_flat:6.2f}"
        print(line, flush=True)
    label, table, terms, _, _ = STRAIGHT[0 if quick else -1]
    for python, who in [(sys.executable, "now")] + ([(baseline, "base")] if baseline else []):
        got = [(d, latency(python, (table, terms, {}), d)) for d in (0.5, 2.0)]
        print(f"Ctrl-C into {label} ({who}): " + ", ".join(
            f"at {d} s: " + ("finished first" if t is None else f"stopped in {t:.3f} s") for d, t in got), flush=True)
    print("s: CPU seconds of the process; MiB: peak resident less before; gap: the longest in s between two "
          "progress calls; x: baseline / now; ns/st of the named flat system on a straight up, ratio: the step "
          "table's ns per state over it")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--baseline", help="an older install's interpreter, for the straight-up tables")
    parser.add_argument("--quick", action="store_true", help="the smaller straight-up table only")
    parser.add_argument("--child", help=argparse.SUPPRESS)
    parser.add_argument("--interrupt", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        child(args.child)
        return
    if args.interrupt:
        interrupted(args.interrupt)
        return
    repeat = args.repeat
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
    straight(args.baseline, args.quick)


if __name__ == "__main__":
    main()
