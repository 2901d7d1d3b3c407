"""Benchmark of the probability estimate (Drifting_Lanterns_Percentage).

The floor of an estimate is the host's spin source, which every spin must call. For two
settings and two spin sources this prints, measured side by side in one run:
  - limit: the same spin source called exactly as many times, from a C-driven loop;
  - look: the same loop with the cheapest look at each result that builtins offer from C
    (a set lookup that keeps the winning numbers), for scale: code that runs between two
    calls of a Python spin source runs cold, so any per-result work, ours included, costs
    there several times what it costs between calls of a C-level source;
  - ours: the estimate;
  - peer: the plain Python rendering of the same simulation and estimate that the tests
    use as their oracle (reference/).
It first checks that ours and the peer give the same percentage from the same number of
spins, then prints the ratios, and finally the memory over 50 estimates.

Targets: with the Python spin source, ours within 1.05x the limit; with the C-level spin
source, our own cost per spin (ours minus the limit, over the spins) at most 40 ns and
ours at least 10x faster than the peer; no memory growth across the 50 estimates.

Times are the CPU time of the calling thread (every run here stays on it), best of runs
interleaved so that drifts of the machine hit both sides alike. The wall clock would also
count the time the process waits for a core: on a shared machine that waiting changes from
run to run by more than the few percent that separate ours from the limit.

Run it with the project's environment, the fake host on the path:
    PYTHONPATH=tests/fakes .venv/bin/python bench/estimate.py [--repeat N]
"""
import argparse
import collections
import gc
import itertools
import os
import random
import sys
import time

import Drifting_Lanterns as dl
import Percentages

# The plain Python renderings of the system, which the tests use as their oracles too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
from reference import simulation  # noqa: E402

SETTINGS = [  # base unit, initial balance, goal, loss limit
    (1, 100, 10, 50),
    (0.5, 200, 20, 100),
]
SEED = 20240601
CYCLE_LENGTH = 100_003  # results of the C-level source, drawn once and replayed


# The peer: the tests' plain Python rendering of the simulation and the estimate, with the
# spin source looked up once a game (the bench binds it before each estimate).
def peer_simulator(base_unit, initial_balance, goal, max_loss):
    return simulation.simulator(Percentages.spin_wheel, base_unit, initial_balance, goal, max_loss)


def ours(base_unit, initial_balance, goal, max_loss):
    return dl.Drifting_Lanterns_Percentage(base_unit, initial_balance, goal, max_loss, "bench", True)


def peer(base_unit, initial_balance, goal, max_loss):
    return simulation.percentage(peer_simulator, base_unit, initial_balance, goal, max_loss)


# Spin sources, each made afresh so every run replays the same results.
def python_source():
    rng = random.Random(SEED)
    return lambda: rng.randint(0, 36)


_cycle_rng = random.Random(SEED)
_cycle_results = [_cycle_rng.randint(0, 36) for _ in range(CYCLE_LENGTH)]


def c_level_source():
    return itertools.cycle(_cycle_results).__next__


SOURCES = [("Python (rng.randint)", python_source), ("C-level (cycle.__next__)", c_level_source)]


def counted(make_source):
    """The source and a counter of its calls."""
    source = make_source()
    count = [0]

    def spin():
        count[0] += 1
        return source()

    return spin, count


def spins_and_result(estimate, make_source, amounts):
    Percentages.spin_wheel, count = counted(make_source)
    return estimate(*amounts), count[0]


def timed(run):
    gc.collect()
    start = time.thread_time()
    run()
    return time.thread_time() - start


def time_estimate(estimate, make_source, amounts):
    Percentages.spin_wheel = make_source()
    return timed(lambda: estimate(*amounts))


def time_limit(make_source, spins):
    source = make_source()
    return timed(lambda: collections.deque(itertools.islice(iter(source, object()), spins), 0))


WINNING_FROM_STEP_2 = frozenset([*range(1, 13), *range(16, 22)])


def time_look(make_source, spins):
    source = make_source()
    results = itertools.islice(iter(source, object()), spins)
    return timed(lambda: collections.deque(filter(WINNING_FROM_STEP_2.__contains__, results), 0))


def resident_kib():
    try:
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024
    except OSError:
        import resource  # peak only where /proc is missing

        return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=11, help="timings per figure; the best counts")
    parser.add_argument("--peer-repeat", type=int, default=3, help="timings of the slow peer")
    args = parser.parse_args()
    saved = Percentages.spin_wheel
    failures = []
    try:
        for amounts in SETTINGS:
            print(f"base unit {amounts[0]}, balance {amounts[1]}, goal {amounts[2]}, loss limit {amounts[3]}")
            for label, make_source in SOURCES:
                ours_result, ours_spins = spins_and_result(ours, make_source, amounts)
                peer_result, peer_spins = spins_and_result(peer, make_source, amounts)
                if (ours_result, ours_spins) != (peer_result, peer_spins):
                    failures.append(f"{amounts} {label}: ours {ours_result}% in {ours_spins} spins, "
                                    f"peer {peer_result}% in {peer_spins} spins")
                    continue
                limit = look = ours_time = float("inf")
                for round_ in range(args.repeat):  # interleaved, so drifts of the machine hit all
                    if round_ % 2:
                        ours_time = min(ours_time, time_estimate(ours, make_source, amounts))
                    limit = min(limit, time_limit(make_source, ours_spins))
                    look = min(look, time_look(make_source, ours_spins))
                    if not round_ % 2:
                        ours_time = min(ours_time, time_estimate(ours, make_source, amounts))
                peer_time = min(time_estimate(peer, make_source, amounts) for _ in range(args.peer_repeat))
                own_ns = (ours_time - limit) / ours_spins * 1e9
                print(f"  {label}: {ours_result}% in {ours_spins} spins (peer agrees)")
                print(f"    limit {limit * 1e3:8.2f} ms   look {look * 1e3:8.2f} ms   "
                      f"ours {ours_time * 1e3:8.2f} ms   peer {peer_time * 1e3:8.2f} ms")
                print(f"    ours/limit {ours_time / limit:5.3f}   look/limit {look / limit:5.3f}   "
                      f"peer/ours {peer_time / ours_time:5.1f}   "
                      f"peer/limit {peer_time / limit:5.2f}   own cost {own_ns:6.1f} ns/spin")
                if make_source is python_source and ours_time / limit > 1.05:
                    failures.append(f"{amounts} {label}: ours/limit {ours_time / limit:.3f} > 1.05")
                if make_source is c_level_source and (own_ns > 40 or peer_time / ours_time < 10):
                    failures.append(f"{amounts} {label}: own cost {own_ns:.1f} ns/spin, "
                                    f"peer/ours {peer_time / ours_time:.1f}")

        print("memory over 50 estimates (C-level source, both settings in turn)")
        for _ in range(5):  # warm-up: caches, free lists
            for amounts in SETTINGS:
                Percentages.spin_wheel = c_level_source()
                ours(*amounts)
        gc.collect()
        blocks, rss = sys.getallocatedblocks(), resident_kib()
        for i in range(50):
            Percentages.spin_wheel = c_level_source()
            ours(*SETTINGS[i % len(SETTINGS)])
        Percentages.spin_wheel = saved
        gc.collect()
        grown_blocks, grown_rss = sys.getallocatedblocks() - blocks, resident_kib() - rss
        print(f"  allocated blocks {blocks} -> {blocks + grown_blocks} ({grown_blocks:+d}), "
              f"RSS {rss} KiB -> {rss + grown_rss} KiB ({grown_rss:+d} KiB)")
        if grown_blocks > 50 or grown_rss > 512:
            failures.append(f"memory grew: {grown_blocks:+d} blocks, {grown_rss:+d} KiB")
    finally:
        Percentages.spin_wheel = saved
    if failures:
        print("NOT MET:")
        for failure in failures:
            print("  " + failure)
        sys.exit(1)
    print("all targets met")


if __name__ == "__main__":
    main()
