"""Benchmark of the exact-odds engine (drifting_lanterns_odds), side by side in one run with
  - a plain Python rendering of the same chain (dicts of states and one global sparse LU
    of SciPy, in reference/odds_chain.py), and
  - the engine as it was before it solved level by level (commit 1e2d1e0), built from that
    commit into build/engine-1e2d1e0 with the same CMake (skipped with --no-previous).

Each side of each case runs in a child process of its own, one after the other, and
reports its CPU time (the computation only), its peak memory (the child's own high-water
mark of resident memory, interpreter and imports included) and what the computation added
to it (the peak less the resident memory just before the computation: the interpreter and
imports alone take 10 to 60 MiB, more than the engine's computation). The parent checks:
  - every figure agrees with the rendering's to 1e-9 and with the previous engine's to
    1e-12 (the chances, the expected spins and final balance, each final balance and its
    probability), and the chains have as many states;
  - on every case above 100,000 states the engine is at least 100x faster than the
    rendering and its computation adds at most 1/20 of the memory the rendering's adds;
  - the 4.6-million-state Conservative game and the 3.8-million-state Normal game each
    peak within 64 MiB, and the first is at least 3x faster than the previous engine.
It prints one line per case and exits with status 1 when a target is missed.

Run it in the project's environment with the benchmark's extras:
    ./dev bench            (or: .venv/bin/python bench/odds.py after pip install ".[bench]")
--quick leaves out the rendering's largest case.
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
sys.path.insert(0, ROOT)

PREVIOUS_COMMIT = "1e2d1e0"
PREVIOUS_BUILD = os.path.join(ROOT, "build", f"engine-{PREVIOUS_COMMIT}")

RENDERED = [  # base unit, initial balance, goal, loss limit: beside the rendering, both modes
    (1, 100, 10, 50),
    (0.1, 300, 30, 200),
    (0.01, 100, 10, 50),
]
MODES = ("Normal", "Conservative")
LARGE_GAMES = [  # the engine and its previous build only
    ((0.05, 1000, 100, 500), "Conservative"),
    ((0.01, 1000, 100, 500), "Normal"),
]
LARGE = 100_000
SPEED_TARGET = 100.0
MEMORY_TARGET = 1 / 20
LARGE_MEMORY = 64 * 2**20
PREVIOUS_SPEED_TARGET = 3.0
PREVIOUS_SPEED_CASE = LARGE_GAMES[0]
RENDERING_TOLERANCE = 1e-9
PREVIOUS_TOLERANCE = 1e-12
FIGURES = ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins", "expected_final_balance")


def memory(field):
    """This process's own VmHWM (its peak resident memory, afresh at exec) or VmRSS, in bytes."""
    with open("/proc/self/status") as status:
        return int(re.search(field + r":\s*(\d+) kB", status.read()).group(1)) * 1024


def child(side, case, mode):
    """Runs in the child: computes the figures and prints them with CPU time and memory."""
    if side == "rendering":
        from reference import odds_chain

        import scipy.sparse.linalg  # noqa: F401  (imported before the clock starts, as the engine is)

        before, started = memory("VmRSS"), time.process_time()
        figures = odds_chain.sparse_figures(*case, mode=mode)
        seconds = time.process_time() - started
        figures = {k: (float(v) if k in FIGURES else v) for k, v in figures.items() if k in (*FIGURES, "final_balances", "states")}
        figures["final_balances"] = [(float(b), float(p)) for b, p in figures["final_balances"]]
    else:
        if side == "previous":
            sys.path.insert(0, PREVIOUS_BUILD)
            import _drifting_lanterns_odds as engine
        else:
            import drifting_lanterns_odds as engine

        before, started = memory("VmRSS"), time.process_time()
        got = engine.game_odds(*case, mode=mode)
        seconds = time.process_time() - started
        figures = {name: getattr(got, name) for name in (*FIGURES, "final_balances", "states")}
    peak = memory("VmHWM")
    print(json.dumps({"figures": figures, "seconds": seconds, "peak": peak, "added": peak - before}))


def run(side, case, mode):
    out = subprocess.run([sys.executable, __file__, "--child", side, json.dumps([case, mode])],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out.splitlines()[-1])


def build_previous():
    """The engine of the previous commit, built once into PREVIOUS_BUILD from that commit's
    sources with the same CMake (the build tools of this environment)."""
    import tarfile
    import tempfile

    if os.path.isdir(PREVIOUS_BUILD) and any(name.startswith("_drifting_lanterns_odds")
                                             for name in os.listdir(PREVIOUS_BUILD)):
        return
    with tempfile.TemporaryDirectory() as sources:
        archive = os.path.join(sources, "previous.tar")
        subprocess.run(["git", "-C", ROOT, "archive", "-o", archive, PREVIOUS_COMMIT], check=True)
        with tarfile.open(archive) as tar:
            tar.extractall(sources, filter="data")
        build = os.path.join(sources, "build")
        subprocess.run(["cmake", "-S", sources, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        f"-DPython_EXECUTABLE={sys.executable}"], check=True, capture_output=True)
        subprocess.run(["cmake", "--build", build, "--target", "_drifting_lanterns_odds"], check=True,
                       capture_output=True)
        os.makedirs(PREVIOUS_BUILD, exist_ok=True)
        for name in os.listdir(build):
            if name.startswith("_drifting_lanterns_odds") and name.endswith(".so"):
                os.replace(os.path.join(build, name), os.path.join(PREVIOUS_BUILD, name))


def differences(a, b, tolerance):
    """The figures on which the two sides differ by more than the tolerance."""
    found = []
    for name in FIGURES:
        if not math.isclose(a[name], b[name], rel_tol=tolerance, abs_tol=tolerance):
            found.append(f"{name} {a[name]!r} != {b[name]!r}")
    if a["states"] != b["states"]:
        found.append(f"states {a['states']} != {b['states']}")
    if [x for x, _ in a["final_balances"]] != [x for x, _ in b["final_balances"]]:
        found.append("the final balances differ")
    elif any(abs(p - q) > tolerance for (_, p), (_, q) in zip(a["final_balances"], b["final_balances"])):
        found.append("a final balance's probability differs")
    return found


def mib(n):
    return f"{n / 2**20:.1f} MiB"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--child", nargs=2, help=argparse.SUPPRESS)
    parser.add_argument("--quick", action="store_true", help="leave out the rendering's largest case")
    parser.add_argument("--no-previous", action="store_true", help="leave out the previous engine")
    args = parser.parse_args()
    if args.child:
        case, mode = json.loads(args.child[1])
        child(args.child[0], tuple(case), mode)
        return 0
    missed = []
    print(f"{'case':<22} {'mode':<12} {'states':>9} {'engine':>9} {'peer':>9} {'speed-up':>9} "
          f"{'engine peak (added)':>20} {'peer peak (added)':>18} {'memory':>7}  peer")

    def line(case, mode, engine, peer, name):
        states = engine["figures"]["states"]
        speed_up = peer["seconds"] / engine["seconds"] if engine["seconds"] > 0 else math.inf
        share = engine["added"] / peer["added"]
        print(f"{str(case):<22} {mode:<12} {states:>9} {engine['seconds']:>8.3f}s {peer['seconds']:>8.3f}s "
              f"{speed_up:>8.1f}x {mib(engine['peak']) + ' (' + mib(engine['added']) + ')':>20} "
              f"{mib(peer['peak']) + ' (' + mib(peer['added']) + ')':>18} {share:>7.3f}  {name}", flush=True)
        return states, speed_up, share

    for case in RENDERED[:-1] if args.quick else RENDERED:
        for mode in MODES:
            engine, peer = run("engine", case, mode), run("rendering", case, mode)
            states, speed_up, memory = line(case, mode, engine, peer, "rendering")
            missed += [f"{case} {mode}: {p}" for p in differences(engine["figures"], peer["figures"],
                                                                 RENDERING_TOLERANCE)]
            if states > LARGE and speed_up < SPEED_TARGET:
                missed.append(f"{case} {mode}: {speed_up:.1f}x faster than the rendering, below {SPEED_TARGET:.0f}x")
            if states > LARGE and memory > MEMORY_TARGET:
                missed.append(f"{case} {mode}: {memory:.3f} of the memory the rendering adds, above {MEMORY_TARGET}")
    if not args.no_previous:
        build_previous()
    for case, mode in LARGE_GAMES:
        engine = run("engine", case, mode)
        if engine["peak"] > LARGE_MEMORY:
            missed.append(f"{case} {mode}: peak memory {mib(engine['peak'])}, above {mib(LARGE_MEMORY)}")
        if args.no_previous:
            print(f"{str(case):<22} {mode:<12} {engine['figures']['states']:>9} {engine['seconds']:>8.3f}s "
                  f"{'':>9} {'':>9} {mib(engine['peak']) + ' (' + mib(engine['added']) + ')':>20}")
            continue
        previous = run("previous", case, mode)
        _, speed_up, _ = line(case, mode, engine, previous, f"engine at {PREVIOUS_COMMIT}")
        missed += [f"{case} {mode}: {p} (previous engine)" for p in differences(engine["figures"], previous["figures"],
                                                                                PREVIOUS_TOLERANCE)]
        if (case, mode) == PREVIOUS_SPEED_CASE and speed_up < PREVIOUS_SPEED_TARGET:
            missed.append(f"{case} {mode}: {speed_up:.1f}x faster than the previous engine, "
                          f"below {PREVIOUS_SPEED_TARGET:.0f}x")
    for problem in missed:
        print("MISSED:", problem)
    print("all targets met" if not missed else f"{len(missed)} targets missed")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
