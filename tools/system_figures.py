"""Writes tests/drifting_lanterns_odds/system_figures.json: the classic systems' figures on a ladder of games, as
an engine computes them, for the engine that replaces it to be held to (test_strategy_odds).
Run it with the interpreter of an install of the engine whose figures are kept; the table
committed was written by the engine before the systems were solved by their structure:
    /path/to/that/.venv/bin/python tools/system_figures.py
"""
import json
import os
import subprocess
import sys

import drifting_lanterns_odds as odds

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(os.path.dirname(HERE), "tests", "drifting_lanterns_odds", "system_figures.json")

GAMES = [(1, 100, 10, 50), (1, 200, 20, 100), (0.5, 30, 7.5, 20)]
TERMS = [{}, {"bet": "dozen", "wheel": "double", "table_max": 6}, {"bet": "six-line", "table_max": 4}]
FIGURES = ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins", "expected_final_balance",
           "expected_staked", "largest_stake", "median_final_balance", "states", "final_balances")


def main():
    rows = []
    for name in odds.SYSTEMS:
        if name == "drifting-lanterns":
            continue
        for when_short in odds.WHEN_SHORT:
            for terms in TERMS:
                for game in GAMES:
                    try:
                        got = odds.strategy_odds(name, *game, when_short=when_short, **terms)
                    except ValueError:
                        continue  # refused by that engine: nothing to hold the next one to
                    rows.append({"name": name, "game": game, "when_short": when_short, "terms": terms,
                                 **{f: getattr(got, f) for f in FIGURES}})
    commit = subprocess.run(["git", "-C", os.path.dirname(odds.__file__), "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    with open(TABLE, "w") as out:
        json.dump({"engine": commit or "unknown", "rows": rows}, out, indent=None, separators=(",", ":"))
        out.write("\n")
    print(f"{len(rows)} games written to {TABLE}", file=sys.stderr)


if __name__ == "__main__":
    main()
