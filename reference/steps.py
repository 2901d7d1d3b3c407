"""A step table rendered in plain Python from the rules of the game, independently of the
engine: the layout's payouts and the French rules spelled out pocket by pocket, amounts
in cents as Fractions (half a stake can come back), and a held (en prison) stake followed
as the bets it holds. Three uses: an exact Fraction solve of tiny games, games sampled
with a seeded random generator, and each bet's house edge from one spin.

A table is a list of steps (bets, up, even, down), steps numbered from 0, each bet
(kind, pockets, stake in base units); pockets 0-36, 37 for 00 and 38 for 000."""
from fractions import Fraction

from .systems import _figures as systems_figures
from .visits import expected_visits

POCKETS = {"single": 37, "double": 38, "triple": 39}
PAYS = {"straight": 35, "split": 17, "street": 11, "corner": 8, "six-line": 5, "dozen": 2, "column": 2,
        "red": 1, "black": 1, "odd": 1, "even": 1, "low": 1, "high": 1}
EVEN_MONEY = {"red", "black", "odd", "even", "low", "high"}
RED = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36}


def pays(kind, wheel):
    if kind == "top-line":
        return 8 if wheel == "single" else 6
    return PAYS[kind]


def is_zero(pocket):
    return pocket == 0 or pocket >= 37


def edge(kind, covered, wheel, rule):
    """What the house keeps per unit staked on one such bet, by enumeration of a spin."""
    n = POCKETS[wheel]
    zeros = n - 36
    back = Fraction(covered * (pays(kind, wheel) + 1), n)
    if kind in EVEN_MONEY and rule != "none":
        if rule == "la-partage":
            held_value = Fraction(1, 2)
        else:  # the held stake's worth: back on a win, then per the variant on a zero
            win, z = Fraction(18, n), Fraction(zeros, n)
            held_value = {"en-prison-lost": win, "en-prison-halved": win + z / 2,
                          "en-prison-held": win / (1 - z)}[rule]
        back += Fraction(zeros, n) * held_value
    return 1 - back


class Game:
    def __init__(self, table, base_unit, balance, goal, max_loss, wheel="single", rule="none",
                 table_max=None, when_short="stop"):
        self.table = table
        self.unit = Fraction(round(base_unit * 100))
        self.start = Fraction(round(balance * 100))
        self.target = self.start + round(goal * 100)
        self.floor = self.start - round(max_loss * 100)
        self.limit = None if table_max is None else round(table_max * 100) // round(base_unit * 100)
        self.wheel, self.rule, self.when_short = wheel, rule, when_short
        self.pockets = POCKETS[wheel]

    def room(self, balance):
        """Whole base units above the floor."""
        return int((balance - self.floor) // self.unit)

    def attempt(self, balance, step):
        """(step, stakes) or ("end", how), the table limit per bet, the floor for the total."""
        bets = self.table[step][0]
        stakes = [b[2] for b in bets]
        room = self.room(balance)
        too_big = self.limit is not None and any(s > self.limit for s in stakes)
        if sum(stakes) <= room and not too_big:
            return step, stakes
        if self.when_short != "cap":
            return "end", "loss" if sum(stakes) > room else "table"
        if self.limit is not None:
            stakes = [min(s, self.limit) for s in stakes]
        total = sum(stakes)
        if total > room:
            stakes = [s * max(room, 0) // total for s in stakes]
        if sum(stakes) == 0:
            return "end", "loss" if room < 1 or self.limit is None or self.limit >= 1 else "table"
        return step, stakes

    def place(self, balance, step):
        placed = self.attempt(balance, step)
        if placed[0] == "end" and self.when_short == "restart":
            return self.attempt(balance, 0)
        return placed

    def judged(self, step, back, staked):
        after = self.table[step][1:]
        return after[0] if back > staked else after[1] if back == staked else after[2]

    def settle(self, balance, step):
        """Before a spin: ("end", (how, balance)) or ("state", (balance, step, None))."""
        if balance >= self.target:
            return "end", ("goal", balance)
        placed = self.place(balance, step)
        if placed[0] == "end":
            return "end", (placed[1], balance)
        return "state", (balance, placed[0], None)

    def spin(self, state, pocket):
        """Where one pocket takes the game from a state, and the cents staked on it."""
        balance, step, held = state
        if held is not None:
            return self.release(state, pocket), 0
        _, stakes = self.place(balance, step)
        bets = self.table[step][0]
        staked = sum(stakes) * self.unit
        back, prison = Fraction(0), []
        for (kind, pockets, _), s in zip(bets, stakes):
            if s == 0:
                continue
            if pocket in pockets:
                back += s * self.unit * (pays(kind, self.wheel) + 1)
            elif kind in EVEN_MONEY and is_zero(pocket):
                if self.rule == "la-partage":
                    back += s * self.unit / 2
                elif self.rule.startswith("en-prison"):
                    prison.append((pockets, s * self.unit))
        if prison:  # the spin is settled on the next one
            return ("state", (balance, step, (tuple(prison), back, staked))), staked
        return self.settle(balance - staked + back, self.judged(step, back, staked)), staked

    def release(self, state, pocket):
        balance, step, (prison, back, staked) = state
        if is_zero(pocket):
            if self.rule == "en-prison-held":
                return "state", state
            freed = sum(s for _, s in prison) / 2 if self.rule == "en-prison-halved" else 0
        else:
            freed = sum(s for pockets, s in prison if pocket in pockets)
        back += freed
        return self.settle(balance - staked + back, self.judged(step, back, staked))


def exact_figures(game):
    """Every figure as a Fraction: expected visits of every state from one linear system."""
    first = game.settle(game.start, 0)
    if first[0] == "end":
        return _figures(game, {first[1]: Fraction(1)}, Fraction(0), {}, 0, [0])
    number, states = {first[1]: 0}, [first[1]]
    moves, staked_on = [], []
    i = 0
    while i < len(states):
        out, stakes = {}, {}
        for pocket in range(game.pockets):
            (kind, where), _ = game.spin(states[i], pocket)
            if kind == "state" and where not in number:
                number[where] = len(states)
                states.append(where)
            key = (kind, number[where] if kind == "state" else where)
            out[key] = out.get(key, 0) + Fraction(1, game.pockets)
        balance, step, held = states[i]
        if held is None:
            _, amounts = game.place(balance, step)
            for (bet_kind, _, _), s in zip(game.table[step][0], amounts):
                stakes[bet_kind] = stakes.get(bet_kind, 0) + s * game.unit
        moves.append(out)
        staked_on.append(stakes)
        i += 1
    n = len(states)
    visits = expected_visits(n, 0, [[(chance, w) for (kind, w), chance in moves[v].items() if kind == "state"]
                                    for v in range(n)])
    ends, by_kind = {}, {}
    for v in range(n):
        for (kind, w), chance in moves[v].items():
            if kind == "end":
                ends[w] = ends.get(w, 0) + visits[v] * chance
        for bet_kind, cents in staked_on[v].items():
            by_kind[bet_kind] = by_kind.get(bet_kind, 0) + visits[v] * cents / 100
    largest = [sum(game.place(b, s)[1]) for b, s, held in states if held is None]
    return _figures(game, ends, sum(visits), by_kind, n, largest)


def _figures(game, ends, spins, by_kind, states, largest):
    """The systems' figures of the same ends, with the stakes per kind of bet."""
    out = systems_figures(game, ends, spins, sum(by_kind.values(), Fraction(0)), states, largest)
    out["staked_by_bet"] = by_kind
    return out


def play(game, rng):
    """One sampled game: (how it ended, final balance in cents, total staked in cents)."""
    where = game.settle(game.start, 0)
    staked = 0
    while where[0] == "state":
        where, cents = game.spin(where[1], rng.randrange(game.pockets))
        staked += cents
    how, balance = where[1]
    return how, balance, staked
