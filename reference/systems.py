"""The classic betting systems rendered in plain Python from their rules, independently of
the engine: amounts in whole cents, the game's tests as the rules state them (the target
reached; the next stake below the floor or above the table's limit, with `stop`, `cap` or
`restart`). Two uses: an exact Fraction solve of tiny games, and games sampled with a
seeded random generator."""
from fractions import Fraction

from .visits import expected_visits

BETS = {"even": (18, 1), "dozen": (12, 2), "six-line": (6, 5), "straight": (1, 35)}
WHEELS = {"single": 37, "double": 38, "triple": 39}


def fib(i):
    a, b = 1, 1
    for _ in range(i):
        a, b = b, a + b
    return a


class Game:
    """One game's terms; a state is (balance in cents, the progression's memory)."""

    def __init__(self, name, base_unit, balance, goal, max_loss, bet="even", wheel="single",
                 table_max=None, when_short="stop", start_list=(1, 2, 3, 4)):
        self.name = name
        self.start_list = tuple(start_list)
        self.unit = round(base_unit * 100)
        self.start = round(balance * 100)
        self.target = self.start + round(goal * 100)
        self.floor = self.start - round(max_loss * 100)
        self.limit = None if table_max is None else round(table_max * 100)
        self.wins, self.pays = BETS[bet]
        self.pockets = WHEELS[wheel]
        self.when_short = when_short

    def first(self):
        return {"flat": None, "martingale": 1, "grand-martingale": 1, "dalembert": 1, "fibonacci": 0,
                "oscars-grind": (1, 0), "paroli": 0, "1-3-2-6": 0, "bold": None,
                "labouchere": self.start_list, "reverse-labouchere": self.start_list}[self.name]

    def units(self, memory, balance):
        """The stake the system asks for, in base units."""
        n = self.name
        if n == "flat":
            return 1
        if n in ("martingale", "grand-martingale", "dalembert"):
            return memory
        if n == "fibonacci":
            return fib(memory)
        if n == "oscars-grind":
            return memory[0]
        if n == "paroli":
            return 2 ** memory
        if n == "1-3-2-6":
            return (1, 3, 2, 6)[memory]
        if n in ("labouchere", "reverse-labouchere"):
            return memory[0] + memory[-1] if len(memory) > 1 else memory[0]
        # bold: the fewest units that reach the target with one win, at most what is above the floor
        needed = -(-(self.target - balance) // (self.unit * self.pays))
        return min(needed, (balance - self.floor) // self.unit)

    def after(self, memory, won, k, placed):
        """The memory after a spin that staked `placed` units for the system's `k`."""
        n = self.name
        if n in ("flat", "bold"):
            return memory
        if n == "martingale":
            return 1 if won else 2 * k
        if n == "grand-martingale":
            return 1 if won else 2 * k + 1
        if n == "dalembert":
            return max(1, k - 1) if won else k + 1
        if n == "fibonacci":
            return max(0, memory - 2) if won else memory + 1
        if n == "oscars-grind":
            _, profit = memory
            if not won:
                return (k, profit - placed)
            profit += placed * self.pays
            if profit >= 1:
                return (1, 0)
            still = 1 - profit
            return (min(k + 1, -(-still // self.pays)), profit)
        if n == "paroli":
            return memory + 1 if won and memory < 2 else 0
        if n in ("labouchere", "reverse-labouchere"):
            # The list's two ends are crossed off on a win (labouchere) or a loss (reverse), the
            # stake asked appended otherwise; an empty list starts the next series afresh.
            if won == (n == "labouchere"):
                return memory[1:-1] or self.start_list
            return memory + (k,)
        return (memory + 1) % 4 if won else 0  # 1-3-2-6

    def blocked(self, balance, k):
        """None when k units can be staked, else the end it meets ("loss" first)."""
        if k < 1 or balance - k * self.unit < self.floor:
            return "loss"
        if self.limit is not None and k * self.unit > self.limit:
            return "table"
        return None

    def next_bet(self, balance, memory):
        """("end", how) or ("bet", memory, k, placed units) before a spin."""
        if balance >= self.target:
            return ("end", "goal")
        k = self.units(memory, balance)
        why = self.blocked(balance, k)
        if why is None:
            return ("bet", memory, k, k)
        if self.when_short == "stop":
            return ("end", why)
        if self.when_short == "cap":
            most = min(k, (balance - self.floor) // self.unit)
            if self.limit is not None:
                most = min(most, self.limit // self.unit)
            if most < 1:
                return ("end", "loss" if (balance - self.floor) // self.unit < 1 or k < 1 else "table")
            return ("bet", memory, k, most)
        memory = self.first()  # restart
        k = self.units(memory, balance)
        why = self.blocked(balance, k)
        return ("end", why) if why else ("bet", memory, k, k)

    def spin(self, balance, bet, won):
        _, memory, k, placed = bet
        change = placed * self.unit * (self.pays if won else -1)
        return balance + change, self.after(memory, won, k, placed)


def exact_figures(game):
    """Every figure as a Fraction: expected visits of every state from one linear system."""
    p = Fraction(game.wins, game.pockets)
    start = (game.start, game.first())
    number, states, bets = {}, [], []

    def settle(state):
        bet = game.next_bet(*state)
        if bet[0] == "end":
            return ("end", (bet[1], state[0]))
        key = (state[0], bet[1])
        if key not in number:
            number[key] = len(states)
            states.append(key)
            bets.append(bet)
        return ("state", number[key])

    first = settle(start)
    moves = []
    i = 0
    while i < len(states):
        balance = states[i][0]
        moves.append([(p if won else 1 - p, settle(game.spin(balance, bets[i], won))) for won in (True, False)])
        i += 1
    n = len(states)
    ends = {}
    if first[0] == "end":
        ends[first[1]] = Fraction(1)
        return _figures(game, ends, Fraction(0), Fraction(0), 0, [])
    visits = expected_visits(n, first[1], [[(chance, w) for chance, (kind, w) in moves[v] if kind == "state"]
                                           for v in range(n)])
    for v in range(n):
        for chance, (kind, w) in moves[v]:
            if kind == "end":
                ends[w] = ends.get(w, 0) + visits[v] * chance
    staked = sum(visits[v] * bets[v][3] * game.unit for v in range(n)) / 100
    return _figures(game, ends, sum(visits), staked, n, [b[3] for b in bets])


def _figures(game, ends, spins, staked, states, stakes):
    balances = {}
    for (_, cents), q in ends.items():
        balances[cents] = balances.get(cents, 0) + q
    final = sorted((Fraction(c, 100), q) for c, q in balances.items())
    below, median = Fraction(0), None
    for b, q in final:
        below += q
        if median is None and below * 2 >= 1:
            median = b
    return {
        "chance": sum(q for (how, _), q in ends.items() if how == "goal"),
        "loss_limit_chance": sum(q for (how, _), q in ends.items() if how == "loss"),
        "table_limit_chance": sum(q for (how, _), q in ends.items() if how == "table"),
        "expected_spins": spins,
        "expected_final_balance": sum(b * q for b, q in final),
        "expected_staked": staked,
        "largest_stake": Fraction(max(stakes, default=0) * game.unit, 100),
        "median_final_balance": median,
        "final_balances": final,
        "states": states,
    }


def play(game, rng):
    """One sampled game: (how it ended, final balance in cents, total staked in cents)."""
    balance, memory = game.start, game.first()
    staked = 0
    while True:
        bet = game.next_bet(balance, memory)
        if bet[0] == "end":
            return bet[1], balance, staked
        staked += bet[3] * game.unit
        won = rng.randrange(game.pockets) < game.wins
        balance, memory = game.spin(balance, bet, won)
