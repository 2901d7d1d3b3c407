"""The chains' sparse LU (drifting_lanterns_odds/sparse_lu.cpp) through the test-only probe:
its solutions against Eigen's SparseLU on random M-matrices, its exact count of the
factors before any arithmetic, a tick that raises stopping it midway, and a step table
whose factors would pass the memory budget refused before they are made."""
import random

import pytest

import drifting_lanterns_odds as odds
from drifting_lanterns_odds import step_table

probe = pytest.importorskip("_odds_lu_probe")

# (base unit, balance, goal, loss limit) of the straight-up progression below: 320,000 states.
STRAIGHT_UP_TERMS = (1, 20000, 20000, 20000)


def m_matrix(n, per_column, seed, transposed=False):
    """I - Q with Q substochastic: per column up to `per_column` chances at random rows,
    summing to below 1 (I - Q^T when `transposed`). Entries as (rows, cols, values)."""
    rng = random.Random(seed)
    rows, cols, values = list(range(n)), list(range(n)), [1.0] * n
    for j in range(n):
        kept = rng.uniform(0.05, 0.999)
        shares = [rng.random() for _ in range(per_column)]
        for share in shares:
            rows.append(rng.randrange(n))
            cols.append(j)
            values.append(-kept * share / sum(shares))
    return (cols, rows, values) if transposed else (rows, cols, values)


@pytest.mark.parametrize("n, per_column, seed, transposed",
                         [(1, 1, 1, False), (7, 2, 2, True), (60, 3, 3, False), (400, 2, 4, True), (900, 3, 5, False)])
def test_agrees_with_eigens_lu_on_random_m_matrices(n, per_column, seed, transposed):
    rows, cols, values = m_matrix(n, per_column, seed, transposed)
    b = [random.Random(seed).uniform(0, 1) for _ in range(n)]
    mine = probe.chain_lu(n, rows, cols, values, b)[0]
    eigens = probe.eigen_lu(n, rows, cols, values, b)[0]
    scale = max(abs(v) for v in eigens)
    assert max(abs(x - y) for x, y in zip(mine, eigens)) <= 1e-12 * scale


def pattern(kind, n):
    """A nonsingular diagonally dominant matrix of a known shape, and its factors' entries
    below the diagonal under a minimum-degree ordering."""
    if kind == "path":  # a walk's tridiagonal chain: no fill in any end-first order
        edges, entries = [(i, i + 1) for i in range(n - 1)], n - 1
    elif kind == "star":  # one hub: eliminated last, no fill
        edges, entries = [(0, i) for i in range(1, n)], n - 1
    else:  # every pair: the factors are full
        edges, entries = [(i, j) for i in range(n) for j in range(i + 1, n)], n * (n - 1) // 2
    rows, cols, values = list(range(n)), list(range(n)), [float(n)] * n
    for i, j in edges:
        rows += [i, j]
        cols += [j, i]
        values += [-0.5, -0.25]
    return rows, cols, values, entries


@pytest.mark.parametrize("kind, n", [("path", 50), ("star", 40), ("full", 30)])
def test_counts_the_factors_exactly(kind, n):
    rows, cols, values, expected = pattern(kind, n)
    _, entries, size, _, _ = probe.chain_lu(n, rows, cols, values, [1.0] * n)
    assert entries == expected
    # Each entry holds its index and the values of L and U.
    assert size >= entries * 20


class Stop(Exception):
    pass


def test_a_tick_that_raises_stops_the_factorisation_midway():
    # A random pattern fills in heavily: a factorisation of many ticks.
    n = 700
    rows, cols, values = m_matrix(n, 3, 6)
    seen = []

    def tick(done, total):
        if done > 0:  # the factorisation's own ticks count its work done
            seen.append((done, total))
            if len(seen) == 3:
                raise Stop

    with pytest.raises(Stop):
        probe.chain_lu(n, rows, cols, values, [1.0] * n, tick)
    assert len(seen) == 3
    assert seen[0][0] < seen[1][0] < seen[2][0] < seen[2][1]


def test_a_factorisation_past_the_budget_is_refused_by_its_count():
    rows, cols, values, entries = pattern("full", 30)
    with pytest.raises(MemoryError, match="over the budget"):
        probe.chain_lu(30, rows, cols, values, [1.0] * 30, None, entries * 20)


def test_a_step_table_whose_factors_pass_the_budget_is_refused_with_too_large():
    # A straight up tripled after each loss, eight times: a win jumps the balance 35 stakes
    # up and a round of eight losses takes 3,280 units down. Reduced to its first step, the
    # band's narrow side (those 3,280 units) times its 40,000 balances passes the budget,
    # and so do the sparse LU's factors, their count stopped there: both counted, and
    # refused before any arithmetic.
    steps = [{"bets": [{"bet": "straight", "pockets": [17], "stake": 3 ** (i - 1)}], "up": 1, "down": i % 8 + 1}
             for i in range(1, 9)]
    table = step_table.from_data({"steps": steps, "wheel": "single"})
    with pytest.raises(odds.TooLarge) as refused:
        odds.strategy_odds(table, *STRAIGHT_UP_TERMS)
    assert refused.value.bytes > odds.MEMORY_BUDGET
    assert "more than the 1024 MiB a solve may hold" in str(refused.value)
