"""The search for the best base unit among the host's candidates."""
import fakehost
import pytest

from reference import simulation
from evaluation_support import Wheel, reference_simulator, spin_with
from evaluation_support import restore_spin_wheel  # noqa: F401 (an autouse fixture)

WAITING_LINE = "Please wait while calculating the optimal base unit ...\n"


@pytest.fixture
def estimates(dl, monkeypatch):
    """Replaces Drifting_Lanterns_Percentage by a table of estimates per base unit; the
    calls are kept."""
    calls = []

    def install(table):
        def estimate(*args, **kwargs):
            calls.append((args, kwargs))
            value = table[args[0]]
            if isinstance(value, BaseException):
                raise value
            return value

        monkeypatch.setattr(dl, "Drifting_Lanterns_Percentage", estimate)
        return calls

    return install


def search(dl, candidates, initial_balance=100, goal=3, max_loss=50, username="someone"):
    fakehost.script["get_base_units"] = candidates
    return dl.Drifting_Lanterns_Optimal_Base_Unit("casino", "table", "EUR", initial_balance, goal, max_loss,
                                                   username)


@pytest.mark.parametrize("table, expected", [
    ({1: 40.0, 2: 55.5}, (2, 55.5)),
    ({1: 50.0, 2: 50.0}, (1, 50.0)),  # the first of equal estimates
    ({1: 0.0, 2: 0.0}, (1, 0.0)),
])
def test_the_best_fitting_candidate_wins(dl, estimates, capsys, table, expected):
    """With goal 3, the candidate 5 is not estimated and competes with 0.0."""
    calls = estimates(table)
    assert search(dl, [1, 2, 5]) == expected
    assert calls == [((1, 100, 3, 50, "someone", True), {}), ((2, 100, 3, 50, "someone", True), {})]
    assert fakehost.calls("get_base_units") == [("get_base_units", ("casino", "table", "EUR"), {})]
    assert capsys.readouterr().out == WAITING_LINE


@pytest.mark.parametrize("amounts", [(100, 7, 50), (7, 100, 50), (100, 50, 7)])
def test_a_candidate_equal_to_an_amount_fits(dl, estimates, amounts):
    initial_balance, goal, max_loss = amounts
    calls = estimates({7: 12.5, 8: 99.0})
    assert search(dl, [8, 7], initial_balance, goal, max_loss) == (7, 12.5)
    assert [call[0][0] for call in calls] == [7]


def test_when_no_candidate_fits_the_first_comes_back_with_zero(dl, estimates):
    calls = estimates({})
    candidates = (20, 10, 4)
    best = search(dl, candidates)
    assert best == (20, 0.0) and type(best[1]) is float and calls == []


def test_candidates_are_compared_in_order_and_only_as_far_as_needed(dl, estimates):
    compared = []

    class Candidate:
        def __init__(self, name, fits):
            self.name, self.fits = name, fits

        def __le__(self, other):
            compared.append((self.name, other))
            return self.fits[len([c for c in compared if c[0] == self.name]) - 1]

    big = Candidate("big", [False])  # larger than the goal
    small = Candidate("small", [True, True, False])  # above the loss limit
    estimates({})
    assert search(dl, [big, small], initial_balance=100, goal=3, max_loss=50) == (big, 0.0)
    assert compared == [("big", 3), ("small", 3), ("small", 100), ("small", 50)]


def test_the_candidate_itself_is_returned(dl, estimates):
    candidates = [10 ** 30, 2.5, 1]
    estimates({2.5: 10.0, 1: 10.0})
    best = search(dl, candidates, initial_balance=100, goal=10, max_loss=50)
    assert best[0] is candidates[1] and best == (2.5, 10.0)


def test_an_empty_candidate_list_fails_after_the_waiting_line(dl, estimates, capsys):
    estimates({})
    with pytest.raises(ValueError):
        search(dl, [])
    assert capsys.readouterr().out == WAITING_LINE


def test_a_generator_of_candidates_fails_at_the_final_lookup(dl, estimates):
    calls = estimates({1: 10.0, 2: 20.0})
    with pytest.raises(TypeError, match="subscriptable"):
        search(dl, lambda casino, table, currency: (unit for unit in [1, 2]))
    assert len(calls) == 2


@pytest.mark.parametrize("candidates, table, error", [
    (RuntimeError("host down"), {}, RuntimeError),   # the host
    ([1, "2"], {1: 10.0}, TypeError),                # a comparison
    ([1, 2], {1: 10.0, 2: KeyError("2")}, KeyError),  # an estimate
])
def test_errors_pass_through(dl, estimates, candidates, table, error):
    estimates(table)
    with pytest.raises(error):
        search(dl, candidates)


def test_estimates_of_the_module_itself(dl, capsys):
    """The search plays 10000 games per fitting candidate on the host's wheel, in the
    candidates' order, and prints nothing but its own line."""
    candidates = [1, 2, 20]
    wheel = spin_with(Wheel(seed=21))
    ours = search(dl, candidates, initial_balance=100, goal=10, max_loss=50)
    ours_spins, wheel = wheel.spins, spin_with(Wheel(seed=21))
    percentages = [simulation.percentage(reference_simulator, unit, 100, 10, 50) if unit <= 10 else 0.0
                   for unit in candidates]
    best = max(percentages)
    assert (ours, ours_spins) == ((candidates[percentages.index(best)], best), wheel.spins)
    assert capsys.readouterr().out == WAITING_LINE
