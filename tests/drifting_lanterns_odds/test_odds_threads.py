"""The exact-odds solves leave the interpreter free while they work: another thread keeps
running, and two threads solving two games get what each gets alone."""
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

import drifting_lanterns_odds as odds

LONG = ((0.01, 200, 100, 100), {"mode": "Conservative"})  # 28 million states, a few seconds


def test_another_thread_keeps_getting_turns_during_a_solve():
    solving = threading.Event()
    done = threading.Event()
    turns = []

    def host():
        while not done.is_set():
            if solving.is_set():
                turns.append(1)
            time.sleep(0.001)  # gives the lock back and waits for it again

    class Enough(Exception):
        pass

    reports = []

    def progress(done_, total):
        reports.append(len(turns))
        # Holding the lock, the solve would let the thread in only while it calls progress:
        # a turn or two per report. Many more turns than that and the point is made, so the
        # rest of the solve (minutes under the sanitizers) is not needed.
        if len(reports) > 2 and len(turns) > 2 * len(reports) + 10:
            raise Enough

    thread = threading.Thread(target=host)
    thread.start()
    try:
        solving.set()
        with pytest.raises(Enough):
            odds.game_odds(*LONG[0], **LONG[1], progress=progress)
        solving.clear()
    finally:
        done.set()
        thread.join()


GAMES = [
    ((0.1, 300, 30, 200), {"mode": "Conservative"}),
    ((0.01, 300, 30, 200), {"table_max": 50}),
    ((0.05, 1000, 100, 500), {"mode": "Conservative"}),
    ((0.01, 100, 10, 50), {"mode": "Conservative"}),
]


def test_games_solved_in_two_threads_equal_those_solved_one_by_one():
    alone = [odds.game_odds(*args, **options) for args, options in GAMES]
    positions = odds.game_positions(1, 100, 20, 60, mode="Conservative")
    with ThreadPoolExecutor(max_workers=2) as pool:
        together = list(pool.map(lambda game: odds.game_odds(*game[0], **game[1]), GAMES))
        from_start = pool.submit(lambda: odds.game_positions(1, 100, 20, 60, mode="Conservative")).result()
    assert together == alone
    assert from_start.odds_from(93, 100, 3) == positions.odds_from(93, 100, 3)
