"""The comparison of the betting systems (simhost.comparison): its order, its CSV, the
house edge's proof, the backward question of the risk, its skips and its chart."""
import io

import pytest

import drifting_lanterns_odds as odds
from simhost.odds import comparison as c

TERMS = c.Terms(1, 100, 30, 100)


@pytest.fixture(scope="module")
def compared():
    told = []
    result = c.compare(TERMS, progress=lambda done, total: told.append((done, total)))
    return result, told


def test_every_system_is_solved_once_and_sorted_by_the_chance_of_the_goal(compared):
    result, told = compared
    assert [r.choice for r in result.rows] != list(c.ALL)  # the order is the figures', not the list's
    assert sorted(r.choice.label for r in result.rows) == sorted(ch.label for ch in c.ALL)
    chances = [r.odds.chance for r in result.rows]
    assert chances == sorted(chances, reverse=True)
    flat = next(r for r in result.rows if r.choice.name == "flat")
    assert flat.odds == odds.strategy_odds("flat", 1, 100, 30, 100)
    # One progress across all systems, never going back, ending full.
    dones = [d for d, _ in told]
    assert dones == sorted(dones) and told[-1][0] == told[-1][1] == 1000 * len(c.ALL)
    assert {t for _, t in told} == {1000 * len(c.ALL)}


def test_the_csv_reads_back_as_the_rows(compared):
    result, _ = compared
    out = io.StringIO()
    c.write_csv(out, result.rows, seconds_per_spin=30)
    back = c.read_csv(io.StringIO(out.getvalue()))
    assert [(b["system"], b["mode"]) for b in back] == [
        (r.choice.name, r.choice.mode if r.choice.name == c.LANTERNS else "") for r in result.rows]
    for b, r in zip(back, result.rows):
        assert b["chance_goal"] == r.odds.chance and b["expected_staked"] == r.odds.expected_staked
        assert b["expected_result"] == r.expected_result and b["states"] == r.odds.states
        assert b["expected_hours"] == r.odds.expected_spins * 30 / 3600


def test_the_table_ends_with_the_house_edges_proof(compared):
    result, _ = compared
    lines = c.table_lines(TERMS, result, seconds_per_spin=25)
    assert len(lines) == 2 + len(result.rows) + 1
    assert lines[-1].startswith("House edge holds: for every system above, expected result = -1/37")
    assert lines[2].startswith(result.rows[0].choice.label)
    # A row whose figures break the edge is called out.
    broken = c.Row(result.rows[0].choice, result.rows[0].odds, TERMS.balance + 1)
    assert c.house_edge_line(TERMS, [broken]).startswith("House edge FAILS")


def test_drifting_lanterns_is_skipped_with_its_reason_where_it_cannot_play():
    terms = c.Terms(1, 40, 10, 30, wheel="double")
    result = c.compare(terms, c.choices("flat,drifting-lanterns"))
    assert [r.choice.name for r in result.rows] == ["flat"]
    assert [ch.label for ch, _ in result.skipped] == ["drifting-lanterns (Normal)", "drifting-lanterns (Conservative)"]
    assert all("single-zero wheel" in why for _, why in result.skipped)
    with pytest.raises(ValueError, match="more than 2 decimals"):
        c.compare(c.Terms(1, 40.001, 10, 30), c.choices("flat"))


@pytest.mark.parametrize("text, labels", [
    (None, [ch.label for ch in c.ALL]),
    ("bold, martingale", ["bold", "martingale"]),
    ("drifting-lanterns:conservative,flat,flat", ["drifting-lanterns (Conservative)", "flat"]),
])
def test_systems_are_chosen_by_name(text, labels):
    assert [ch.label for ch in c.choices(text)] == labels


@pytest.mark.parametrize("text", ["whittaker", "flat:Normal", "labouchere:Normal", "drifting-lanterns:fast"])
def test_an_unknown_system_is_refused_naming_the_choices(text):
    with pytest.raises(ValueError, match="choose"):
        c.choices(text)


@pytest.mark.parametrize("choice", [c.Choice("martingale"), c.Choice("flat"), c.Choice("bold"),
                                    c.Choice(c.LANTERNS, "Conservative")])
def test_the_largest_goal_within_the_risk_is_within_it_and_the_next_is_not(choice):
    terms = c.Terms(1, 150, 10, 150)
    risk = 0.2
    answer = c.largest_goal_within(terms, choice, risk)
    assert answer.goal_units >= 1
    at = odds.strategy_odds(choice.name, 1, 150, answer.goal_units, 150, mode=choice.mode)
    beyond = odds.strategy_odds(choice.name, 1, 150, answer.goal_units + 1, 150, mode=choice.mode)
    assert at.loss_limit_chance <= risk < beyond.loss_limit_chance
    assert answer.odds == at and answer.goal == answer.goal_units
    assert answer.searched_to >= answer.goal_units + 20
    assert f"{choice.label}: goal {answer.goal_units}," in "\n".join(c.risk_lines(terms, [answer], risk))


def test_no_goal_within_a_risk_too_small():
    answer = c.largest_goal_within(c.Terms(1, 10, 10, 10), c.Choice("flat"), 0.01)
    assert (answer.goal_units, answer.odds) == (0, None)
    assert "none, even a goal of one base unit" in c.risk_lines(c.Terms(1, 10, 10, 10), [answer], 0.01)[1]


def test_the_chart_is_a_png(compared, tmp_path):
    result, _ = compared
    path = c.chart(tmp_path / "charts" / "compare.png", TERMS, result.rows, currency="EUR")
    assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
