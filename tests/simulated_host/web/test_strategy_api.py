"""The odds page's step-table route: a player's table solved as strategy_odds solves it, its
mistakes named by step and field, a table too large refused at once, and a newer question
of the same page superseding the older."""
import json

import drifting_lanterns_odds as odds
import pytest

from simhost.table import figures
from simhost.web import api

from ..cli.test_cli import ROOT
from .test_odds_api import GAME, SLOW, SLOW_GAME, HeldSolver, ask, in_background, served  # noqa: F401 (a fixture)

TWO_STEPS = {"name": "Split and dozen", "steps": [
    {"bets": [{"bet": "split", "pockets": [17, 20], "stake": 1},
              {"bet": "dozen", "pockets": list(range(13, 25)), "stake": 2}], "up": 1, "down": 2},
    {"bets": [{"bet": "corner", "pockets": [1, 2, 4, 5], "stake": 3}], "up": 1, "even": 2, "down": 1},
]}
SIT_OUT_ON_DOUBLE = {"name": "Red, then a spin out", "wheel": "double", "rule": "la-partage", "when_short": "cap",
                     "steps": [{"bets": [{"bet": "red", "stake": 2}], "up": 1, "down": 2},
                               {"bets": [], "even": 1}]}


def example(name):
    """An example strategy file's table in its JSON form, as the page opens it."""
    return odds.load_strategy(ROOT / "examples" / name).to_data()


@pytest.mark.parametrize("table, fields, amounts", [
    (TWO_STEPS, GAME, (1, 100, 10, 50, None)),
    (SIT_OUT_ON_DOUBLE, {**GAME, "base_unit": "0.5", "casino": "SimCasino", "table": "Roulette 1", "currency": "EUR"},
     (0.5, 100, 10, 50, 5000)),
    (example("double-streets-dozen.toml"), GAME, (1, 100, 10, 50, None)),
], ids=["two steps", "sit-out, double zero, table limit", "example file"])
def test_a_tables_figures_are_strategy_odds_of_the_same_table(served, table, fields, amounts):
    status, answer = ask(served, "/api/strategy", {**fields, "strategy": table})
    assert status == 200, answer
    *game, table_max = amounts
    solved = odds.strategy_odds(table, *game, table_max=table_max)
    assert answer["chance"] == {"goal": solved.chance, "loss_limit": solved.loss_limit_chance,
                                "table_limit": solved.table_limit_chance}
    assert answer["expected_staked"] == solved.expected_staked
    assert answer["expected_result"] == pytest.approx(solved.expected_final_balance - game[1], abs=1e-9)
    assert answer["strategy"] == odds.step_table.from_data(table).to_data()
    # Its final balances in the bars of a game's chart, titled with the table's name.
    assert answer["final_balances"] == api.bars(solved.final_balances)
    assert answer["chart"]["title"].startswith(f"Final balances of {table['name']} with base unit ")
    # The texts a game's figures have, written on the server.
    currency = fields.get("currency", "USD")
    assert answer["shown"]["chance"] == {end: figures.chance(p) for end, p in answer["chance"].items()}
    assert answer["shown"]["expected_result"] == figures.money(solved.expected_final_balance - game[1], currency,
                                                               signed=True)
    assert answer["shown"]["expected_spins"] == figures.spins(solved.expected_spins)
    wheel = table.get("wheel", "single")
    assert f"{wheel}-zero wheel" in answer["shown"]["setting"] and table["name"] in answer["shown"]["setting"]


@pytest.mark.parametrize("bets, at_the_limit", [
    ([{"bet": "red", "stake": 300}, {"bet": "black", "stake": 300}], 0.0),  # 3,000 USD each, 6,000 in all
    ([{"bet": "red", "stake": 600}], 1.0),  # 6,000 USD on one bet
], ids=["two bets under it", "one bet over it"])
def test_a_tables_limit_holds_each_bet_and_its_words_say_so(served, bets, at_the_limit):
    # Roulette 1 takes 5,000 USD: the engine holds each bet of a step to it, not their total.
    fields = {**GAME, "base_unit": "10", "balance": "10000", "goal": "100", "max_loss": "10000",
              "casino": "SimCasino", "table": "Roulette 1"}
    status, answer = ask(served, "/api/strategy", {**fields, "strategy": {
        "name": "Big bets", "steps": [{"bets": bets, "up": 1, "down": 1}]}})
    assert status == 200, answer
    assert answer["chance"]["table_limit"] == at_the_limit
    assert "table limit 5,000 USD a bet" in answer["shown"]["setting"]


def broken(change):
    table = json.loads(json.dumps(TWO_STEPS))
    change(table)
    return table


@pytest.mark.parametrize("table, where, step", [
    (broken(lambda t: t["steps"][1]["bets"][0].update(pockets=[1, 2, 4, 6])), "step 2, bets[1].pockets", 2),
    (broken(lambda t: t["steps"][0]["bets"][1].update(bet="quarter")), "step 1, bets[2].bet", 1),
    (broken(lambda t: t["steps"][0].update(down=3)), "step 1, down", 1),
    (broken(lambda t: t["steps"][1]["bets"][0].update(stake="2")), "step 2, bets[1].stake", 2),
    (broken(lambda t: t.update(wheel="quadruple")), "wheel", None),
    (broken(lambda t: t.update(extra="<b>")), "the strategy", None),
    ("examples/capped-martingale.toml", "the strategy", None),
])
def test_a_mistake_in_the_table_is_refused_naming_the_step_and_the_field(served, table, where, step):
    status, answer = ask(served, "/api/strategy", {**GAME, "strategy": table})
    assert status == 400
    with pytest.raises(odds.StrategyError) as mistake:
        odds.step_table.from_data(table)
    assert answer == {"field": "strategy", "where": where, "step": step, "error": str(mistake.value)}
    assert mistake.value.where == where


def test_a_table_too_large_is_refused_at_once_in_the_games_words(served, monkeypatch):
    solves = []
    real = odds.strategy_odds
    monkeypatch.setattr(odds, "strategy_odds", lambda *a, progress=None, **k: real(
        *a, progress=lambda done, total: solves.append(done), **k))
    fields = {**GAME, "base_unit": "0.01", "balance": "100000", "goal": "10000", "max_loss": "100000", "changed": "goal"}
    status, answer = ask(served, "/api/strategy", {**fields, "strategy": TWO_STEPS})
    assert status == 400 and answer["field"] == "goal"
    with pytest.raises(odds.TooLarge) as refused:
        real(TWO_STEPS, 0.01, 100000, 10000, 100000)
    # The one wording of a game too large, with what the engine says it would take.
    assert answer["error"].startswith("this step table cannot be worked out: it needs ")
    assert (f"{refused.value.states:,} positions of play" in answer["error"]
            or f"{-(-refused.value.bytes // 2 ** 20):,} MiB" in answer["error"])
    assert answer["error"].endswith("(base unit 0.01 USD, balance 100,000 USD, goal 10,000 USD, "
                                    "loss limit 100,000 USD); change the goal or another amount")
    assert solves == []  # refused before any work


@pytest.fixture
def held_steps(monkeypatch):
    """Step tables solved by the engine, but those of base unit SLOW held until released."""
    solver = HeldSolver()
    real = api.solve_steps

    def steps(table, setting, progress=None):
        if setting.base_unit == SLOW:
            solver.hold(progress)
        return real(table, setting, progress)
    monkeypatch.setattr(api, "solve_steps", steps)
    yield solver
    solver.release.set()


def test_a_newer_table_of_the_same_page_supersedes_the_older(served, held_steps):
    older, answers = in_background(lambda: ask(served, "/api/strategy", {**SLOW_GAME, "strategy": TWO_STEPS}))
    assert held_steps.entered.wait(60)
    status, newer = ask(served, "/api/strategy", {**SLOW_GAME, "base_unit": "1", "strategy": SIT_OUT_ON_DOUBLE})
    assert status == 200 and newer["setting"]["name"] == SIT_OUT_ON_DOUBLE["name"]
    assert held_steps.stopped.wait(60)
    older.join(60)
    status, answer = answers[0]
    assert status == 409 and "newer request" in answer["error"]
    assert served.latest.cancelled == {"/api/strategy": 1}
    assert served.latest.running() == 0
