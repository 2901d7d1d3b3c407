"""The check shared by the tests of the betting systems' exact odds: the engine's figures
against games of the plain rendering played with a seeded generator."""
import math
import random

from reference import systems as reference


def assert_agrees_with_sampled_games(got, game, seed, games=3000):
    """How the games end, their final balances and their stakes within four standard errors
    of the exact figures `got`."""
    rng = random.Random(seed)
    played = [reference.play(game, rng) for _ in range(games)]
    for how, exact in (("goal", got.chance), ("loss", got.loss_limit_chance), ("table", got.table_limit_chance)):
        share = sum(1 for h, _, _ in played if h == how) / games
        assert abs(share - exact) <= 4 * math.sqrt(max(exact * (1 - exact), 1e-9) / games) + 1e-12, how
    for sample, exact in (([b / 100 for _, b, _ in played], got.expected_final_balance),
                          ([s / 100 for _, _, s in played], got.expected_staked)):
        mean = math.fsum(sample) / games
        spread = math.sqrt(math.fsum((x - mean) ** 2 for x in sample) / (games - 1))
        assert abs(mean - exact) <= 4 * spread / math.sqrt(games) + 1e-9
