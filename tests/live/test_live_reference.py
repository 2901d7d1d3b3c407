"""Random games, played by the module and by the Python rendition of the play, must make the
same calls with the same arguments in the same order and end the same way."""
import datetime
import types

import fakehost
from hypothesis import HealthCheck, given, settings, strategies as st

import Drifting_Lanterns as dl
from reference import live_play
from live_game import DEFAULT_SENDER, StopGame

games = st.fixed_dictionaries({
    "results": st.lists(st.one_of(st.integers(0, 36), st.sampled_from([0, 0, 17, -1, 37])),
                        min_size=4, max_size=40),
    "can_I_bet": st.lists(st.booleans(), max_size=12),
    "bet_time_closed": st.lists(st.booleans(), max_size=12),
    "is_light": st.lists(st.booleans(), max_size=3),
    "limits": st.tuples(st.sampled_from([0.5, 500]), st.sampled_from([10, 40, 1000, 1000])),
    "breakdown": st.sampled_from([None, {}, {1: 2}, {0.5: 1, 0.25: 2}]),
    "arguments": st.fixed_dictionaries({
        "casino": st.sampled_from(["Stake_us", "Casino"]),
        "base_unit": st.sampled_from([1, 2, 3, 0.1, 0.25, 2.5, 0.05, 0.125]),
        "initial_balance": st.sampled_from([100, 1000, 50.5, 33.33]),
        "goal": st.sampled_from([10, 25.5, 60, 200]),
        "max_loss": st.sampled_from([0.5, 25, 60, 300, 1000]),
        "number": st.tuples(st.sampled_from(["DL FTW", "DL NO FTW"]),
                            st.sampled_from(["Conservative", "Normal"])),
        "liveStats": st.booleans(),
    }),
})


def script(game):
    fakehost.log.clear()
    fakehost.script.clear()
    fakehost.script.update(time=fakehost.seq(1000.0, 1125.9), today=datetime.datetime(2024, 3, 5))
    fakehost.script["result_check"] = fakehost.seq(*game["results"], StopGame())
    for name in ("can_I_bet", "bet_time_closed", "is_light"):
        fakehost.script[name] = fakehost.seq(*game[name], name != "is_light")
    item_4, max_dozen = game["limits"]
    fakehost.script["max_bets"] = [0.1, 1, 5, 10, item_4, max_dozen]
    if game["breakdown"] is not None:
        fakehost.script["find_best_combination"] = game["breakdown"]


def outcome_and_log(play):
    try:
        play()
        ended = None
    except StopGame:
        ended = StopGame
    return ended, list(fakehost.log)


@settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(scripted=games)
def test_the_module_plays_as_the_python_rendition(game, scripted):
    arguments = {**game.defaults, **scripted["arguments"]}
    arguments["number"] = list(arguments["number"])
    script(scripted)
    namespace = types.SimpleNamespace(**{name: getattr(dl, name) for name in dir(dl)})
    expected = outcome_and_log(
        lambda: live_play.play(namespace, **arguments, from_addr=DEFAULT_SENDER))
    script(scripted)
    assert outcome_and_log(lambda: dl.Drifting_Lanterns_Strategy(**arguments)) == expected
