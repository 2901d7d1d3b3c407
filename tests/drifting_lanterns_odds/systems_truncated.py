"""A brute solve of a progression whose place climbs without end: the plain rendering's
chain cut at a high place (the moves past it dropped, their chance returned), solved
densely in floats. The engine's repeating levels must agree with it."""
import numpy as np

from reference import systems as reference


def truncated_figures(game, highest):
    """The figures of `game` with every state whose progression's place is above `highest`
    left out, and the chance the cut loses."""
    p = game.wins / game.pockets
    number, states, bets = {}, [], []

    def settle(state):
        bet = game.next_bet(*state)
        if bet[0] == "end":
            return ("end", (bet[1], state[0]))
        if bet[1] > highest:
            return ("cut", None)
        key = (state[0], bet[1])
        if key not in number:
            number[key] = len(states)
            states.append(key)
            bets.append(bet)
        return ("state", number[key])

    first = settle((game.start, game.first()))
    assert first[0] == "state"
    moves = []
    i = 0
    while i < len(states):
        moves.append([(p if won else 1 - p, settle(game.spin(states[i][0], bets[i], won))) for won in (True, False)])
        i += 1
    n = len(states)
    a = np.eye(n)
    for v in range(n):
        for chance, (kind, w) in moves[v]:
            if kind == "state":
                a[w, v] -= chance
    start = np.zeros(n)
    start[first[1]] = 1.0
    visits = np.linalg.solve(a, start)
    ends, cut = {}, 0.0
    for v in range(n):
        for chance, (kind, w) in moves[v]:
            if kind == "end":
                ends[w] = ends.get(w, 0.0) + visits[v] * chance
            elif kind == "cut":
                cut += visits[v] * chance
    balances = {}
    for (_, cents), q in ends.items():
        balances[cents / 100] = balances.get(cents / 100, 0.0) + q
    final = sorted(balances.items())
    below = 0.0
    for median, q in final:
        below += q
        if below >= 0.5:
            break
    return {
        "chance": sum(q for (how, _), q in ends.items() if how == "goal"),
        "loss_limit_chance": sum(q for (how, _), q in ends.items() if how == "loss"),
        "table_limit_chance": sum(q for (how, _), q in ends.items() if how == "table"),
        "expected_spins": float(visits.sum()),
        "expected_final_balance": sum(b * q for b, q in balances.items()),
        "expected_staked": float(sum(visits[v] * bets[v][3] * game.unit for v in range(n))) / 100,
        "largest_stake": max(b[3] for b in bets) * game.unit / 100,
        "median_final_balance": median,
        "final_balances": final,
        "cut": cut,
    }
