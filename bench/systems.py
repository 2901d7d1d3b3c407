"""Benchmark of the classic systems' exact solve (drifting_lanterns_odds.strategy_odds),
side by side in one run with
  - the engine before the systems were solved by their structure (commit 5ee0a92), run
    with that install's interpreter: --baseline PATH, or the DL_BASELINE_PYTHON variable.
    To get one: check that commit out in a folder of its own and run ./dev main there; its
    interpreter is then <folder>/.venv/bin/python. Without it the column is left out,
    with a note;
  - a plain compiled Monte Carlo loop (the engine's _sample_system, one spin at a time)
    reaching +-0.1 point at 95 % on the chance of the goal: n = 1.96^2 p (1 - p) / 0.001^2
    games, p the exact chance. Its time is a timed run of min(n, --pilot) games scaled
    to n (linear in the games).

Each side of each case runs in a child process of its own, one after the other, and
reports its CPU time (the computation only) and its peak resident memory less the
resident memory just before the computation. The parent checks that the figures agree
with the baseline's to 1e-12 (chances, expected spins, final balance and stakes, and
each final balance's probability) and have as many states, and prints one line per case:
states, the solve's time and memory, the baseline's and the ratio, the sampling loop's
and the ratio, and the nanoseconds of CPU per state.

Run it in the project's environment (./dev main, then .venv/bin/python bench/systems.py);
--all adds every bet, wheel and when-short on the smaller games; a baseline case past
--baseline-timeout seconds is cut and its ratio shown as a lower bound.
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SYSTEMS = ("flat", "martingale", "grand-martingale", "dalembert", "fibonacci", "oscars-grind", "paroli",
           "1-3-2-6", "bold")
LADDER = [(1, 100 * k, 10 * k, 50 * k) for k in (1, 2, 4, 8)]
WIDE = (0.5, 300, 30, 200)
FIGURES = ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins", "expected_final_balance",
           "expected_staked")
TOLERANCE = 1e-12
HALF_WIDTH = 0.001  # +-0.1 point
Z95 = 1.959964


def memory(field):
    with open("/proc/self/status") as status:
        return int(re.search(field + r":\s*(\d+) kB", status.read()).group(1)) * 1024


def child(side, case, pilot):
    """Runs in the child: one side of one case, printed as JSON."""
    import drifting_lanterns_odds as odds

    name, game, options = case
    before, started = memory("VmRSS"), time.process_time()
    if side == "sample":
        from drifting_lanterns_odds import _engine

        games = pilot
        played, goals, spins = _engine._sample_system(
            name, *game, bet=options.get("bet", "even"), wheel=options.get("wheel", "single"),
            table_max=options.get("table_max"), when_short=options.get("when_short", "stop"), games=games, seed=7)
        out = {"games": played, "goals": goals, "spins": spins}
    else:
        try:
            got = odds.strategy_odds(name, *game, **options)
        except ValueError as refused:
            print(json.dumps({"refused": str(refused), "seconds": time.process_time() - started}))
            return
        out = {f: getattr(got, f) for f in FIGURES}
        out["final_balances"] = got.final_balances
        out["states"] = got.states
    out["seconds"] = time.process_time() - started
    out["added"] = memory("VmHWM") - before
    print(json.dumps(out))


def run(python, side, case, pilot, timeout=None):
    command = [python, os.path.abspath(__file__), "--child", side, json.dumps(case), str(pilot)]
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout, cwd=ROOT)
    except subprocess.TimeoutExpired:
        return {"timeout": timeout}
    if done.returncode != 0:
        return {"failed": done.stderr.strip().splitlines()[-1] if done.stderr.strip() else f"status {done.returncode}"}
    return json.loads(done.stdout.strip().splitlines()[-1])


def differs(a, b):
    """The largest difference between two records' figures (inf if they do not match)."""
    if a["states"] != b["states"] or [x for x, _ in a["final_balances"]] != [x for x, _ in b["final_balances"]]:
        return math.inf
    worst = max(abs(a[f] - b[f]) / max(1.0, abs(b[f])) for f in FIGURES)
    return max(worst, max((abs(p - q) for (_, p), (_, q) in zip(a["final_balances"], b["final_balances"])), default=0))


def cases(every):
    out = []
    for name in SYSTEMS:
        shortfalls = ("stop", "cap", "restart") if name in ("oscars-grind", "dalembert") else ("stop",)
        for when_short in shortfalls:
            for game in [*LADDER, WIDE]:
                out.append((name, game, {"when_short": when_short}))
    if every:
        for name in SYSTEMS:
            for bet in ("even", "dozen", "six-line", "straight"):
                for wheel in ("single", "double"):
                    for when_short in ("stop", "cap", "restart"):
                        options = {"bet": bet, "wheel": wheel, "when_short": when_short, "table_max": 20}
                        for game in LADDER[:2]:
                            out.append((name, game, options))
    return out


def mib(b):
    return f"{b / 2**20:7.1f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--child", nargs=3, help=argparse.SUPPRESS)
    parser.add_argument("--baseline", default=os.environ.get("DL_BASELINE_PYTHON"),
                        help="the interpreter of an install of the engine at 5ee0a92 (or DL_BASELINE_PYTHON)")
    parser.add_argument("--baseline-timeout", type=float, default=120.0)
    parser.add_argument("--pilot", type=int, default=20000, help="games of the sampling loop actually played")
    parser.add_argument("--all", action="store_true", help="every bet, wheel and when-short on the smaller games")
    parser.add_argument("--only", help="only the cases of this system")
    args = parser.parse_args()
    if args.child:
        side, case, pilot = args.child
        child(side, json.loads(case), int(pilot))
        return 0
    baseline = args.baseline if args.baseline and os.path.exists(args.baseline) else None
    if baseline is None:
        print("note: no baseline interpreter (--baseline or DL_BASELINE_PYTHON): its column is left out")
    print(f"{'system':16} {'short':7} {'game':22} {'states':>9} {'exact s':>8} {'+MiB':>7} {'ns/st':>6} "
          f"{'base s':>8} {'+MiB':>7} {'x base':>8} {'MC s':>8} {'x MC':>8}")
    failed = False
    for case in cases(args.all):
        name, game, options = case
        if args.only and name != args.only:
            continue
        new = run(sys.executable, "solve", case, args.pilot)
        label = f"{name:16} {options.get('when_short', 'stop'):7} {str(game):22}"
        extra = "" if len(options) == 1 else f" {options}"
        if "refused" in new or "failed" in new:
            print(f"{label} {new.get('refused') or new.get('failed')}{extra}")
            continue
        line = (f"{label} {new['states']:9d} {new['seconds']:8.3f} {mib(new['added'])} "
                f"{1e9 * new['seconds'] / max(new['states'], 1):6.0f}")
        if baseline:
            base = run(baseline, "solve", case, args.pilot, args.baseline_timeout)
            if "timeout" in base:
                line += f" {'>' + str(int(args.baseline_timeout)):>8} {'':>7} {'>' + format(args.baseline_timeout / new['seconds'], '.0f'):>8}"
            elif "seconds" in base and "states" in base:
                gap = differs(new, base)
                if gap > TOLERANCE:
                    failed = True
                    extra += f" FIGURES DIFFER ({gap:.2e})"
                line += f" {base['seconds']:8.3f} {mib(base['added'])} {base['seconds'] / new['seconds']:8.1f}"
            else:
                line += f" {'-':>8} {'':>7} {'-':>8}"
        p = new["chance"]
        needed = max(1, math.ceil(Z95 ** 2 * p * (1 - p) / HALF_WIDTH ** 2))
        sample = run(sys.executable, "sample", case, min(needed, args.pilot))
        sampled_seconds = sample["seconds"] * needed / sample["games"]
        line += f" {sampled_seconds:8.2f} {sampled_seconds / new['seconds']:8.0f}"
        print(line + extra, flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
