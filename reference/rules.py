"""The progression's stakes and payouts per step, in base units, written out plainly."""

MIDDLE_COLUMN = (2, 5, 8, 11, 17, 20, 26, 29, 32, 35)


def equals_one_of(result, numbers):
    """Whether `result` equals one of `numbers`, tested with ==, number by number, in order
    (so a result of any kind compares as the module compares it)."""
    if type(result) is int:  # the same answer, without a comparison per number
        return result in numbers
    return any(result == k for k in numbers)


def bet_amount_per_step(step):
    if step == 1:
        return 1
    elif step == 2:
        return 6
    elif step == 3:
        return 18
    return 18 * 2 ** (step - 3)


def profit_per_step(result, step):
    if step == 1:
        return 6
    elif step == 2:
        return 12
    elif step == 3:
        return 48 if equals_one_of(result, MIDDLE_COLUMN) else 30
    middle = equals_one_of(result, MIDDLE_COLUMN)
    return 2 ** (step - 2) * 6 + 2 ** (step - 2) * (18 if middle else 9)
