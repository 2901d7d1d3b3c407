"""The comparison of the betting systems (simhost.comparison): its order, its CSV, the
house edge's proof, the backward question of the risk, its skips and its chart."""
import io

import pytest

import drifting_lanterns_odds as odds
from simhost.analysis import Setting, comparison as c

TERMS = Setting(1, 100, 30, 100)


@pytest.fixture(scope="module")
def compared():
    told, stages = [], []
    result = c.compare(TERMS, progress=lambda done, total: told.append((done, total)), stages=stages.append)
    return result, told, stages


def test_every_system_is_solved_once_and_sorted_by_the_chance_of_the_goal(compared):
    result, told, _ = compared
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


def test_the_stages_name_each_system_in_turn_with_its_own_work(compared):
    _, _, stages = compared
    starts = [s for s in stages if s.total == 0]
    assert [(s.index, s.choice, s.done) for s in starts] == [(i, ch, 0) for i, ch in enumerate(c.ALL)]
    assert {s.count for s in stages} == {len(c.ALL)}
    assert [s.index for s in stages] == sorted(s.index for s in stages)
    assert all(0 <= s.done <= s.total for s in stages if s.total)


def odds_of(chance, result):
    return type("Odds", (), {"chance": chance, "expected_final_balance": 100 + result})()


def test_equal_chances_put_the_better_expected_result_first():
    # Chances equal to rounding are a tie, settled by the expected result, then the name.
    rows = [c.Row(c.Choice("martingale"), odds_of(0.5, -3.0), 100),
            c.Row(c.Choice("paroli"), odds_of(0.5 + 1e-15, -1.0), 100),
            c.Row(c.Choice("flat"), odds_of(0.6, -9.0), 100),
            c.Row(c.Choice("bold"), odds_of(0.5, -1.0), 100)]
    assert [r.choice.name for r in c.by_chance(rows)] == ["flat", "bold", "paroli", "martingale"]
    # A tie the engine gives among small games: the same chance, the smaller loss first.
    tied = c.compare(Setting(1, 5, 1, 2), c.choices("1-3-2-6,martingale")).rows
    assert tied[0].odds.chance == tied[1].odds.chance
    assert [r.choice.name for r in tied] == ["martingale", "1-3-2-6"]


def test_every_system_of_the_engine_has_a_distinct_display_name():
    assert set(odds.SYSTEMS) <= set(odds.SYSTEM_NAMES)
    labels = [ch.label for ch in c.ALL]
    assert len(set(labels)) == len(labels) and "Drifting Lanterns (Normal mode)" in labels
    assert all(label != ch.name for label, ch in zip(labels, c.ALL) if ch.name != "1-3-2-6")


def test_the_csv_reads_back_as_the_rows(compared):
    result, _, _ = compared
    out = io.StringIO()
    c.write_csv(out, result.rows, seconds_per_spin=30)
    back = c.read_csv(io.StringIO(out.getvalue()))
    assert [(b["system"], b["mode"]) for b in back] == [
        (r.choice.name, r.choice.mode if r.choice.name == c.LANTERNS else "") for r in result.rows]
    for b, r in zip(back, result.rows):
        assert b["chance_goal"] == r.odds.chance and b["expected_staked"] == r.odds.expected_staked
        assert b["expected_result"] == r.expected_result and b["states"] == r.odds.states
        assert b["expected_hours"] == r.odds.expected_spins * 30 / 3600


@pytest.mark.parametrize("width", [80, 132])
def test_the_table_fits_the_width_and_ends_with_the_house_edges_proof(compared, width):
    result, _, _ = compared
    lines = c.table_lines(TERMS, result, seconds_per_spin=25, width=width)
    assert max(map(len, lines)) <= width
    head = next(k for k, line in enumerate(lines) if line.startswith("system "))
    assert "table limit" not in lines[head]  # no column of zeros without a table limit
    names = [line for line in lines[head + 1:head + 1 + len(result.rows)]]
    assert [n.split("  ")[0] for n in names] == [r.choice.label for r in result.rows]
    edge = " ".join(" ".join(lines[-2:]).split())
    assert edge.endswith("House edge holds: for every system above, the expected result is -1/37 of the expected "
                         "total staked; no system changes the edge.")
    # A row whose figures break the edge is called out.
    broken = c.Row(result.rows[0].choice, result.rows[0].odds, TERMS.balance + 1)
    assert c.house_edge_line(TERMS, [broken]).startswith("House edge FAILS")


def test_a_table_limit_gets_its_column():
    terms = Setting(1, 100, 30, 100, table_max=8)
    result = c.compare(terms, c.choices("martingale,flat"))
    lines = c.table_lines(terms, result, seconds_per_spin=25)
    head = next(line for line in lines if line.startswith("system "))
    assert "table limit" in head
    martingale = next(r for r in result.rows if r.choice.name == "martingale")
    assert martingale.odds.table_limit_chance > 0.1


def test_drifting_lanterns_is_skipped_with_its_reason_where_it_cannot_play():
    terms = Setting(1, 40, 10, 30, wheel="double")
    result = c.compare(terms, c.choices("flat,drifting-lanterns"))
    assert [r.choice.name for r in result.rows] == ["flat"]
    assert [ch.label for ch, _ in result.skipped] == ["Drifting Lanterns (Normal mode)",
                                                      "Drifting Lanterns (Conservative mode)"]
    assert all("single-zero wheel" in why for _, why in result.skipped)
    with pytest.raises(ValueError, match="more than 2 decimals"):
        c.compare(Setting(1, 40.001, 10, 30), c.choices("flat"))


@pytest.mark.parametrize("text, labels", [
    (None, [ch.label for ch in c.ALL]),
    ("bold, martingale", ["Bold play", "Martingale"]),
    ("drifting-lanterns:conservative,flat,flat", ["Drifting Lanterns (Conservative mode)", "Flat"]),
    ("oscars-grind,dalembert", ["Oscar's Grind", "d'Alembert"]),
])
def test_systems_are_chosen_by_name(text, labels):
    assert [ch.label for ch in c.choices(text)] == labels


@pytest.mark.parametrize("text", ["whittaker", "flat:Normal", "labouchere:Normal", "drifting-lanterns:fast"])
def test_an_unknown_system_is_refused_naming_the_choices(text):
    with pytest.raises(ValueError, match="choose"):
        c.choices(text)


@pytest.mark.parametrize("choice, table_max", [
    (c.Choice("martingale"), None), (c.Choice("flat"), None), (c.Choice("bold"), None),
    (c.Choice(c.LANTERNS, "Conservative"), None),
    # A table limit that binds: a game ending there misses the goal as surely as at the loss limit.
    (c.Choice("martingale"), 10), (c.Choice("bold"), 10)])
def test_the_largest_goal_within_the_risk_is_within_it_and_the_next_is_not(choice, table_max):
    terms = Setting(1, 150, 10, 150, table_max=table_max)
    risk = 0.2
    answer = c.largest_goal_within(terms, choice, risk)
    assert answer.goal_units >= 1
    at, beyond = (odds.strategy_odds(choice.name, 1, 150, units, 150, mode=choice.mode, table_max=table_max)
                  for units in (answer.goal_units, answer.goal_units + 1))
    assert 1 - at.chance <= risk + 1e-12 and 1 - beyond.chance > risk
    assert at.expected_spins > 0
    assert answer.odds == at and answer.goal == answer.goal_units
    assert answer.searched_to >= answer.goal_units + 20
    printed = " ".join(" ".join(c.risk_lines(terms, [answer], risk)).split())  # unwrapped
    assert f"{choice.label}: goal {answer.goal_units}," in printed
    assert ("at the table limit" in printed) == (table_max is not None)


def test_the_risk_csv_reads_back_as_the_answers():
    terms = Setting(1, 150, 10, 150, table_max=10)
    answers = [c.largest_goal_within(terms, c.Choice(name), 0.2) for name in ("martingale", "flat")]
    answers.append(c.largest_goal_within(Setting(1, 10, 10, 10), c.Choice("flat"), 0.01))
    out = io.StringIO()
    c.write_risk_csv(out, terms, answers)
    back = c.read_csv(io.StringIO(out.getvalue()))
    by_name = sorted(answers, key=lambda a: -a.goal_units)
    assert [(b["system"], b["goal_units"]) for b in back] == [(a.choice.name, a.goal_units) for a in by_name]
    for b, a in zip(back, by_name):
        if a.odds is None:
            assert b["chance_goal"] == "" and b["goal"] == ""
        else:
            assert (b["chance_goal"], b["chance_table_limit"]) == (a.odds.chance, a.odds.table_limit_chance)


def test_no_goal_within_a_risk_too_small():
    answer = c.largest_goal_within(Setting(1, 10, 10, 10), c.Choice("flat"), 0.01)
    assert (answer.goal_units, answer.odds) == (0, None)
    assert "  Flat: no goal qualifies" in c.risk_lines(Setting(1, 10, 10, 10), [answer], 0.01)[-2]


def test_the_chart_is_a_png(compared, tmp_path):
    result, _, _ = compared
    path = c.chart(tmp_path / "charts" / "compare.png", TERMS, result.rows, currency="EUR")
    assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
