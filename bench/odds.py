"""Benchmark of the exact-odds engine (drifting_lanterns_odds) against a plain Python
rendering of the same chain (dicts of states and one global sparse LU of SciPy, in
reference/odds_chain.py).

Each side of each case runs in a child process of its own, one after the other, and
reports its time (the computation only) and its peak memory (the child's maximum resident
set, interpreter and imports included). The parent checks, per case and mode:
  - every figure agrees to 1e-9 (the chances, the expected spins and final balance, each
    final balance and its probability) and the chains have as many states;
  - on every case with more than 100,000 states, the engine is at least 20x faster and
    its peak memory at most a quarter of the rendering's.
Then the engine alone solves (0.05, 1000, 100, 500) in Conservative mode within 1 GiB.
It prints one line per case and exits with status 1 when a target is missed.

Run it in the project's environment with the benchmark's extras:
    .venv/bin/python -m pip install scipy numpy     (or: pip install ".[bench]")
    .venv/bin/python bench/odds.py [--quick]
--quick leaves out the largest comparison and the engine-only case.
"""
import argparse
import json
import math
import os
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))

CASES = [  # base unit, initial balance, goal, loss limit
    (1, 100, 10, 50),
    (0.1, 300, 30, 200),
    (0.01, 100, 10, 50),
]
MODES = ("Normal", "Conservative")
ENGINE_ONLY = ((0.05, 1000, 100, 500), "Conservative")
LARGE = 100_000
SPEED_TARGET = 20.0
MEMORY_TARGET = 0.25
ENGINE_ONLY_MEMORY = 1 << 30
TOLERANCE = 1e-9


def child(side, case, mode):
    """Runs in the child: computes the figures and prints them with time and memory."""
    if side == "engine":
        import drifting_lanterns_odds as odds

        started = time.perf_counter()
        got = odds.game_odds(*case, mode=mode)
        seconds = time.perf_counter() - started
        figures = {name: getattr(got, name) for name in (
            "chance", "loss_limit_chance", "table_limit_chance", "expected_spins",
            "expected_final_balance", "final_balances", "states")}
    else:
        from reference import odds_chain

        import scipy.sparse.linalg  # noqa: F401  (imported before the clock starts, as the engine is)

        started = time.perf_counter()
        figures = odds_chain.sparse_figures(*case, mode=mode)
        seconds = time.perf_counter() - started
        figures = {k: (float(v) if k not in ("final_balances", "states") else v) for k, v in figures.items()}
        figures["final_balances"] = [(float(b), float(p)) for b, p in figures["final_balances"]]
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024  # KiB on Linux
    print(json.dumps({"figures": figures, "seconds": seconds, "peak": peak}))


def run(side, case, mode):
    out = subprocess.run([sys.executable, __file__, "--child", side, json.dumps([case, mode])],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out.splitlines()[-1])


def differences(a, b):
    """The figures on which the two sides differ by more than the tolerance."""
    found = []
    for name in ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins", "expected_final_balance"):
        if not math.isclose(a[name], b[name], rel_tol=TOLERANCE, abs_tol=TOLERANCE):
            found.append(f"{name} {a[name]!r} != {b[name]!r}")
    if a["states"] != b["states"]:
        found.append(f"states {a['states']} != {b['states']}")
    if [x for x, _ in a["final_balances"]] != [x for x, _ in b["final_balances"]]:
        found.append("the final balances differ")
    elif any(abs(p - q) > TOLERANCE for (_, p), (_, q) in zip(a["final_balances"], b["final_balances"])):
        found.append("a final balance's probability differs")
    return found


def mib(n):
    return f"{n / 2**20:.0f} MiB"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--child", nargs=2, help=argparse.SUPPRESS)
    parser.add_argument("--quick", action="store_true", help="leave out the two largest cases")
    args = parser.parse_args()
    if args.child:
        case, mode = json.loads(args.child[1])
        child(args.child[0], tuple(case), mode)
        return 0
    missed = []
    cases = CASES[:-1] if args.quick else CASES
    print(f"{'case':<22} {'mode':<12} {'states':>9} {'engine':>9} {'rendering':>10} {'speed-up':>9} "
          f"{'engine peak':>12} {'rendering peak':>15} {'memory':>7}")
    for case in cases:
        for mode in MODES:
            engine = run("engine", case, mode)
            peer = run("peer", case, mode)
            states = engine["figures"]["states"]
            speed_up = peer["seconds"] / engine["seconds"] if engine["seconds"] > 0 else math.inf
            memory = engine["peak"] / peer["peak"]
            print(f"{str(case):<22} {mode:<12} {states:>9} {engine['seconds']:>8.3f}s {peer['seconds']:>9.3f}s "
                  f"{speed_up:>8.1f}x {mib(engine['peak']):>12} {mib(peer['peak']):>15} {memory:>7.2f}", flush=True)
            for problem in differences(engine["figures"], peer["figures"]):
                missed.append(f"{case} {mode}: {problem}")
            if states > LARGE and speed_up < SPEED_TARGET:
                missed.append(f"{case} {mode}: {speed_up:.1f}x faster, below {SPEED_TARGET:.0f}x")
            if states > LARGE and memory > MEMORY_TARGET:
                missed.append(f"{case} {mode}: peak memory {memory:.2f} of the rendering's, above {MEMORY_TARGET}")
    if not args.quick:
        case, mode = ENGINE_ONLY
        engine = run("engine", case, mode)
        print(f"{str(case):<22} {mode:<12} {engine['figures']['states']:>9} {engine['seconds']:>8.3f}s "
              f"{'':>10} {'':>9} {mib(engine['peak']):>12}   (engine only)")
        if engine["peak"] > ENGINE_ONLY_MEMORY:
            missed.append(f"{case} {mode}: peak memory {mib(engine['peak'])}, above 1 GiB")
    for problem in missed:
        print("MISSED:", problem)
    print("all targets met" if not missed else f"{len(missed)} targets missed")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
