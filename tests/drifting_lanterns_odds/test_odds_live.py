"""The exact chance of a Conservative game with a table limit against live games that the
plug-in plays on the simulated table at full speed."""
import io
import math

import pytest

import drifting_lanterns_odds as odds
from simhost import Catalog, Host, attach

GAMES = 2000
# Stakes 1, 6, 18 and 36 fit the round limit of 40; the step-5 stake of 72 ends the game at
# the table's limit, well inside the loss limit; a short win at step 4 steps down.
BASE_UNIT, BALANCE, GOAL, MAX_LOSS, ROUND_LIMIT = 1, 300, 20, 250, 40


class QuietHost(Host):
    """Keeps only each game's outcome: the records and reports on disk add nothing here
    and take most of a game's time."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.outcomes = []
        self.final_balances = []

    def save_balance(self, values):
        pass

    def save_data(self, row):
        self.outcomes.append(row[7])
        self.final_balances.append(row[6])

    def send_email(self, *report, from_addr):
        pass


@pytest.fixture
def plugin():
    import Drifting_Lanterns

    return Drifting_Lanterns


# The side the bets go to, which the option decides, changes no figure: each half of the
# layout holds 18 winning numbers, 6 of them at the higher payout.
@pytest.mark.parametrize("option", ["DL FTW", "DL NO FTW"])
def test_conservative_chance_with_a_table_limit_agrees_with_live_games(plugin, tmp_path, option):
    catalog = Catalog.from_mapping({"limits": {"default": [0.1, 500, 1000, 2000, 3000, ROUND_LIMIT]}})
    host = QuietHost(tmp_path / "host", catalog=catalog, seed=2024, speed=math.inf, out=io.StringIO())
    with attach(plugin, host):
        for _ in range(GAMES):
            host.open_table("SimCasino", "Roulette 1", "USD", BALANCE)
            plugin.Drifting_Lanterns_Strategy("SimCasino", "Roulette 1", "USD", BASE_UNIT, BALANCE, GOAL, MAX_LOSS,
                                              [option, "Conservative"], "player@example.org", "v1", False)
    assert len(host.outcomes) == GAMES
    exact = odds.game_odds(BASE_UNIT, BALANCE, GOAL, MAX_LOSS, mode="Conservative", table_max=ROUND_LIMIT)
    assert exact.table_limit_chance > 0.2 and exact.loss_limit_chance == 0
    # An end at the table's limit is "Tied" here: the base unit is within the six-line limit.
    for outcome, p in (("Won", exact.chance), ("Tied", exact.table_limit_chance)):
        share = host.outcomes.count(outcome) / GAMES
        standard_error = math.sqrt(p * (1 - p) / GAMES)
        assert abs(share - p) < 4 * standard_error, (outcome, share, p)
    # Every balance a live game ended with is one the chain can end with (the step-downs
    # reach balances that games without them never end on).
    possible = {balance for balance, _ in exact.final_balances}
    assert set(host.final_balances) <= possible
    without_step_downs = odds.game_odds(BASE_UNIT, BALANCE, GOAL, MAX_LOSS, table_max=ROUND_LIMIT)
    assert not set(host.final_balances) <= {balance for balance, _ in without_step_downs.final_balances}
