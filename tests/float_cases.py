"""Many numbers for the checks of the money arithmetic, drawn by a seeded generator: floats
of every exponent and sign, exact and near ties of half a cent, cents themselves, and ints
around the edges a fast path has (2**53, 2**63). A plain loop over them tries a hundred
times more values than hypothesis in the same time; hypothesis keeps its own, smaller,
search for the odd case and a shrunk counterexample."""
import random
import struct


def spread_floats(count, seed=0):
    rng = random.Random(seed)
    values = []
    for _ in range(count // 4):
        # Any bit pattern: every exponent, subnormals, infinities and NaNs among them.
        values.append(struct.unpack("<d", rng.getrandbits(64).to_bytes(8, "little"))[0])
        # Amounts a game handles, and halves of a cent, exact or one ulp away.
        values.append(rng.uniform(-1e6, 1e6))
        tie = rng.randrange(-10 ** 9, 10 ** 9) / 200
        values.append(tie)
        values.append(tie + rng.choice((-1, 1)) * abs(tie) * 2 ** -52)
    return values


def spread_ints(count, bits, seed=0):
    """Ints of every size up to `bits` bits and both signs, crowded near 2**53 and 2**63."""
    rng = random.Random(seed)
    edges = [2 ** 53, 2 ** 62, 2 ** 63]
    values = []
    for _ in range(count // 2):
        size = rng.randrange(bits + 1)
        values.append(rng.choice((-1, 1)) * rng.getrandbits(size))
        values.append(rng.choice((-1, 1)) * (rng.choice(edges) + rng.randrange(-3, 3)))
    return [v if -2 ** bits <= v < 2 ** bits else v % 2 ** bits for v in values]


def spread_pairs(count, bits, seed=0):
    """Pairs of ints (as spread_ints) and floats (as spread_floats) in every combination."""
    rng = random.Random(seed)
    numbers = spread_ints(count, bits, seed) + spread_floats(count, seed)
    return [(rng.choice(numbers), rng.choice(numbers)) for _ in range(count)]
