"""Benchmark of the chains' sparse LU (drifting_lanterns_odds/sparse_lu.cpp) against Eigen's
SparseLU with COLAMD (what the engine used before), side by side in one run on the same
matrices: the systems I - Q^T of a few chains built here as the engine builds them, and a
random pattern that fills in heavily.

Each side of each case runs in a child process of its own and reports its times, the
factors' entries, its peak resident memory less the resident memory before the solve, and
the largest gap between two ticks (the new LU calls its tick throughout; Eigen's has none,
so its gap is the whole factorisation: that long, Ctrl-C and a cancellation wait). The
parent checks that both solutions agree to 1e-12 and prints one line per case with the
ratios (Eigen / new).

Needs the probe module: ./dev bench builds it; by hand, install with
--config-settings=cmake.define.DL_BENCH_PROBES=ON (or run in the test environment).
--quick runs the smaller cases only.
"""
import argparse
import json
import os
import random
import re
import subprocess
import sys
import time


def memory(field):
    with open("/proc/self/status") as status:
        return int(re.search(field + r":\s*(\d+) kB", status.read()).group(1)) * 1024


def walk(width):
    """Flat stakes on red between a loss limit and a goal: one state per balance."""
    win = 18 / 37
    entries = [(i, i, 1.0) for i in range(width)]
    for i in range(width):
        if i + 1 < width:
            entries.append((i + 1, i, -win))
        if i > 0:
            entries.append((i - 1, i, -(1 - win)))
    return width, entries


def progression(stakes, width, after_win, after_loss):
    """A one-bet progression on red over balances 0..width-1: step s stakes stakes[s] and
    moves to after_win(s) or after_loss(s); a stake past the balance ends the game."""
    win = 18 / 37
    steps = len(stakes)
    number = {}
    for b in range(width):
        for s in range(steps):
            if stakes[s] <= b:
                number[b, s] = len(number)
    entries = [(v, v, 1.0) for v in range(len(number))]
    for (b, s), v in number.items():
        for to, chance in (((b + stakes[s], after_win(s)), win), ((b - stakes[s], after_loss(s)), 1 - win)):
            w = number.get(to)
            if w is not None:
                entries.append((w, v, -chance))
    return len(number), entries


def one_three_two_six(width):
    return progression((1, 3, 2, 6), width, lambda s: (s + 1) % 4, lambda s: 0)


def capped_martingale(width):
    stakes = tuple(min(2 ** k, 64) for k in range(8))
    return progression(stakes, width, lambda s: 0, lambda s: (s + 1) % 8)


def random_pattern(n):
    rng = random.Random(7)
    entries = [(i, i, 1.0) for i in range(n)]
    for j in range(n):
        for _ in range(2):
            entries.append((rng.randrange(n), j, -0.45))
    return n, entries


CASES = [
    ("flat walk", walk, 200_000, False),
    ("1-3-2-6", one_three_two_six, 50_000, False),
    ("1-3-2-6", one_three_two_six, 400_000, True),
    ("capped martingale", capped_martingale, 30_000, False),
    ("capped martingale", capped_martingale, 200_000, True),
    ("random pattern", random_pattern, 2_000, False),
    ("random pattern", random_pattern, 4_000, True),
]


def child(side, index):
    import _odds_lu_probe as probe

    name, make, size, _ = CASES[index]
    n, entries = make(size)
    rows, cols, values = (list(t) for t in zip(*entries))
    b = [0.0] * n
    b[n // 2] = 1.0
    del entries
    before = memory("VmRSS")
    gaps = {"last": None, "largest": 0.0, "ticks": 0}

    def tick(done, total):
        now = time.perf_counter()
        if gaps["last"] is not None:
            gaps["largest"] = max(gaps["largest"], now - gaps["last"])
        gaps["last"] = now
        gaps["ticks"] += 1

    started = time.perf_counter()
    if side == "new":
        gaps["last"] = started
        x, entries, _, analysis, factorisation = probe.chain_lu(n, rows, cols, values, b, tick)
        tick(0, 0)
    else:
        x, entries, analysis, factorisation = probe.eigen_lu(n, rows, cols, values, b)
        gaps["largest"] = analysis + factorisation
    took = time.perf_counter() - started
    print(json.dumps({"n": n, "x": x, "entries": entries, "analysis": analysis, "factorisation": factorisation,
                      "total": took, "memory": memory("VmHWM") - before, "gap": gaps["largest"],
                      "ticks": gaps["ticks"]}))


def run(side, index):
    out = subprocess.run([sys.executable, __file__, "--child", side, str(index)], capture_output=True, text=True,
                         check=True)
    return json.loads(out.stdout)


def mib(b):
    return f"{b / 2**20:7.1f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--child", nargs=2, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        child(args.child[0], int(args.child[1]))
        return
    print(f"{'case':>28} {'n':>8} | {'fill new':>8} {'Eigen':>8} | {'time new':>8} {'Eigen':>8} {'ratio':>6} | "
          f"{'MiB new':>7} {'Eigen':>7} | {'gap new':>7} {'Eigen':>7}")
    for index, (name, _, size, big) in enumerate(CASES):
        if big and args.quick:
            continue
        new, eigen = run("new", index), run("eigen", index)
        scale = max(abs(v) for v in eigen["x"])
        gap = max(abs(a - b) for a, b in zip(new["x"], eigen["x"])) / scale
        assert gap <= 1e-12, f"{name}: the solutions differ by {gap:.2e}"
        n = new["n"]
        print(f"{name + ' ' + str(size):>28} {n:>8} | {new['entries'] / n:8.2f} {eigen['entries'] / n:8.2f} | "
              f"{new['total']:8.3f} {eigen['total']:8.3f} {eigen['total'] / new['total']:6.2f} | "
              f"{mib(new['memory'])} {mib(eigen['memory'])} | {new['gap']:7.4f} {eigen['gap']:7.3f}", flush=True)
    print("fill: the factors' entries off the diagonal per unknown; time in s (ratio: Eigen / new); memory: "
          "peak resident less before; gap: the longest in s without a tick")


if __name__ == "__main__":
    main()
