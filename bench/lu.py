"""Benchmark of the chains' sparse LU (drifting_lanterns_odds/sparse_lu.cpp) against Eigen's
SparseLU with COLAMD (what the engine used before), side by side in one run on the same
matrices: the systems I - Q^T of a few chains built here as the engine builds them, and a
random pattern that fills in heavily.

Each side of each case runs in a child process of its own and reports its times, the
factors' entries, its peak resident memory less the resident memory before the solve, and
the largest gap between two ticks (the new LU calls its tick throughout; Eigen's has none,
so its gap is the whole factorisation: that long, Ctrl-C and a cancellation wait). Each
side's residual |Ax - b| / (|A| |x|) (largest entries) must be below 1e-14; the line shows
the largest difference of the two solutions relative to their largest entry (the systems of
long walks are ill-conditioned: both solutions are then exact to about the condition
number times the rounding), and the ratios Eigen / new. Then Ctrl-C is sent into the
engine's own solve of two games at a few moments: the seconds until it stopped.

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

import interrupt  # bench/interrupt.py, beside this script


HERE = os.path.dirname(os.path.abspath(__file__))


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


def progression(stakes, width, after_win, after_loss, pays=1, win=18 / 37):
    """A one-bet progression over balances 0..width-1 (on red; a straight up with pays=35,
    win=1/37): step s stakes stakes[s] and moves to after_win(s) or after_loss(s); a stake
    past the balance ends the game."""
    steps = len(stakes)
    number = {}
    for b in range(width):
        for s in range(steps):
            if stakes[s] <= b:
                number[b, s] = len(number)
    entries = [(v, v, 1.0) for v in range(len(number))]
    for (b, s), v in number.items():
        for to, chance in (((b + pays * stakes[s], after_win(s)), win), ((b - stakes[s], after_loss(s)), 1 - win)):
            w = number.get(to)
            if w is not None:
                entries.append((w, v, -chance))
    return len(number), entries


def one_three_two_six(width):
    return progression((1, 3, 2, 6), width, lambda s: (s + 1) % 4, lambda s: 0)


def capped_martingale(width):
    stakes = tuple(min(2 ** k, 64) for k in range(8))
    return progression(stakes, width, lambda s: 0, lambda s: (s + 1) % 8)


def straight_up(width):
    """Tripled after each loss, back to the first stake after a win: the moves go far up
    and near down, the pattern of A + A^T far fuller than A's own LU needs."""
    return progression((1, 3, 9, 27, 81), width, lambda s: 0, lambda s: (s + 1) % 5, pays=35, win=1 / 37)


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
    ("straight up", straight_up, 2_000, False),
    ("straight up", straight_up, 4_000, True),
    ("random pattern", random_pattern, 600, False),
    ("random pattern", random_pattern, 1_500, True),
]


def child(side, index):
    import _odds_lu_probe as probe

    name, make, size, _ = CASES[index]
    n, entries = make(size)
    rows, cols, values = (list(t) for t in zip(*entries))
    b = [0.0] * n
    b[n // 2] = 1.0
    before = memory("VmRSS")
    gaps = {"last": None, "largest": 0.0, "ticks": 0}

    def tick(done, total):
        now = time.perf_counter()
        if gaps["last"] is not None:
            gaps["largest"] = max(gaps["largest"], now - gaps["last"])
        gaps["last"] = now
        gaps["ticks"] += 1

    started = time.perf_counter()
    if side == "new":  # the gaps from the LU's first tick (not the matrix's making)
        x, fill, _, analysis, factorisation = probe.chain_lu(n, rows, cols, values, b, tick)
        tick(0, 0)
    else:
        x, fill, analysis, factorisation = probe.eigen_lu(n, rows, cols, values, b)
        gaps["largest"] = analysis + factorisation
    took = time.perf_counter() - started
    residual = list(b)
    for i, j, v in entries:
        residual[i] -= v * x[j]
    scale = max(abs(v) for _, _, v in entries) * max(abs(v) for v in x)
    print(json.dumps({"n": n, "x": x, "residual": max(abs(r) for r in residual) / scale, "entries": fill,
                      "analysis": analysis, "factorisation": factorisation, "total": took, "memory": memory("VmHWM") - before, "gap": gaps["largest"],
                      "ticks": gaps["ticks"]}))


# Games whose solve factorises a large system with the new LU, for Ctrl-C's latency: a
# classic system's one component, a step table's sparse fallback.
GAMES = [
    ("flat 200k states", "flat", (0.01, 1000, 1000, 1000)),
    ("column progression", "examples/column-progression.toml", (0.01, 300, 100, 200)),
]


def interrupted(index):
    """In the child: solves a game until Ctrl-C, printing when it started and when the
    interrupt came through."""
    import drifting_lanterns_odds as odds

    name, strategy, terms = GAMES[index]
    if strategy.endswith(".toml"):
        strategy = odds.load_strategy(os.path.join(os.path.dirname(HERE), strategy))
    print("ready", flush=True)
    try:
        odds.strategy_odds(strategy, *terms)
        print(json.dumps({"finished": time.time()}), flush=True)
    except KeyboardInterrupt:
        print(json.dumps({"stopped": time.time()}), flush=True)


def latency(index, delay):
    """Sends SIGINT `delay` seconds into the solve: the seconds until it stopped (None when it
    finished first)."""
    return interrupt.latency([sys.executable, __file__, "--interrupt", str(index)], delay)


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
    parser.add_argument("--interrupt", type=int, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        child(args.child[0], int(args.child[1]))
        return
    if args.interrupt is not None:
        interrupted(args.interrupt)
        return
    print(f"{'case':>28} {'n':>8} | {'fill new':>8} {'Eigen':>8} | {'time new':>8} {'Eigen':>8} {'ratio':>6} | "
          f"{'MiB new':>7} {'Eigen':>7} | {'gap new':>7} {'Eigen':>7} | {'differ':>7}")
    for index, (name, _, size, big) in enumerate(CASES):
        if big and args.quick:
            continue
        new, eigen = run("new", index), run("eigen", index)
        for side in (new, eigen):
            assert side["residual"] < 1e-14, f"{name}: a residual of {side['residual']:.1e}"
        scale = max(abs(v) for v in eigen["x"])
        differ = max(abs(a - b) for a, b in zip(new["x"], eigen["x"])) / scale
        n = new["n"]
        print(f"{name + ' ' + str(size):>28} {n:>8} | {new['entries'] / n:8.2f} {eigen['entries'] / n:8.2f} | "
              f"{new['total']:8.3f} {eigen['total']:8.3f} {eigen['total'] / new['total']:6.2f} | "
              f"{mib(new['memory'])} {mib(eigen['memory'])} | {new['gap']:7.4f} {eigen['gap']:7.3f} | {differ:7.1e}",
              flush=True)
    print("Ctrl-C sent into the engine's solve after each delay: the seconds until it stopped")
    for index, (name, _, _) in enumerate(GAMES):
        got = [(delay, latency(index, delay)) for delay in (0.5, 1.0, 2.0, 4.0)]
        print(f"{name:>28}: " + ", ".join(f"at {d} s: " + ("finished first" if t is None else f"{t:.3f}")
                                           for d, t in got), flush=True)
    print("fill: the factors' entries off the diagonal per unknown; time in s (ratio: Eigen / new); memory: "
          "peak resident less before; gap: the longest in s without a tick; differ: the solutions' largest "
          "difference relative to their largest entry")


if __name__ == "__main__":
    main()
