"""One simulated game: the same answers and the same spins as the plain Python rendering,
the stop rules and winning numbers of the design, and every rebinding seen."""
import builtins
import decimal
import fractions
import types

import Drifting_Lanterns
import Percentages
import pytest
from hypothesis import HealthCheck, example, given, settings
from hypothesis import strategies as st

from reference import simulation
from evaluation_support import (StopSpinning, Wheel, ours_and_reference, outcome,
                                reference_simulator, spin_with)
from evaluation_support import restore_spin_wheel  # noqa: F401 (an autouse fixture)

NAN = float("nan")


def play(dl, amounts, *script, **wheel_options):
    """The module's answer for one game on a scripted wheel, and the spins it used."""
    wheel = spin_with(Wheel(*script, **wheel_options))
    return outcome(lambda: dl.Drifting_Lanterns_Simulator(*amounts)), wheel.spins


# Amounts of the fast path: ints, floats with exact ties of half a cent, cents, any float.
positive_amounts = st.one_of(
    st.integers(1, 5000),
    st.integers(1, 40000).map(lambda n: n / 8),
    st.integers(1, 500000).map(lambda n: n / 100),
    st.floats(0.01, 5000),
)
any_amounts = st.one_of(positive_amounts, st.integers(-200, 200), st.floats(-500, 500))
small_base_units = st.one_of(st.integers(1, 20), st.integers(1, 400).map(lambda n: n / 8),
                             st.integers(1, 2000).map(lambda n: n / 100), st.floats(0.01, 20))


@settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(base_unit=small_base_units, initial_balance=positive_amounts, goal=any_amounts,
       max_loss=any_amounts, seed=st.integers(0, 2 ** 32))
@example(base_unit=0.125, initial_balance=100.01, goal=1.26, max_loss=50, seed=1)
@example(base_unit=0.005, initial_balance=0.015, goal=0.035, max_loss=0.025, seed=2)
def test_same_games_as_the_reference_for_ints_and_floats(base_unit, initial_balance, goal, max_loss, seed):
    ours, theirs = ours_and_reference(Drifting_Lanterns, (base_unit, initial_balance, goal, max_loss),
                                      lambda: Wheel(seed=seed, limit=20000), games=10)
    assert ours == theirs


@settings(max_examples=200, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(base_unit=small_base_units, initial_balance=positive_amounts, max_loss=positive_amounts,
       seed=st.integers(0, 2 ** 32))
@example(base_unit=0.125, initial_balance=100, max_loss=60, seed=3)
def test_same_balances_as_the_reference(base_unit, initial_balance, max_loss, seed):
    """A goal set at a balance that the reference game reaches is reached by the module at
    the same spin only if every balance before it was the same to the cent."""
    balances = []
    spin_with(Wheel(seed=seed, limit=3000))
    outcome(lambda: simulation.simulator(lambda: Percentages.spin_wheel(), base_unit, initial_balance,
                                        10 ** 9, max_loss, balances=balances))
    start = round(initial_balance, 2)
    highs = [b for i, b in enumerate(balances) if b > max(balances[:i], default=start)]
    for high in highs[-4:]:
        ours, theirs = ours_and_reference(Drifting_Lanterns, (base_unit, initial_balance, high - start, max_loss),
                                          lambda: Wheel(seed=seed, limit=3000))
        assert ours == theirs


big = st.integers(2 ** 55, 2 ** 66)


@settings(max_examples=150, deadline=None)
@given(base_unit=st.one_of(big, st.integers(2 ** 40, 2 ** 58)), initial_balance=big, goal=big,
       max_loss=st.one_of(big, st.floats(1e17, 1e20)), seed=st.integers(0, 2 ** 32))
@example(base_unit=2 ** 58, initial_balance=2 ** 62, goal=2 ** 62, max_loss=2 ** 62, seed=0)
def test_amounts_beyond_64_bits_stay_exact(base_unit, initial_balance, goal, max_loss, seed):
    """Stakes and balances that leave 64 bits in the middle of a game go on as Python ints."""
    ours, theirs = ours_and_reference(Drifting_Lanterns, (base_unit, initial_balance, goal, max_loss),
                                      lambda: Wheel(seed=seed, limit=20000), games=5)
    assert ours == theirs


class Bumped(int):
    """An int whose rounding adds 1, so that every rounding shows in the game."""

    def __round__(self, n=None):
        return int(self) + 1


@pytest.mark.parametrize("amounts", [
    (fractions.Fraction(1, 8), fractions.Fraction(100), fractions.Fraction(10), fractions.Fraction(50)),
    (decimal.Decimal("0.5"), decimal.Decimal("200"), decimal.Decimal("20"), decimal.Decimal("100")),
    (decimal.Decimal("0.5"), 200, 20, 100),
    (decimal.Decimal("0.5"), 200.0, 20, 100),  # Decimal and float do not mix: TypeError
    (True, 100, 10, 50),
    (1, 100, True, 50),
    (Bumped(1), Bumped(100), Bumped(10), Bumped(50)),
    (1, 2 ** 80, 10, 50),
    (1, 10.0 ** 300, 10.0 ** 300, 10.0 ** 300),
    (1, 100, "10", 50),
    ("1", 100, 10, 50),
    (1, 100, 10, None),
    (1, 100, 10, float("inf")),
    (float("inf"), 100, 10, 50),
    (1, 100, float("inf"), 50),
])
def test_other_kinds_of_amounts_compute_as_python_does(dl, amounts):
    ours, theirs = ours_and_reference(dl, amounts, lambda: Wheel(seed=7, limit=20000), games=20)
    assert ours == theirs


@pytest.mark.parametrize("results", [
    [17.0, 4.0, 20.5, 0.0, 36.0],
    [True, False, True, True],
    [2 ** 70, 17, -5, 5],
    [fractions.Fraction(35, 2), fractions.Fraction(5), 17],
    [decimal.Decimal("17"), decimal.Decimal("4.0"), 0],
    [None],  # cannot be compared with an int: TypeError
    ["17"],
])
def test_results_of_other_kinds_compare_as_python_does(dl, results):
    ours, theirs = ours_and_reference(dl, (1, 100, 10, 50),
                                      lambda: Wheel(*results * 50, seed=3, limit=20000), games=10)
    assert ours == theirs


# Scripted games of the design, with their answer and the number of spins played.
@pytest.mark.parametrize("amounts, script, expected", [
    # A goal of 0 or less is reached before any spin.
    ((1, 100, 0, 50), [17], ("yes", 0)),
    ((1, 100, -5, 50), [17], ("yes", 0)),
    # A base unit larger than the loss limit is never staked.
    ((60, 100, 10, 50), [17], ("no", 0)),
    # Stakes 1, 6 and 18; the third is played at 93 = 75 + 18; the next, 36, is not.
    ((1, 100, 10, 25), [0, 0, 0, 17], ("no", 3)),
    # 99, 93, 75, then 4 at step 3 pays 30: 105 ends the cycle, the next stake is 1 (105 - 1 + 6).
    ((1, 100, 10, 25), [0, 0, 4, 17, 0], ("yes", 4)),
    # 75, then 7 at step 4: 39 + 60 = 99 < 100, so step 4 again with 36 (99 - 36 + 96 = 159).
    ((1, 100, 50, 200), [0, 0, 0, 7, 5, 0], ("yes", 5)),
    # ... with losses instead: 63 at step 5, -9 at step 6, whose stake 144 is not played.
    ((1, 100, 50, 200), [0, 0, 0, 7, 0, 0, 17], ("no", 6)),
    # 75, then 5 at step 4 pays 96: 135 ends the cycle; stakes of 1 then win 5 each to 150.
    ((1, 100, 50, 200), [0, 0, 0, 5, 17, 17, 17, 0], ("yes", 7)),
    # The first stake is the base unit unrounded: 100 - 0.12 + 0.125 > 100, so no spin.
    ((0.125, 100, 1, 0.12), [17], ("no", 0)),
    # After a cycle the stake is round(0.125, 2) = 0.12: 99.88 + 0.75 = 100.63, then 101.26.
    ((0.125, 100, 1.26, 50), [17, 17, 0], ("yes", 2)),
])
def test_games_of_the_design(dl, amounts, script, expected):
    assert play(dl, amounts, *script) == expected
    wheel = spin_with(Wheel(*script))
    assert (reference_simulator(*amounts), wheel.spins) == expected


@pytest.mark.parametrize("step, losing_first", [(1, []), (2, [0]), (3, [0, 0])])
@pytest.mark.parametrize("result", [0, 1, 12, 13, 14, 15, 16, 21, 22, 25, 36])
def test_winning_numbers_of_each_step(dl, step, losing_first, result):
    """From 100 with goal 5 and loss limit 50, a win at steps 1 to 3 reaches the goal and
    three losses end the game."""
    wins = 16 <= result <= 21 if step == 1 else 1 <= result <= 12 or 16 <= result <= 21
    answer, spins = play(dl, (1, 100, 5, 50), *losing_first, result, 0)
    assert answer == ("yes" if wins else "no")
    assert spins == (step if wins else 3)


@pytest.mark.parametrize("amounts", [
    (NAN, 100, 10, 50), (1, NAN, 10, 50), (1, 100, NAN, 50), (1, 100, 10, NAN),
])
def test_nan_amounts_end_the_game_at_the_first_test(dl, amounts):
    assert play(dl, amounts, 17) == ("no", 0)


@pytest.mark.parametrize("base_unit", [0, 0.0, -0.0, -1, -0.5, -2 ** 70, float("-inf"), False,
                                       fractions.Fraction(0), decimal.Decimal("-1")])
def test_a_base_unit_of_zero_or_less_is_refused_before_the_first_spin(dl, base_unit):
    answer, spins = play(dl, (base_unit, 100, 10, 50), 17)
    assert answer[0] is ValueError and "base unit must be greater than 0" in answer[1]
    assert spins == 0


@pytest.mark.parametrize("amounts, expected", [
    ((0, 100, 0, 50), "yes"),   # the goal is reached before any spin
    ((-1, 100, 10, -5), "no"),  # 100 < 100 + 5 - 1: no stake fits
])
def test_a_game_without_spins_does_not_look_at_the_base_unit(dl, amounts, expected):
    assert play(dl, amounts, 17) == (expected, 0)


def test_errors_of_the_spin_source_pass_through_unchanged(dl):
    error = LookupError("wheel stuck")

    def spin():
        raise error

    spin_with(spin)
    with pytest.raises(LookupError) as raised:
        dl.Drifting_Lanterns_Simulator(1, 100, 10, 50)
    assert raised.value is error


def test_a_missing_spin_source_fails_as_a_lookup_does(dl, monkeypatch):
    monkeypatch.delattr(Percentages, "spin_wheel")
    with pytest.raises(AttributeError, match="spin_wheel"):
        dl.Drifting_Lanterns_Simulator(1, 100, 10, 50)
    monkeypatch.delattr(dl, "Percentages")
    with pytest.raises(NameError, match="Percentages"):
        dl.Drifting_Lanterns_Simulator(1, 100, 10, 50)


def test_a_runaway_game_ends_with_the_error_of_its_source(dl):
    """A source that keeps the balance still is played until it fails."""
    with pytest.raises(StopSpinning):
        spin_with(Wheel(0, 17, 0, 0, 4, limit=1000))
        dl.Drifting_Lanterns_Simulator(0.001, 10 ** 6, 10 ** 6, 10 ** 6)


class TestRebinding:
    """Every name is looked up at its use, so a replacement is called from then on."""

    def test_a_spin_source_replaced_during_a_game(self, dl):
        later = Wheel(4, 17, 0)

        def first():
            first.spins += 1
            if first.spins == 2:
                Percentages.spin_wheel = later
            return 0

        first.spins = 0
        spin_with(first)
        assert dl.Drifting_Lanterns_Simulator(1, 100, 10, 100) == "yes"
        # 99, 93 (the source is replaced), 75 + 30 = 105 ends the cycle, then 110.
        assert (first.spins, later.spins) == (2, 2)

    @pytest.mark.parametrize("make_host", [
        lambda spin: types.SimpleNamespace(spin_wheel=spin),
        lambda spin: type("Host", (), {"spin_wheel": staticmethod(spin)}),
        lambda spin: _module_with_getattr(spin),
        lambda spin: _module_of_subclass(spin),
    ])
    def test_any_object_bound_to_percentages(self, dl, monkeypatch, make_host):
        wheel = Wheel(17, 17)
        monkeypatch.setattr(dl, "Percentages", make_host(wheel))
        spin_with(Wheel(0))  # the host module's own wheel is not the one bound any more
        assert dl.Drifting_Lanterns_Simulator(1, 100, 10, 50) == "yes"
        assert wheel.spins == 2

    @pytest.mark.parametrize("name, stand_in, spins", [
        # The host's own wheel would lose; the stand-in's wins 6 a spin: 105, 110, 115.
        ("Percentages", lambda wheel: types.SimpleNamespace(spin_wheel=wheel), 3),
        # The wheel is the host's; a payout of 7: 106, 112.
        ("profit_per_step", lambda wheel: lambda result, step: 7, 2),
    ])
    def test_a_name_missing_from_the_namespace_is_taken_from_the_built_ins(self, dl, monkeypatch, name,
                                                                          stand_in, spins):
        wheel = Wheel(17)
        spin_with(wheel if name != "Percentages" else Wheel(0))
        monkeypatch.delattr(dl, name)
        monkeypatch.setattr(builtins, name, stand_in(wheel), raising=False)
        for _ in range(2):  # a second game as the first, whatever the first one kept
            wheel.spins = 0
            assert dl.Drifting_Lanterns_Simulator(1, 100, 11, 50) == "yes"
            assert wheel.spins == spins

    def test_a_module_whose_class_changes_between_games(self, dl, monkeypatch):
        module = types.ModuleType("Wheel")
        module.spin_wheel = Wheel(17, 17)
        monkeypatch.setattr(dl, "Percentages", module)
        assert dl.Drifting_Lanterns_Simulator(1, 100, 10, 50) == "yes"
        other = Wheel(17, 17)

        class Shadowing(types.ModuleType):
            spin_wheel = property(lambda self: other)  # wins over the module's dictionary

        module.__class__ = Shadowing  # changes no dictionary
        assert dl.Drifting_Lanterns_Simulator(1, 100, 10, 50) == "yes"
        assert other.spins == 2

    def test_replaced_rules_are_called_with_the_arguments_of_the_design(self, dl, monkeypatch):
        calls = []

        def profit(result, step):
            calls.append(("profit", result, step))
            return 6.5 if step == 1 else dl_profit(result, step)

        def stake(step):
            calls.append(("stake", step))
            return dl_stake(step)

        dl_profit, dl_stake = dl.profit_per_step, dl.bet_amount_per_step
        script = [0, 0, 4, 17, 0, 5, 16, 36, 0, 0]
        spin_with(Wheel(*script, seed=5))
        reference = reference_simulator(1, 100, 30, 100, profit=profit, stake=stake)
        expected, calls[:] = list(calls), []

        monkeypatch.setattr(dl, "profit_per_step", profit)
        monkeypatch.setattr(dl, "bet_amount_per_step", stake)
        spin_with(Wheel(*script, seed=5))
        assert dl.Drifting_Lanterns_Simulator(1, 100, 30, 100) == reference
        assert calls == expected and ("profit", 4, 3) in calls and ("stake", 2) in calls

    def test_a_rule_replaced_during_a_game(self, dl, monkeypatch):
        """The spin source replaces the payout rule before its result is settled."""
        monkeypatch.setattr(dl, "profit_per_step", dl.profit_per_step)  # restored afterwards
        script = iter([17, 17, 17])

        def spin():
            dl.profit_per_step = lambda result, step: 7
            return next(script)

        spin_with(spin)
        # 106, then 112: the goal 111 is reached in two spins, not three (105, 110, 115).
        assert dl.Drifting_Lanterns_Simulator(1, 100, 11, 50) == "yes"
        assert next(script) == 17


def _module_with_getattr(spin):
    module = types.ModuleType("Lazy")
    module.__getattr__ = lambda name: spin if name == "spin_wheel" else None
    return module


def _module_of_subclass(spin):
    class Host(types.ModuleType):
        pass

    module = Host("Host")
    module.spin_wheel = spin
    return module
