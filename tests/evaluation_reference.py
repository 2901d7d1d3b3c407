"""A plain Python rendering of the simulated game and the estimate, step by step as the
module plays them: the oracle of the differential tests. The spin source and the two
progression rules are passed in, so a test can count and script them."""

MIDDLE_COLUMN = (2, 5, 8, 11, 17, 20, 26, 29, 32, 35)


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
        return 48 if any(result == m for m in MIDDLE_COLUMN) else 30
    middle = any(result == m for m in MIDDLE_COLUMN)
    return 2 ** (step - 2) * 6 + 2 ** (step - 2) * (18 if middle else 9)


def _equals_one_of(result, first, last):
    return any(result == k for k in range(first, last + 1))


def simulator(spin_wheel, base_unit, initial_balance, goal, max_loss,
              profit=profit_per_step, stake=bet_amount_per_step, balances=None):
    """One game; `balances`, when given, receives the balance after every spin."""
    initial_balance = round(initial_balance, 2)
    initial_balance_1 = initial_balance
    balance = round(initial_balance, 2)
    max_loss = round(max_loss, 2)
    goal = round(goal, 2)
    bet_amount = base_unit
    step = 1
    spun = False
    while balance >= initial_balance - max_loss + bet_amount and balance < initial_balance + goal:
        if not spun:
            # The module refuses a base unit that cannot end a game, before the first spin.
            if base_unit <= 0:
                raise ValueError("base unit must be greater than 0")
            spun = True
        result = spin_wheel()
        balance = round(balance - bet_amount, 2)
        if step == 1:
            wins = 16 <= result <= 21
        else:
            wins = _equals_one_of(result, 1, 12) or _equals_one_of(result, 16, 21)
        if wins:
            balance = round(balance + round(profit(result, step) * base_unit, 2), 2)
            if step <= 2 or balance >= initial_balance_1:
                initial_balance_1 = balance
                step = 1
                bet_amount = round(base_unit, 2)
        else:
            step = step + 1
            bet_amount = round(stake(step) * base_unit, 2)
        if balances is not None:
            balances.append(balance)
    return "yes" if balance >= initial_balance + goal else "no"


def percentage(simulate, base_unit, initial_balance, goal, max_loss, games=10000):
    successes = 0
    for _ in range(games):
        if simulate(base_unit, initial_balance, goal, max_loss) == "yes":
            successes += 1
    return round(successes * 100 / games, 2)
