"""The package's lists are the engine's own (what it takes, and what it names when it refuses
a word), the display names cover them, a bet covers and pays the same wherever the engine
plays it, and the engine's type stub names what the engine binds."""
import ast
from pathlib import Path

import pytest

import drifting_lanterns_odds as odds
from drifting_lanterns_odds import _engine

POCKETS = {"single": 37, "double": 38, "triple": 39}
LISTS = [("SYSTEMS", "systems"), ("BETS", "bets"), ("WHEELS", "wheels"), ("WHEN_SHORT", "when_short"),
         ("MODES", "modes"), ("BET_KINDS", "bet_kinds"), ("RULES", "rules")]


@pytest.mark.parametrize("name, engine_name", LISTS)
def test_each_list_is_the_engines_tuple_of_names(name, engine_name):
    listed = getattr(odds, name)
    assert listed is getattr(_engine, engine_name)
    assert type(listed) is tuple and listed and all(type(n) is str for n in listed)
    assert len(set(listed)) == len(listed)


# Each list with a call that takes one of its words: every word is taken, and a word off
# the list is refused with a message that names the list's words.
TAKERS = [
    (odds.SYSTEMS, lambda w: odds.strategy_size(w, 1, 100, 10, 10)),
    (odds.BETS, lambda w: odds.strategy_size("flat", 1, 100, 10, 10, bet=w)),
    (odds.WHEELS, lambda w: odds.strategy_size("flat", 1, 100, 10, 10, wheel=w)),
    (odds.WHEN_SHORT, lambda w: odds.strategy_size("flat", 1, 100, 10, 10, when_short=w)),
    (odds.MODES, lambda w: odds.game_size(1, 100, 10, 10, mode=w, count=False)),
    (odds.BET_KINDS, lambda w: odds.bet_edge(w, "double")),
    (odds.RULES, lambda w: odds.bet_edge("red", "single", w)),
    (odds.WHEELS, lambda w: odds.bet_edge("red", w)),
]


@pytest.mark.parametrize("listed, take", TAKERS)
def test_the_engine_takes_exactly_its_lists_words(listed, take):
    for word in listed:
        take(word)
    with pytest.raises(ValueError) as refused:
        take("nonesuch")
    assert all(f'"{word}"' in str(refused.value) for word in listed)


def test_the_defaults_are_each_lists_first():
    assert (odds.DEFAULT_BET, odds.DEFAULT_WHEEL, odds.DEFAULT_WHEN_SHORT) == (
        odds.BETS[0], odds.WHEELS[0], odds.WHEN_SHORT[0])
    assert odds.MODED_SYSTEM in odds.SYSTEMS


def test_every_system_and_mode_has_its_display_name_and_no_name_is_stale():
    for system in odds.SYSTEMS:
        assert odds.display_name(system)
    for mode in odds.MODES:
        assert mode in odds.display_name(odds.MODED_SYSTEM, mode)
    # best-possible heads a comparison: a row, not a system.
    assert set(odds.SYSTEM_NAMES) - set(odds.SYSTEMS) == {"best-possible"}


# A bet of each kind on the layout (the even-money bets and their pockets are fixed by it).
# The top line is left out: it pays 8 to 1 on four pockets or 6 to 1 on five.
BETS_ON_THE_LAYOUT = [("straight", [17]), ("split", [17, 20]), ("street", [16, 17, 18]),
                      ("corner", [16, 17, 19, 20]), ("six-line", [16, 17, 18, 19, 20, 21]),
                      ("dozen", list(range(13, 25))), ("column", list(range(1, 35, 3))), ("even", None),
                      ("red", None)]


@pytest.mark.parametrize("wheel", odds.WHEELS)
@pytest.mark.parametrize("kind, pockets", BETS_ON_THE_LAYOUT)
def test_a_bet_covers_and_pays_the_same_wherever_the_engine_plays_it(kind, pockets, wheel):
    """One spin of one unit whose win reaches the goal and whose loss the loss limit ends:
    its chance is the bet's pockets over the wheel's, its final balance the payout's. A step
    table, a classic system and the ceiling each play the bet."""
    covered = 18 if pockets is None else len(pockets)
    pays = 36 // covered - 1
    chance = covered / POCKETS[wheel]
    args = (1, 10, pays, 1)
    bet = {"bet": kind, "stake": 1} if pockets is None else {"bet": kind, "pockets": pockets, "stake": 1}
    table = odds.step_table.from_data({"wheel": wheel, "steps": [{"bets": [bet], "up": 1, "down": 1}]})
    played = {"step table": odds.strategy_odds(table, *args)}
    if kind in odds.BETS:
        played["system"] = odds.strategy_odds("flat", *args, bet=kind, wheel=wheel)
    layout = dict(odds.LAYOUT_BETS)
    if kind in layout:
        assert layout[kind] == covered
        played["ceiling"] = odds.best_odds(*args, wheel=wheel, bets=kind)
    for use, figures in played.items():
        assert figures.chance == pytest.approx(chance, abs=1e-12), use
        assert figures.expected_final_balance == pytest.approx(10 + chance * pays - (1 - chance), abs=1e-12), use


def test_the_engines_stub_names_what_the_engine_binds():
    stub = Path(odds.__file__).with_name("_engine.pyi")
    tree = ast.parse(stub.read_text())
    named = {node.name for node in tree.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    named |= {node.target.id for node in tree.body if isinstance(node, ast.AnnAssign)}
    bound = {name for name in dir(_engine) if not name.startswith("__")}
    assert named == bound
