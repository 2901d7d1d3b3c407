"""Game set-up: the settings from `number` or the saved form, the table wait, the window,
and the sender address of the report."""
import json

import fakehost
import pytest

import Drifting_Lanterns as dl
from live_game import CASINO, DEFAULT_SENDER, TABLE, StopGame, call, nap

FORM = {"Drifting_Lanterns_option": "DL NO FTW", "option_menu_mode": "Conservative", "other": 1}
# With "DL NO FTW" a loss at step 3 on the low side turns to the high side, where 25 wins
# 60 at step 4, one short of the cycle's start; "Conservative" then steps down to step 1.
RESULTS = [30, 23, 14, 25]
NO_FTW_CONSERVATIVE = (4, 99, 1, "-")


@pytest.fixture
def form_file(tmp_path, monkeypatch):
    monkeypatch.setenv("APPDATA", str(tmp_path))
    folder = tmp_path / "Marrowfield_Roulette"
    folder.mkdir()
    path = folder / "form_data.txt"
    path.write_text(json.dumps(FORM))
    return path


def test_number_0_takes_the_settings_from_the_saved_form_and_empties_it(game, form_file,
                                                                        monkeypatch):
    seen = []
    process_data = dl.process_data
    monkeypatch.setattr(dl, "process_data", lambda data: seen.append(data) or process_data(data))
    phases = game.play_until_stopped(RESULTS, number=0)
    assert phases[-1] == NO_FTW_CONSERVATIVE
    assert seen == [FORM, FORM]
    assert form_file.read_text() == ""


@pytest.mark.parametrize("content", ["", "null"])
def test_number_0_waits_at_once_until_a_form_arrives(game, form_file, monkeypatch, content):
    form_file.write_text(content)
    reads = []
    read_data_from_file = dl.read_data_from_file

    def read_and_deliver_on_the_third_read(file_path):
        reads.append(file_path)
        if len(reads) == 3:
            form_file.write_text(json.dumps(FORM))
        return read_data_from_file(file_path)

    monkeypatch.setattr(dl, "read_data_from_file", read_and_deliver_on_the_third_read)
    phases = game.play_until_stopped(RESULTS, number=0)
    assert reads == [str(form_file)] * 3
    assert game.log[0] == call("time")  # no pause while waiting
    assert phases[-1] == NO_FTW_CONSERVATIVE
    # Emptied once, before the wait: the form that ended the wait stays.
    assert json.loads(form_file.read_text()) == FORM


@pytest.mark.parametrize("number", [["DL NO FTW", "Conservative"],
                                    ("DL NO FTW", "Conservative", 5)])
def test_settings_given_in_number_leave_the_form_alone(game, form_file, number):
    assert game.play_until_stopped(RESULTS, number=number)[-1] == NO_FTW_CONSERVATIVE
    assert json.loads(form_file.read_text()) == FORM


def test_the_form_folder_is_created_with_its_parents(game, tmp_path, monkeypatch):
    appdata = tmp_path / "missing" / "parent"
    monkeypatch.setenv("APPDATA", str(appdata))
    with pytest.raises(FileNotFoundError):
        game.play(number=0)
    assert (appdata / "Marrowfield_Roulette").is_dir()
    assert game.log == []


def test_an_unset_appdata_fails_the_path_join(game, monkeypatch):
    monkeypatch.delenv("APPDATA", raising=False)
    with pytest.raises(TypeError):
        game.play(number=0)
    assert game.log == []


def test_table_wait_mutes_and_speaks_once(game):
    fakehost.script["is_light"] = fakehost.seq(True, True, True, False)
    with pytest.raises(StopGame):
        game.play([], liveStats=False)
    assert game.log[:11] == [
        call("time"), call("max_bets", CASINO, TABLE),
        call("is_light", CASINO, TABLE), call("mute", CASINO, TABLE),
        call("speak_message"), nap(7), call("speak_message"),
        call("is_light", CASINO, TABLE), call("is_light", CASINO, TABLE),
        call("is_light", CASINO, TABLE),
        call("can_I_bet", CASINO, TABLE),
    ]


def test_the_window_gets_its_first_point_before_any_bet_and_runs_last(game):
    game.play([18], goal=5)
    names = [name for name, _, _ in game.log]
    first = names.index("LiveGraph")
    assert game.log[first:first + 3] == [
        call("LiveGraph", "Live Stats", "Drifting Lanterns", "assets/Rotaplay_logo.ico", 100),
        call("update_graph", "Drifting Lanterns", [0], [100], 0), call("keep_alive")]
    assert first < names.index("find_best_combination")
    assert game.log[-1] == call("run")
    assert fakehost.calls("update_graph")[-1][1][3] == 0


def test_the_call_returns_only_after_the_window_has_run(game):
    fakehost.script["run"] = lambda: game.log.append(("window closed", (), {}))
    assert game.play([18], goal=5) is None
    assert game.log[-2:] == [call("run"), ("window closed", (), {})]


@pytest.mark.parametrize("value, sender", [
    (None, DEFAULT_SENDER), ("", DEFAULT_SENDER), ("reports@example.org", "reports@example.org")])
def test_the_report_sender_is_a_setting(game, monkeypatch, value, sender):
    if value is not None:
        monkeypatch.setenv("DRIFTING_LANTERNS_FROM_ADDR", value)
    game.play(goal=0)
    assert fakehost.calls("send_email")[0][2] == {"from_addr": sender}
