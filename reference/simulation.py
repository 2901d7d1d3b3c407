"""The simulated game and the estimate, step by step as the module plays them: the oracle
of the differential tests and the peer of the benchmark. The spin source and the two
progression rules are passed in, so a caller can count, script or replace them."""
from .rules import bet_amount_per_step, equals_one_of, profit_per_step

LOW_NUMBERS = range(1, 13)
MIDDLE_NUMBERS = range(16, 22)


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
        elif type(result) is int:  # the answer of the line below, without a call per spin
            wins = 1 <= result <= 12 or 16 <= result <= 21
        else:
            wins = equals_one_of(result, LOW_NUMBERS) or equals_one_of(result, MIDDLE_NUMBERS)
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
