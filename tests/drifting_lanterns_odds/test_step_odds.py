"""The exact odds of a player's own step table (strategy_odds with a StepTable): an exact
Fraction rendering of the layout and the French rules, sampled games, the house edge per
kind of bet, the closed forms of la partage and en prison, a published figure, and the
named systems written as step tables."""
import json
import random
from fractions import Fraction
from pathlib import Path

import pytest

import drifting_lanterns_odds as odds
from drifting_lanterns_odds import step_table
from reference import steps as reference

FIGURES = ("chance", "loss_limit_chance", "table_limit_chance", "expected_spins", "expected_final_balance",
           "expected_staked", "largest_stake", "median_final_balance")
DOZEN_1 = list(range(1, 13))
COLUMN_2 = list(range(2, 36, 3))


def table_of(*steps, wheel="single"):
    """A checked table from (bets, up, down[, even]) rows, steps numbered from 1."""
    rows = []
    for bets, up, down, *even in steps:
        row = {"bets": [dict(zip(("bet", "pockets", "stake"), b)) if b[1] is not None
                        else {"bet": b[0], "stake": b[2]} for b in bets]}
        if bets:
            row.update(up=up, down=down)
        if even:
            row["even"] = even[0]
        rows.append(row)
    return step_table.from_data({"steps": rows, "wheel": wheel})


def reference_rows(table):
    return [([(b.kind, frozenset(b.pockets), b.stake) for b in s.bets], s.up - 1, s.even - 1, s.down - 1)
            for s in table.steps]


# A split inside a dozen (its pockets paid twice) beside red; a progression of two steps.
SPLIT_IN_DOZEN = ([("split", [5, 8], 1), ("dozen", DOZEN_1, 1), ("red", None, 1)], 1, 2)
DOUBLED = ([("split", [5, 8], 2), ("dozen", DOZEN_1, 2), ("red", None, 1)], 1, 1, 2)
# Red and odd held together en prison, a straight up on the zero beside them.
RED_ODD_ZERO = ([("red", None, 1), ("odd", None, 1), ("straight", [0], 1)], 1, 2)
RED_ODD_MORE = ([("red", None, 2), ("odd", None, 1)], 1, 3)
SIT_OUT = ([], None, None, 1)

CASES = [
    # (table rows, wheel, rule, when_short, table_max, (base_unit, balance, goal, max_loss))
    ((SPLIT_IN_DOZEN, DOUBLED), "single", "none", "stop", None, (1, 6, 4, 5)),
    ((SPLIT_IN_DOZEN, DOUBLED), "double", "la-partage", "cap", 1, (1, 6, 4, 5)),
    ((SPLIT_IN_DOZEN, DOUBLED), "triple", "en-prison-held", "restart", None, (0.5, 3, 2, 2)),
    ((RED_ODD_ZERO, RED_ODD_MORE, SIT_OUT), "single", "en-prison-lost", "stop", None, (1, 5, 3, 4)),
    ((RED_ODD_ZERO, RED_ODD_MORE, SIT_OUT), "double", "en-prison-halved", "cap", None, (1, 5, 3, 4)),
    ((RED_ODD_ZERO, RED_ODD_MORE, SIT_OUT), "triple", "la-partage", "restart", 1, (2, 10, 6, 8)),
    ((([("top-line", None, 1), ("column", COLUMN_2, 2)], 1, 2), ([("corner", [1, 2, 4, 5], 3)], 1, 1)),
     "double", "none", "cap", 2, (1, 4, 5, 4)),
    ((([("street", [0, 1, 2], 1), ("six-line", [31, 32, 33, 34, 35, 36], 1), ("black", None, 2)], 1, 2),
      ([("low", None, 1), ("high", None, 1)], 1, 1)), "single", "en-prison-held", "stop", None, (1, 6, 3, 5)),
]
IDS = [f"{c[1]}-{c[2]}-{c[3]}" for c in CASES]


def solved(case):
    rows, wheel, rule, when_short, table_max, args = case
    table = table_of(*rows, wheel=wheel)
    got = odds.strategy_odds(table, *args, rule=rule, when_short=when_short, table_max=table_max)
    game = reference.Game(reference_rows(table), *args, wheel=wheel, rule=rule, table_max=table_max,
                          when_short=when_short)
    return table, got, game


@pytest.mark.parametrize("case", CASES, ids=IDS)
def test_every_figure_equals_the_exact_rendering(case):
    _, got, game = solved(case)
    exact = reference.exact_figures(game)
    for figure in FIGURES:
        assert getattr(got, figure) == pytest.approx(float(exact[figure]), rel=1e-12, abs=1e-12), figure
    assert [b for b, _ in got.final_balances] == [float(b) for b, _ in exact["final_balances"]]
    for (_, p), (_, q) in zip(got.final_balances, exact["final_balances"]):
        assert p == pytest.approx(float(q), rel=1e-12, abs=1e-12)
    assert got.staked_by_bet == pytest.approx({k: float(v) for k, v in exact["staked_by_bet"].items()},
                                              rel=1e-12)


@pytest.mark.parametrize("case", CASES, ids=IDS)
def test_sampled_games_agree(case):
    _, got, game = solved(case)
    rng = random.Random(23)
    games = [reference.play(game, rng) for _ in range(3000)]
    n = len(games)
    reached = sum(how == "goal" for how, _, _ in games) / n
    se = max((got.chance * (1 - got.chance) / n) ** 0.5, 1e-9)
    assert abs(reached - got.chance) <= 4 * se
    finals = [float(b) / 100 for _, b, _ in games]
    variance = sum(p * (b - got.expected_final_balance) ** 2 for b, p in got.final_balances)
    assert abs(sum(finals) / n - got.expected_final_balance) <= 4 * (variance / n) ** 0.5 + 1e-9


def edge_of(kind, wheel, rule):
    covered = {"straight": 1, "split": 2, "street": 3, "corner": 4, "six-line": 6, "dozen": 12, "column": 12,
               "top-line": 5 if wheel == "double" else 4}.get(kind, 18)
    return reference.edge(kind, covered, wheel, rule)


EXAMPLES = sorted(Path(__file__).parents[2].glob("examples/*.toml"))


@pytest.mark.parametrize("case", CASES, ids=IDS)
def test_the_house_keeps_each_bets_edge_of_what_is_staked_on_it(case):
    rows, wheel, rule, _, _, args = case
    _, got, _ = solved(case)
    kept = sum(staked * float(edge_of(kind, wheel, rule)) for kind, staked in got.staked_by_bet.items())
    assert got.expected_final_balance - args[1] == pytest.approx(-kept, rel=1e-9)
    assert sum(got.staked_by_bet.values()) == pytest.approx(got.expected_staked, rel=1e-12)


@pytest.mark.parametrize("path", EXAMPLES, ids=[p.stem for p in EXAMPLES])
@pytest.mark.parametrize("wheel", ["single", "double"])
def test_the_examples_solve_and_keep_each_bets_edge(path, wheel):
    table = odds.load_strategy(path)
    got = odds.strategy_odds(path, 0.5, 300, 30, 200, wheel=wheel)
    kept = sum(staked * float(edge_of(kind, wheel, table.rule)) for kind, staked in got.staked_by_bet.items())
    assert got.expected_final_balance - 300 == pytest.approx(-kept, rel=1e-9)
    assert got.chance + got.loss_limit_chance + got.table_limit_chance == pytest.approx(1, abs=1e-12)
    # Its JSON form is the same strategy.
    again = step_table.from_data(json.loads(json.dumps(table.to_data())))
    assert again == table


@pytest.mark.parametrize("wheel, rule, edge", [
    ("single", "none", Fraction(1, 37)),
    ("double", "none", Fraction(1, 19)),
    ("triple", "none", Fraction(1, 13)),
    ("single", "la-partage", Fraction(1, 74)),
    ("double", "la-partage", Fraction(1, 38)),
    ("single", "en-prison-held", Fraction(1, 74)),
    ("single", "en-prison-lost", Fraction(19, 1369)),
    ("single", "en-prison-halved", Fraction(1, 74)),
])
def test_even_money_edges_match_their_closed_forms(wheel, rule, edge):
    assert reference.edge("red", 18, wheel, rule) == edge
    flat = table_of(([("red", None, 1)], 1, 1))
    got = odds.strategy_odds(flat, 1, 40, 10, 20, wheel=wheel, rule=rule)
    assert (got.expected_final_balance - 40) / got.expected_staked == pytest.approx(-float(edge), rel=1e-9)


@pytest.mark.parametrize("kind, pockets, wheel", [
    ("straight", [17], "single"), ("straight", ["000"], "triple"), ("split", [0, "00"], "double"),
    ("split", [0, 3], "single"), ("street", [0, "00", "000"], "triple"), ("street", [0, "00", 2], "double"),
    ("corner", [32, 33, 35, 36], "single"), ("six-line", [31, 32, 33, 34, 35, 36], "double"),
    ("dozen", list(range(25, 37)), "triple"), ("column", COLUMN_2, "single"),
    ("top-line", None, "single"), ("top-line", None, "double"),
])
def test_one_spin_pays_the_layouts_payout_on_exactly_its_pockets(kind, pockets, wheel):
    # Betting 1 from a balance of 1 with the goal at the payout: one spin decides the game.
    bet = {"bet": kind, "stake": 1} if pockets is None else {"bet": kind, "pockets": pockets, "stake": 1}
    table = step_table.from_data({"steps": [{"bets": [bet], "up": 1, "down": 1}], "wheel": wheel})
    paid = reference.pays(kind, wheel)
    got = odds.strategy_odds(table, 1, 1, paid, 1)
    assert got.chance == pytest.approx(len(table.steps[0].bets[0].pockets) / reference.POCKETS[wheel], rel=1e-14)
    assert got.expected_spins == 1
    if kind == "top-line" and wheel == "double":
        assert edge_of(kind, wheel, "none") == Fraction(3, 38)


def test_the_published_doubling_on_black_from_15_to_16():
    table = table_of(*[([("black", None, k)], 1, i + 2 if i < 3 else 1) for i, k in enumerate((1, 2, 4, 8))])
    got = odds.strategy_odds(table, 1, 15, 1, 15, wheel="double")
    assert got.chance == pytest.approx(1 - (20 / 38) ** 4, rel=1e-12)
    assert got.loss_limit_chance == pytest.approx((20 / 38) ** 4, rel=1e-12)


def progression(stakes, up, down):
    """A one-bet progression on red: step i stakes stakes[i], moves to up(i)/down(i) (from 0)."""
    return table_of(*[([("red", None, k)], up(i) + 1, down(i) + 1) for i, k in enumerate(stakes)])


# The named systems whose progression is finite, as step tables; the martingale's fifth
# stake is never placed within these terms (the loss limit plus the goal is below 32).
FINITE = [
    ("martingale", progression((1, 2, 4, 8, 16), lambda i: 0, lambda i: min(i + 1, 4))),
    ("paroli", progression((1, 2, 4), lambda i: (i + 1) % 3, lambda i: 0)),
    ("1-3-2-6", progression((1, 3, 2, 6), lambda i: (i + 1) % 4, lambda i: 0)),
]


@pytest.mark.parametrize("name, table", FINITE, ids=[n for n, _ in FINITE])
@pytest.mark.parametrize("when_short, args, wheel", [
    ("stop", (1, 20, 10, 15), "single"), ("restart", (1, 20, 10, 15), "double"),
    ("stop", (0.5, 12, 5, 7.5), "triple"),
])
def test_finite_named_systems_are_step_tables(name, table, when_short, args, wheel):
    built_in = odds.strategy_odds(name, *args, wheel=wheel, when_short=when_short)
    got = odds.strategy_odds(table, *args, wheel=wheel, when_short=when_short)
    for figure in FIGURES:
        assert getattr(got, figure) == pytest.approx(getattr(built_in, figure), rel=1e-12, abs=1e-12), figure
    assert [b for b, _ in got.final_balances] == [b for b, _ in built_in.final_balances]
    assert [p for _, p in got.final_balances] == pytest.approx([p for _, p in built_in.final_balances],
                                                               rel=1e-12, abs=1e-12)


def test_a_box_past_the_cap_is_refused_at_once_with_its_size():
    flat = table_of(([("red", None, 1)], 1, 2), ([("red", None, 2)], 1, 1))
    with pytest.raises(ValueError, match=r"spans 400000 states .* more than the cap of 1000"):
        odds.strategy_odds(flat, 0.01, 1000, 1000, 1000, max_states=1000)


@pytest.mark.parametrize("wheel", ["single", "double", "triple"])
@pytest.mark.parametrize("rule", odds.RULES)
def test_the_engines_edge_of_each_bet_is_the_enumerated_one(wheel, rule):
    for kind in odds.BET_KINDS:
        if kind == "top-line" and wheel == "triple":
            assert odds.bet_edge(kind, wheel, rule) != odds.bet_edge(kind, wheel, rule)  # NaN: no such bet
            continue
        assert odds.bet_edge(kind, wheel, rule) == pytest.approx(float(edge_of(kind, wheel, rule)), rel=1e-15)


def test_a_box_past_the_memory_budget_is_refused_by_default():
    martingale = progression((1, 2, 4, 8), lambda i: 0, lambda i: (i + 1) % 4)
    with pytest.raises(ValueError, match=r"spans 2400000 states .* choose a larger base unit"):
        odds.strategy_odds(martingale, 0.01, 3000, 3000, 3000)


@pytest.mark.parametrize("args, fits", [((0.01, 1000, 1000, 1000), True), ((0.01, 3000, 3000, 3000), False)])
def test_a_step_tables_size_is_told_from_its_terms_as_the_solve_bounds_it(args, fits):
    martingale = progression((1, 2, 4, 8), lambda i: 0, lambda i: (i + 1) % 4)
    size = odds.strategy_size(martingale, *args)
    assert (size.fits, size.counted) == (fits, False)
    if not fits:
        with pytest.raises(odds.TooLarge, match=rf"spans {size.states} states"):
            odds.strategy_odds(martingale, *args)
    else:
        assert size.states == 4 * round((args[2] + args[3]) / args[0])  # the box: steps by balances


def test_progress_is_told_and_what_it_raises_stops_the_solve():
    told = []
    column = odds.load_strategy(Path(__file__).parents[2] / "examples" / "column-progression.toml")
    odds.strategy_odds(column, 0.5, 300, 30, 200, progress=lambda done, total: told.append((done, total)))
    assert told and all(0 <= done <= total for done, total in told)

    class Stop(Exception):
        pass

    def stop(done, total):
        raise Stop

    with pytest.raises(Stop):
        odds.strategy_odds(column, 0.5, 300, 30, 200, progress=stop)


# Nine thousand units staked after a loss on red: reduced to its first step, the band spans
# 9,000 units down, thousands of times the sparse LU's work, whose few long moves leave it
# little fill.
NINE_THOUSAND = table_of(([("red", None, 1)], 1, 2), ([("red", None, 9000)], 1, 1))


@pytest.mark.parametrize("table, args", [
    (NINE_THOUSAND, (1, 10000, 9100, 9100)),          # the sparse LU
    ("capped-martingale.toml", (0.05, 300, 30, 200)),  # banded elimination
    ("column-progression.toml", (0.05, 300, 30, 200)),
], ids=["sparse LU", "capped martingale", "column progression"])
def test_both_ways_of_solving_keep_the_edge_and_lose_no_game(table, args):
    if isinstance(table, str):
        table = odds.load_strategy(Path(__file__).parents[2] / "examples" / table)
    got = odds.strategy_odds(table, *args)
    kept = sum(staked * float(edge_of(kind, "single", "none")) for kind, staked in got.staked_by_bet.items())
    assert got.expected_final_balance - args[1] == pytest.approx(-kept, rel=1e-9)
    assert sum(p for _, p in got.final_balances) == pytest.approx(1, abs=1e-12)
    assert got.chance + got.loss_limit_chance == pytest.approx(1, abs=1e-12)
