"""A game's Markov chain rendered in plain Python, independently of the engine: its states
and moves follow the simulated game line by line, in the interpreter's own arithmetic
(round(x, 2) on ints and floats), with the live play's conservative step-down and table
limit on request. Two solvers: exact fractions for tiny games (the tests' oracle), and one
global sparse LU of SciPy over dicts of states (the benchmark's peer)."""
import sys
from fractions import Fraction

from .rules import bet_amount_per_step as stake_units
from .rules import profit_per_step

MIDDLE_COLUMN = (2, 5, 8, 11, 17, 20)  # the middle-column numbers of the low side
POCKETS = 37


def payout_units(step, middle):
    """The payout of a winning number in or out of the middle column."""
    return profit_per_step(2 if middle else 1, step)


def covering_step(delta, base_unit):
    """The lowest step whose net gain outside the middle column covers `delta`."""
    step = 1
    while round(payout_units(step, False) * base_unit - stake_units(step) * base_unit, 2) < round(delta, 2):
        step += 1
    return step


class Chain:
    """States are (balance, cycle start, step) before a spin, as the interpreter holds them."""

    def __init__(self, base_unit, initial_balance, goal, max_loss, mode="Normal", table_max=None, start=None):
        """`start`: the state the game is in, (balance, cycle start, step); its start by default."""
        self.base_unit = base_unit
        self.initial = round(initial_balance, 2)
        self.goal = round(goal, 2)
        self.max_loss = round(max_loss, 2)
        self.conservative = mode == "Conservative"
        self.table_max = table_max
        self.start = start or (self.initial, self.initial, 1)

    def stake(self, step):
        return round(stake_units(step) * self.base_unit, 2)

    def end(self, state):
        """None while the game goes on, else "goal", "loss" or "table"."""
        balance, _, step = state
        bet = self.stake(step)
        loss_ok = balance >= self.initial - self.max_loss + bet
        goal_ahead = balance < self.initial + self.goal
        table_ok = self.table_max is None or bet <= self.table_max
        if loss_ok and goal_ahead and table_ok:
            return None
        if not goal_ahead:
            return "goal"
        return "loss" if not loss_ok else "table"

    def moves(self, state):
        """[(count of pockets out of 37, next state)] of one spin."""
        balance, cycle_start, step = state
        after_stake = round(balance - self.stake(step), 2)
        if step == 1:
            wins = [(6, False)]
        elif step == 2:
            wins = [(18, False)]
        else:
            wins = [(len(MIDDLE_COLUMN), True), (18 - len(MIDDLE_COLUMN), False)]
        out = []
        for count, middle in wins:
            b = round(after_stake + round(payout_units(step, middle) * self.base_unit, 2), 2)
            if step <= 2 or b >= cycle_start:
                out.append((count, (b, b, 1)))
            elif self.conservative:
                lower = covering_step(cycle_start - b, self.base_unit)
                out.append((count, (b, cycle_start, lower if stake_units(lower) < stake_units(step) else step)))
            else:
                out.append((count, (b, cycle_start, step)))
        out.append((POCKETS - sum(c for c, _ in wins), (after_stake, cycle_start, step + 1)))
        return out

    def explore(self):
        """The states in which the game goes on, numbered from the start, and their moves
        as [(count, number)] with ends as [(count, (end, balance))]."""
        if self.end(self.start) is not None:
            return [], [], []
        number = {self.start: 0}
        states, inner, outer = [self.start], [], []
        for state in states:  # grows while it is walked
            here, out = [], []
            for count, nxt in self.moves(state):
                how = self.end(nxt)
                if how is not None:
                    out.append((count, (how, nxt[0])))
                    continue
                if nxt not in number:
                    number[nxt] = len(states)
                    states.append(nxt)
                here.append((count, number[nxt]))
            inner.append(here)
            outer.append(out)
        return states, inner, outer


def _figures(chain, ends, spins, staked, states):
    """The figures from what flows out of the chain, the expected spins and stakes."""
    by_balance = {}
    for (how, balance), p in ends.items():
        by_balance[balance] = by_balance.get(balance, 0) + p
    final_balances = sorted(by_balance.items())
    exact = isinstance(spins, Fraction)
    below, median = 0, None
    for balance, p in final_balances:
        below += p
        if median is None and below >= (Fraction(1, 2) if exact else 0.5):
            median = balance
    return {
        "chance": sum(p for (how, _), p in ends.items() if how == "goal"),
        "loss_limit_chance": sum(p for (how, _), p in ends.items() if how == "loss"),
        "table_limit_chance": sum(p for (how, _), p in ends.items() if how == "table"),
        "expected_spins": spins,
        "expected_final_balance": sum(Fraction(b) * p if isinstance(p, Fraction) else b * p
                                      for b, p in by_balance.items()),
        "expected_staked": staked,
        "largest_stake": max((chain.stake(step) for _, _, step in states), default=0),
        "median_final_balance": median,
        "final_balances": final_balances,
        "states": len(states),
    }


def exact_figures(*args, **kwargs):
    """Every figure as a Fraction, from the expected visits of each state: the strongly
    connected components (Tarjan) are solved in topological order by Gaussian elimination."""
    chain = Chain(*args, **kwargs)
    states, inner, outer = chain.explore()
    if not states:
        return _figures(chain, {(chain.end(chain.start), chain.start[0]): Fraction(1)}, Fraction(0), Fraction(0), [])
    sys.setrecursionlimit(max(10000, 4 * len(states)))
    index, low, on_stack, stack, components = {}, {}, set(), [], []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for _, w in inner[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            components.append(component)

    visit(0)
    inflow = [Fraction(0)] * len(states)
    inflow[0] = Fraction(1)
    visits = [Fraction(0)] * len(states)
    for component in reversed(components):  # sources first
        members = {v: i for i, v in enumerate(component)}
        size = len(component)
        # (I - Q^T) x = inflow over the component, as an augmented matrix.
        rows = [[Fraction(int(i == j)) for j in range(size)] + [inflow[v]] for i, v in enumerate(component)]
        for v in component:
            for count, w in inner[v]:
                if w in members:
                    rows[members[w]][members[v]] -= Fraction(count, POCKETS)
        for col in range(size):
            pivot = next(r for r in range(col, size) if rows[r][col] != 0)
            rows[col], rows[pivot] = rows[pivot], rows[col]
            for r in range(size):
                if r != col and rows[r][col] != 0:
                    factor = rows[r][col] / rows[col][col]
                    rows[r] = [a - factor * b for a, b in zip(rows[r], rows[col])]
        for i, v in enumerate(component):
            visits[v] = rows[i][size] / rows[i][i]
        for v in component:
            for count, w in inner[v]:
                if w not in members:
                    inflow[w] += visits[v] * Fraction(count, POCKETS)
    ends = {}
    for v, out in enumerate(outer):
        for count, end in out:
            ends[end] = ends.get(end, Fraction(0)) + visits[v] * Fraction(count, POCKETS)
    staked = sum(Fraction(chain.stake(step)) * x for (_, _, step), x in zip(states, visits))
    return _figures(chain, ends, sum(visits), staked, states)


def sparse_figures(*args, **kwargs):
    """Every figure as a float, from one global sparse LU of (I - Q)^T over all states
    (SuperLU with the minimum degree ordering on A^T + A, the fastest of SciPy's orderings
    on these chains)."""
    import numpy
    import scipy.sparse
    import scipy.sparse.linalg

    chain = Chain(*args, **kwargs)
    states, inner, outer = chain.explore()
    if not states:
        return _figures(chain, {(chain.end(chain.start), chain.start[0]): 1.0}, 0.0, 0.0, [])
    rows, cols, values = [], [], []
    for v, here in enumerate(inner):
        for count, w in here:
            rows.append(w)
            cols.append(v)
            values.append(count / POCKETS)
    n = len(states)
    q_transposed = scipy.sparse.csc_matrix((values, (rows, cols)), shape=(n, n))
    start = numpy.zeros(n)
    start[0] = 1.0
    system = (scipy.sparse.identity(n, format="csc") - q_transposed).tocsc()
    visits = scipy.sparse.linalg.splu(system, permc_spec="MMD_AT_PLUS_A").solve(start)
    ends = {}
    for v, out in enumerate(outer):
        for count, end in out:
            ends[end] = ends.get(end, 0.0) + visits[v] * count / POCKETS
    stakes = numpy.array([chain.stake(step) for _, _, step in states])
    return _figures(chain, ends, float(visits.sum()), float(stakes @ visits), states)
