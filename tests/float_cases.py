"""Many floats for the checks of rounding to cents, drawn by a seeded generator: every
exponent and sign, exact and near ties of half a cent, and cents themselves. A plain loop
over them tries a hundred times more values than hypothesis in the same time; hypothesis
keeps its own, smaller, search for the odd case and a shrunk counterexample."""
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
