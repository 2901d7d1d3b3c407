"""A live game against the recording host fakes, with a fake clock and a fake date: the
`game` fixture and the helpers of the live-play tests.

The clock's pauses and reads and the date are logged into the same host log as the host's
calls ("sleep", "time", "today"), so a test sees their order, and can script or fail them.
"""
import datetime
import itertools

import fakehost
import pytest

import Drifting_Lanterns as dl

CASINO, TABLE, CURRENCY, VERSION, TO_ADDR = "Casino", "Table", "USD", "v1", "user@example.com"
DEFAULT_SENDER = "noreply@drifting-lanterns.invalid"


class StopGame(Exception):
    """Ends a scripted game once its results have been read."""


class FakeClock:
    def time(self):
        return fakehost.answer("time")

    def sleep(self, seconds):
        return fakehost.answer("sleep", seconds)


class FakeDatetime:
    @staticmethod
    def today():
        return fakehost.answer("today")


def call(name, *args, **kwargs):
    """One entry of the host log."""
    return (name, args, kwargs)


def nap(seconds):
    return call("sleep", seconds)


def six(k, casino=CASINO):
    return call("click_on_six", casino, TABLE, k)


def square(a, b, casino=CASINO):
    return call("click_on_square", casino, TABLE, a, b)


def clicks(*spots, casino=CASINO):
    """One repetition of a pattern of step 2 or above: 0.1 s between clicks, none after."""
    out = []
    for i, spot in enumerate(spots):
        if i:
            out.append(nap(0.1))
        out.append(six(spot, casino) if isinstance(spot, int) else square(*spot, casino=casino))
    return out


def bet_phase(log, n):
    """The calls of the n-th bet phase (from 0), from the chip breakdown to its last double."""
    starts = [i for i, entry in enumerate(log) if entry[0] == "find_best_combination"]
    phase = itertools.takewhile(lambda entry: entry[0] != "bet_time_closed", log[starts[n]:])
    return list(phase)


LOW = (6, 3, 1)
HIGH = (6, 9, 11)
LOW_SQUARES = ((1, 5), (7, 11), (16, 20), (17, 21), (8, 12), (2, 6))
HIGH_SQUARES = ((31, 35), (25, 29), (16, 20), (17, 21), (26, 30), (32, 36))


class Game:
    defaults = dict(casino=CASINO, table=TABLE, currency=CURRENCY, base_unit=1,
                    initial_balance=100, goal=1000, max_loss=1000,
                    number=["DL FTW", "Normal"], to_addr=TO_ADDR, version=VERSION,
                    liveStats=True)

    @property
    def log(self):
        return fakehost.log

    def play(self, results=None, **arguments):
        """Plays one game; `results` are the winning numbers, after which StopGame is raised."""
        if results is not None:
            fakehost.script["result_check"] = fakehost.seq(*results, StopGame())
        return dl.Drifting_Lanterns_Strategy(**{**self.defaults, **arguments})

    def play_until_stopped(self, results, **arguments):
        with pytest.raises(StopGame):
            self.play(results, **arguments)
        return bets(self.log)


def bets(log):
    """What each bet phase of a game with the window shows: the spin and the balance it
    records, the stake it sends to the window, and the side its clicks cover ("-" at step 1)."""
    out = []
    for i, (name, _, _) in enumerate(log):
        if name != "find_best_combination":
            continue
        graph, (_, spins, balances, stake), _ = log[i - 2]
        assert graph == "update_graph"
        phase = itertools.takewhile(lambda entry: entry[0] != "bet_time_closed", log[i + 1:])
        sixes = [args[2] for name, args, _ in phase if name == "click_on_six"]
        side = "low" if 3 in sixes else "high" if 9 in sixes else "-"
        out.append((spins[-1], balances[-1], stake, side))
    return out


@pytest.fixture
def game(monkeypatch):
    fakehost.reset()
    monkeypatch.setattr(dl, "time", FakeClock())
    monkeypatch.setattr(dl, "datetime", FakeDatetime)
    monkeypatch.delenv("DRIFTING_LANTERNS_FROM_ADDR", raising=False)
    fakehost.script["time"] = fakehost.seq(1000.0, 1125.9)
    fakehost.script["today"] = datetime.datetime(2024, 3, 5, 23, 59, 59)
    yield Game()
    fakehost.reset()
