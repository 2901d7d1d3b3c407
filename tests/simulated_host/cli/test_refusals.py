"""Every command refuses bad input alike: one line on standard error, status 2, and no work
started (nothing on standard output: no progress, no estimate, no figures; no record)."""
import json

import pytest

from simhost import check
from simhost.analysis import Setting
from simhost.table import Catalog

from .test_cli import simhost

# The amounts each command takes, by option.
AMOUNT_OPTIONS = {
    "estimate": ["--base-unit", "--balance", "--goal", "--max-loss"],
    "optimal": ["--balance", "--goal", "--max-loss"],
    "play": ["--base-unit", "--balance", "--goal", "--max-loss"],
    "odds": ["--base-unit", "--balance", "--goal", "--max-loss"],
    "explore": ["--base-unit", "--balance", "--goal-min", "--goal-max", "--loss-min", "--loss-max"],
    "compare": ["--base-unit", "--balance", "--goal", "--max-loss", "--table-max"],
    "ceiling": ["--base-unit", "--balance", "--goal", "--max-loss", "--table-max"],
}
BAD_AMOUNTS = [
    ("ten", "must be a number, not 'ten'"),
    ("nan", "must be a number"),
    ("0", "must be more than 0, not 0"),
    ("-5", "must be more than 0, not -5"),
    ("10.001", "10.001 is not a whole number of cents: amounts have at most 2 decimal places"),
    ("1e10", "is above the largest amount the host takes, 1,000,000,000"),
]
HUGE = ["--balance", "1e9", "--base-unit", "0.01", "--goal", "1e8", "--max-loss", "5e8"]
TOO_LONG = "the plug-in's games would take too long"
TOO_BIG = "cannot be worked out"

CASES = [
    *[([command, option, value], message) for command, options in AMOUNT_OPTIONS.items()
      for option in options for value, message in BAD_AMOUNTS],
    # Amounts no game can be played with together.
    *[([command, "--balance", "100", "--max-loss", "150"], "the loss limit 150 is more than the balance 100")
      for command in ("estimate", "optimal", "play", "odds", "compare", "ceiling")],
    *[([command, "--base-unit", "20"], "the base unit 20 is more than the goal 10")
      for command in ("estimate", "play", "odds", "compare", "ceiling")],
    # What the systems compared play, and what is asked of them.
    (["compare", "--bet", "red"], "the bet must be one of even, dozen, six-line, straight, not 'red'"),
    (["compare", "--wheel", "quad"], "the wheel must be one of single, double, triple, not 'quad'"),
    (["compare", "--when-short", "wait"], "the when_short must be one of stop, cap, restart, not 'wait'"),
    (["compare", "--systems", "flat,roulette"], "unknown system 'roulette': choose among flat, martingale"),
    (["compare", "--systems", "drifting-lanterns:Wild"], "unknown mode 'Wild' for drifting-lanterns"),
    *[(["compare", "--risk", value], f"the risk must be a percentage above 0 and below 100, not '{value}'")
      for value in ("0", "100", "abc", "nan")],
    (["compare", "--casino", "SimCasino", "--table", "Roulette 1", "--table-max", "50"],
     "give the stake limit as a table (--casino and --table) or as an amount (--table-max), not both"),
    (["compare", "--csv", "no/such/folder/rows.csv"], "cannot write the CSV to no/such/folder/rows.csv"),
    (["ceiling", "--bets", "even,red"], "the bets must be among even, dozen, six-line, corner, street, split, "
                                        "straight, not 'red'"),
    (["ceiling", "--wheel", "quad"], "the wheel must be one of single, double, triple, not 'quad'"),
    (["ceiling", "--base-unit", "0.01", "--balance", "20000", "--goal", "20000", "--max-loss", "20000"],
     "cannot be worked out: it needs up to 3,999,999 positions of play, more than the 1,048,576 the engine takes "
     "for it; choose a larger base unit"),
    (["compare", "--risk", "20", "--goal", "30"], "--risk finds the largest goal within the risk itself: leave out --goal"),
    # A comma is a thousands separator as the host prints amounts, nothing else.
    *[(["odds", "--balance", value], f"the balance must be a number, not '{value}': write thousands as 1,000")
      for value in ("1,00", "2,5", "1,000,00", ",100")],
    (["explore", "--base-unit", "20", "--balance", "10"], "the base unit 20 is more than the balance 10"),
    (["explore", "--balance", "100", "--loss-max", "150"], "the largest loss limit 150 is above the balance 100"),
    (["explore", "--base-unit", "2", "--goal-min", "1"], "the smallest goal 1 is below the base unit 2"),
    (["explore", "--goal-min", "40", "--goal-max", "20"], "the smallest goal 40 is above the largest 20"),
    (["explore", "--goal-points", "0"], "the number of goals must be a whole number from 1 to 40, not '0'"),
    (["explore", "--loss-points", "41"], "the number of loss limits must be a whole number from 1 to 40"),
    (["optimal", "--goal", "0.05"], "none of the table's base units (0.10, 0.20, 0.50, 1, 2, 5, 10) is at most the goal"),
    # Games too long to sample, or too large to solve, refused before any work.
    (["estimate", *HUGE], TOO_LONG),
    (["play", *HUGE[:2], "--base-unit", "0.1", *HUGE[4:]], TOO_LONG),
    (["optimal", "--balance", "1e9", "--goal", "1e8", "--max-loss", "5e8"], TOO_LONG),
    (["odds", *HUGE], TOO_BIG),
    (["odds", *HUGE[:4], "--goal", "2e4", "--max-loss", "5e8", "--mode", "Normal", "--estimate"], TOO_LONG),
    (["explore", "--balance", "1000", "--base-unit", "0.01"], TOO_BIG),
    # Places and currencies the host does not know.
    *[([command, "--currency", "XYZ"], "the host has no chips in the currency 'XYZ'")
      for command in ("estimate", "optimal", "play", "odds", "explore", "compare", "ceiling")],
    *[([command, "--casino", "Nowhere", "--table", "T"], "the host knows no table 'T' at the casino 'Nowhere'")
      for command in ("optimal", "play", "odds", "explore", "compare", "ceiling")],
    *[([command, "--table", "Roulette 1"], "name both the casino and the table")
      for command in ("odds", "explore", "compare", "ceiling")],
    # A base unit the table's chips cannot make, wherever a table is named or a game played.
    (["play", "--base-unit", "0.25"], "the base unit 0.25 USD: 0.25 cannot be made from the table's chips"),
    (["odds", "--base-unit", "0.01", "--casino", "SimCasino", "--table", "Roulette 1"],
     "the base unit 0.01 USD: 0.01 cannot be made"),
    (["explore", "--base-unit", "0.05", "--casino", "SimCasino", "--table", "Roulette 1"],
     "the base unit 0.05 USD: 0.05 cannot be made"),
    # Files.
    *[([command, "--data", "/proc/nope"], "the data folder /proc/nope cannot be made")
      for command in ("optimal", "play", "explore", "demo", "compare", "ceiling")],
    *[([command, "--config", "missing.json"], "cannot read the configuration missing.json")
      for command in ("estimate", "optimal", "play", "odds", "explore", "demo", "frontend", "compare", "ceiling")],
    # Options.
    (["--bogus"], "unrecognized arguments: --bogus"),
    (["odds", "--bogus"], "unrecognized arguments: --bogus"),
    ([], "choose a COMMAND: estimate, optimal, play, frontend, demo, odds, explore, compare"),
    (["estimate", "--seed", "-5"], "the seed must be a whole number from 0"),
    # It writes only the chart of a night: --data is taken, and nothing is written on a refusal.
    (["odds", "--data", "d", "--games", "0"], "the number of games must be a whole number from 1 to 1,000"),
    # No seed where no wheel spins.
    *[([command, "--seed", "1"], "unrecognized arguments: --seed 1") for command in ("explore", "compare")],
]


@pytest.mark.parametrize("args, message", CASES, ids=[" ".join(a) or "nothing" for a, _ in CASES])
def test_bad_input_is_one_line_status_2_and_no_work(tmp_path, args, message):
    done = simhost(*args, cwd=tmp_path)
    assert (done.returncode, done.stdout) == (2, ""), done.stderr
    assert len(done.stderr.splitlines()) == 1 and message in done.stderr, done.stderr
    assert "Traceback" not in done.stderr
    assert not (tmp_path / "simhost-data" / "records.sqlite3").exists()


def test_a_form_saved_for_another_strategy_is_refused_naming_what_it_holds(tmp_path):
    form = tmp_path / "appdata" / "Marrowfield_Roulette" / "form_data.txt"
    form.parent.mkdir(parents=True)
    form.write_text(json.dumps({"option_menu_strategy": "Tiles", "tiles_option": "Tiles 4",
                                "option_menu_mode": "Normal"}))
    done = simhost("play", "--form", "--speed", "max", "--no-live", cwd=tmp_path,
                   env={"APPDATA": str(tmp_path / "appdata")})
    assert (done.returncode, done.stdout) == (2, "")
    assert (f"the saved form {form} is not a Drifting Lanterns form (it holds option_menu_strategy 'Tiles', "
            f"tiles_option 'Tiles 4', option_menu_mode 'Normal')") in done.stderr
    assert len(done.stderr.splitlines()) == 1


# The check outside the command line: amounts as typed or as numbers, one exception type
# naming the field.
@pytest.mark.parametrize("given, expected", [
    ({"goal": "10.001"}, ("goal", "the goal 10.001 is not a whole number of cents")),
    ({"goal": 10.001}, ("goal", "the goal 10.001 is not a whole number of cents")),
    ({"max_loss": "abc"}, ("max_loss", "the loss limit must be a number, not 'abc'")),
    ({"balance": True}, ("balance", "the balance must be a number, not True")),
    ({"base_unit": "0.25", "casino": "SimCasino", "table_name": "Roulette 1"},
     ("base_unit", "cannot be made from the table's chips")),
    ({"casino": "C", "table_name": "T"}, ("casino", "the host knows no table 'T' at the casino 'C'")),
    ({"currency_name": "XYZ"}, ("currency", "no chips in the currency 'XYZ'")),
])
def test_the_check_names_the_field_it_refuses(given, expected):
    amounts = {"balance": "100", "goal": "10", "max_loss": "50", "base_unit": "1", **given}
    with pytest.raises(check.Refused) as refused:
        check.game(Catalog.load(), **amounts)
    assert (refused.value.field, expected[1] in refused.value.message) == (expected[0], True)


def test_the_check_returns_the_setting_as_numbers():
    game = check.game(Catalog.load(), balance=" 300 ", goal="30", max_loss=200.0, base_unit="2.5",
                      casino="SimCasino", table_name="Roulette 1", currency_name="EUR", at_table=True)
    assert (game.balance, game.goal, game.max_loss, game.base_unit, game.table_max, game.currency) == \
        (300, 30, 200, 2.5, 5000, "EUR")
    assert [type(v) for v in (game.balance, game.base_unit)] == [int, float]
    assert game.setting == Setting(2.5, 300, 30, 200, table_max=5000)  # what the engine takes as is


# Amounts whose digits run past the decimal context's precision: the whole-cents check reads
# them whole, so the ceiling refuses them rather than an arithmetic error.
@pytest.mark.parametrize("value, words", [
    ("1e30", "the balance 1e30 is above the largest amount the host takes"),
    ("1E+400", "is above the largest amount the host takes"),
    ("1e-30", "the balance 1E-30 is not a whole number of cents"),
    ("100.0000000000000000000000000000001", "is not a whole number of cents"),
])
def test_amounts_beyond_the_decimal_precision_are_refused_by_the_check(value, words):
    with pytest.raises(check.Refused) as refused:
        check.game(Catalog.load(), balance=value, goal="10", max_loss="50", base_unit="1")
    assert refused.value.field == "balance" and words in refused.value.message


def test_a_huge_balance_on_the_command_line_is_one_line_and_status_2(tmp_path):
    done = simhost("odds", "--base-unit", "1", "--balance", "1e30", "--goal", "10", "--max-loss", "50",
                   cwd=tmp_path)
    assert (done.returncode, done.stdout) == (2, "")
    assert done.stderr.count("\n") == 1 and "the balance 1e30 is above the largest amount" in done.stderr
