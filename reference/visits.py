"""The expected visits of every state of an absorbing chain, exactly: visits = e_start +
Q^T visits, solved by Gauss-Jordan elimination over Fractions (tiny chains only)."""
from fractions import Fraction


def expected_visits(n, start, moves):
    """Per state 0..n-1, its expected visits from `start`; moves[v] lists (chance, w) for
    every move from v to a state w (moves out of the chain left out)."""
    a = [[Fraction(int(r == c)) for c in range(n)] + [Fraction(int(r == start))] for r in range(n)]
    for v in range(n):
        for chance, w in moves[v]:
            a[w][v] -= chance
    for col in range(n):
        pivot = next(r for r in range(col, n) if a[r][col] != 0)
        a[col], a[pivot] = a[pivot], a[col]
        inv = 1 / a[col][col]
        a[col] = [x * inv for x in a[col]]
        for r in range(n):
            if r != col and a[r][col] != 0:
                f = a[r][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
    return [a[r][n] for r in range(n)]
