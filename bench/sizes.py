"""Benchmark of the size call (strategy_size), every strategy side by side in one run: for
each game of a ladder, the call runs in a child process of its own, which prints its time
and its peak resident memory above the import's; where counting is affordable the child
then counts the game's states (game_size(..., count=True) for drifting-lanterns, a solve
for the others) and the line shows the bound over the count. The call is meant to answer
in well under 0.5 s and 16 MiB for any game; this prints the figures and sets no target.

Run it in the project's environment:
    .venv/bin/python bench/sizes.py
"""
import json
import subprocess
import sys

# (name, (base_unit, initial_balance, goal, max_loss), options, count): count says whether
# the child also counts the states (a solve of the game) after timing the size call.
LADDER = [
    ("drifting-lanterns", (1, 300, 30, 200), {"mode": "Conservative"}, True),
    ("drifting-lanterns", (0.1, 3000, 300, 2000), {"mode": "Conservative"}, True),
    ("drifting-lanterns", (0.01, 750000, 0.01, 750000), {"mode": "Conservative"}, False),
    ("flat", (1, 1000, 500, 500), {}, True),
    ("martingale", (0.5, 300, 30, 200), {"when_short": "restart", "table_max": 40}, True),
    ("grand-martingale", (1, 1000, 100, 500), {"when_short": "cap"}, True),
    ("paroli", (1, 1000, 200, 500), {}, True),
    ("1-3-2-6", (1, 1000, 200, 500), {}, True),
    ("bold", (1, 1000, 500, 500), {}, True),
    ("oscars-grind", (1, 400, 40, 200), {}, True),
    ("oscars-grind", (0.01, 1000, 1000, 1000), {}, False),
    ("dalembert", (1, 300, 100, 200), {"when_short": "cap"}, True),
    ("dalembert", (0.5, 300, 30, 200), {"when_short": "cap", "table_max": 20}, True),
    ("dalembert", (1, 100, 30, 90), {"when_short": "cap", "bet": "six-line"}, True),
    ("dalembert", (0.01, 5000, 500, 2000), {"when_short": "cap"}, False),
    ("fibonacci", (1, 300, 100, 200), {"when_short": "cap"}, True),
    ("fibonacci", (0.5, 300, 30, 200), {"when_short": "cap", "table_max": 20}, True),
    ("fibonacci", (1, 100, 30, 90), {"when_short": "cap", "bet": "six-line"}, True),
    ("fibonacci", (0.01, 5000, 500, 2000), {"when_short": "cap"}, False),
    ("labouchere", (1, 100, 45, 135), {}, True),
    ("labouchere", (0.01, 1000, 500, 500), {}, False),
    ("reverse-labouchere", (1, 100, 20, 60), {"when_short": "restart"}, True),
    ("reverse-labouchere", (0.01, 1000, 500, 500), {"when_short": "cap"}, False),
]


def child(name, args, options, count):
    import resource
    import time

    import drifting_lanterns_odds as odds

    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    start = time.perf_counter()
    size = odds.strategy_size(name, *args, **options)
    seconds = time.perf_counter() - start
    peak_kib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
    counted = None
    if count:
        if name == "drifting-lanterns":
            counted = odds.game_size(*args, mode=options["mode"]).states
        else:
            counted = odds.strategy_odds(name, *args, **options).states
    print(json.dumps({"seconds": seconds, "peak_mib": peak_kib / 1024, "bound": size.states, "fits": size.fits,
                      "counted": counted}))


def main():
    print(f"{'strategy':<20}{'game':<30}{'seconds':>9}{'MiB':>7}{'bound':>15}{'count':>10}{'bound/count':>13}  fits")
    for name, args, options, count in LADDER:
        done = subprocess.run([sys.executable, __file__, "--child", json.dumps([name, args, options, count])],
                              capture_output=True, text=True, check=True)
        r = json.loads(done.stdout.splitlines()[-1])
        game = " ".join(str(a) for a in args) + "".join(f" {k}={v}" for k, v in options.items() if k != "mode")
        ratio = f"{r['bound'] / r['counted']:.2f}" if r["counted"] else "-"
        print(f"{name:<20}{game[:29]:<30}{r['seconds']:>9.4f}{r['peak_mib']:>7.1f}{r['bound']:>15}"
              f"{r['counted'] if r['counted'] is not None else '-':>10}{ratio:>13}  {r['fits']}")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--child":
        child(*json.loads(sys.argv[2]))
    else:
        main()
