"""Strategy files (drifting_lanterns_odds.step_table): TOML and its JSON form read into the
same checked table, and every mistake named by its step and field before anything runs."""
import json

import pytest

import drifting_lanterns_odds as odds
from drifting_lanterns_odds import step_table

TOML = """
name = "Two steps"
base_unit = 0.5
when_short = "restart"
wheel = "double"
rule = "la-partage"

[[steps]]
bets = [{ bet = "split", pockets = [0, "00"], stake = 1 }, { bet = "red" }]
up = 1
down = 2

[[steps]]
bets = []
even = 1
"""


def test_toml_and_its_json_form_give_the_same_table(tmp_path):
    toml_file = tmp_path / "two.toml"
    toml_file.write_text(TOML)
    table = odds.load_strategy(toml_file)
    json_file = tmp_path / "two.json"
    json_file.write_text(json.dumps(table.to_data()))
    assert odds.load_strategy(json_file) == table
    assert (table.name, table.base_unit, table.when_short, table.wheel, table.rule) == \
        ("Two steps", 0.5, "restart", "double", "la-partage")
    assert table.steps[0].bets[0].pockets == (0, 37) and table.steps[0].bets[1].stake == 1
    assert (table.steps[1].up, table.steps[1].even, table.steps[1].down) == (2, 1, 2)
    # A text path ending in .toml is a strategy file, not a system's name; the file's own
    # wheel and rule apply unless the call names others.
    by_path = odds.strategy_odds(str(toml_file), 1, 10, 5, 5)
    assert by_path == odds.strategy_odds(table, 1, 10, 5, 5, wheel="double", rule="la-partage",
                                         when_short="restart")
    assert by_path != odds.strategy_odds(table, 1, 10, 5, 5, rule="none")
    assert odds.strategy_odds(table.to_data(), 1, 10, 5, 5) == by_path  # the JSON form, parsed


def steps_with(**changes):
    """A valid three-step table with one step or bet changed: changes of step 1's first bet
    as bet=..., of step N as step2={...}."""
    data = {"steps": [
        {"bets": [{"bet": "corner", "pockets": [1, 2, 4, 5], "stake": 1}], "up": 1, "down": 2},
        {"bets": [], "even": 3},
        {"bets": [{"bet": "dozen", "pockets": list(range(13, 25)), "stake": 2}], "up": 1, "down": 1},
    ]}
    for key, value in changes.items():
        if key.startswith("step"):
            data["steps"][int(key[4:]) - 1] = value
        elif key == "top":
            data.update(value)
        else:
            data["steps"][0]["bets"][0][key] = value
    return data


@pytest.mark.parametrize("data, where, message", [
    (steps_with(bet="quad"), "step 1, bets[1].bet", "unknown bet 'quad'"),
    (steps_with(pockets=[1, 2, 3, 4]), "step 1, bets[1].pockets", "pockets 1, 2, 3, 4 do not form a corner"),
    (steps_with(bet="six-line", pockets=[34, 35, 36, 37, 38, 39]), "step 1, bets[1].pockets",
     "no pocket 37 on a single-zero wheel"),
    (steps_with(pockets=[0, "00", 1, 2], top={"wheel": "double"}), "step 1, bets[1].pockets",
     "pockets 0, 00, 1, 2 do not form a corner on a double-zero layout"),
    (steps_with(bet="top-line", top={"wheel": "triple"}), "step 1, bets[1].bet",
     "there is no top-line on a triple-zero layout"),
    (steps_with(stake=0), "step 1, bets[1].stake", "1 or more"),
    (steps_with(stake=1.5), "step 1, bets[1].stake", "whole number"),
    (steps_with(step3={"bets": [{"bet": "column", "stake": 1}], "up": 1, "down": 1}), "step 3, bets[1].pockets",
     "missing: name the pockets this column covers"),
    (steps_with(step1={"bets": [{"bet": "red"}], "up": 1}), "step 1, down", "missing"),
    (steps_with(step1={"bets": [{"bet": "red"}], "up": 1, "down": 4}), "step 1, down",
     "no step 4: the table has steps 1 to 3"),
    (steps_with(step1={"bets": [{"bet": "red"}], "up": 1, "down": 1}), "step 2",
     "cannot be reached from step 1"),
    (steps_with(step2={"bets": []}), "step 2, even", "sit-out steps 2 lead back"),
    (steps_with(step3={"bets": [], "even": 2}), "step 2, even", "sit-out steps 2, 3 lead back"),
    (steps_with(step2={"bets": [], "even": 3, "next": 1}), "step 2", "unknown field 'next'"),
    (steps_with(top={"when_short": "wait"}), "when_short", "must be one of stop, cap, restart"),
    (steps_with(top={"rule": "en-prison"}), "rule", "must be one of none, la-partage"),
    (steps_with(top={"base_unit": -1}), "base_unit", "above 0"),
    (steps_with(top={"steps": []}), "steps", "one or more steps"),
])
def test_every_mistake_names_its_step_and_field(data, where, message):
    with pytest.raises(step_table.StrategyError, match=message) as raised:
        step_table.from_data(data)
    assert raised.value.where == where
    assert str(raised.value).startswith(f"{where}: ")


def test_a_file_whose_pockets_do_not_fit_the_wheel_asked_is_refused():
    table = step_table.from_data({"steps": [{"bets": [{"bet": "split", "pockets": [0, "00"]}], "up": 1,
                                             "down": 1}], "wheel": "double"})
    with pytest.raises(step_table.StrategyError, match="step 1, bets.1..pockets: no pocket '00' on a single"):
        odds.strategy_odds(table, 1, 10, 5, 5, wheel="single")


@pytest.mark.parametrize("content, suffix, message", [
    ("steps = [", ".toml", "not a valid TOML strategy file"),
    ("{", ".json", "not a valid JSON strategy file"),
    ('[[steps]]\nbets = [{ bet = "red" }]\nup = 1\ndown = 9\n', ".toml", "step 1, down: no step 9"),
])
def test_a_bad_file_is_named_with_the_mistake(tmp_path, content, suffix, message):
    path = tmp_path / f"mine{suffix}"
    path.write_text(content)
    with pytest.raises(step_table.StrategyError, match=message) as raised:
        odds.strategy_odds(path, 1, 10, 5, 5)
    assert str(path) in str(raised.value)


def test_a_missing_file_is_named(tmp_path):
    with pytest.raises(step_table.StrategyError, match="cannot read the strategy file"):
        odds.load_strategy(tmp_path / "absent.toml")
