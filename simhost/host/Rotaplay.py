"""The simulated host's table module, imported by the plug-in as `Rotaplay`.

Each operation acts on the running simulated host (`simhost.host.session.current()`); see
`simhost.table.table` for the table's timing and ledger. The plug-in passes what it likes:
every argument is taken as an object and checked where it is used.
"""
from .session import current


def max_bets(casino: object, table: object) -> list[int | float]: return current().max_bets(casino, table)
def is_light(casino: object, table: object) -> bool: return current().is_light(casino, table)
def mute(casino: object, table: object) -> None: return current().mute(casino, table)
def speak_message() -> None: return current().speak_message()
def can_I_bet(casino: object, table: object) -> bool: return current().can_I_bet(casino, table)
def bet_time_closed(casino: object, table: object) -> bool: return current().bet_time_closed(casino, table)
def result_check(casino: object, table: object, n: object) -> int | list[int]:
    return current().result_check(casino, table, n)


def find_best_combination(casino: object, table: object, currency: object, amount: object,
                          version: object) -> dict[int | float, int]:
    return current().find_best_combination(casino, table, currency, amount, version)


def click_at_base_unit(casino: object, table: object, currency: object, chip: object, balance: object,
                       initial_balance: object, version: object) -> None:
    return current().click_at_base_unit(casino, table, currency, chip, balance, initial_balance, version)


def click_on_six(casino: object, table: object, k: object) -> None: return current().click_on_six(casino, table, k)
def click_on_square(casino: object, table: object, a: object, b: object) -> None:
    return current().click_on_square(casino, table, a, b)


def click_at_double(casino: object, table: object, initial_balance: object, x: object) -> None:
    return current().click_at_double(casino, table, initial_balance, x)


def format_time(seconds: object) -> str: return current().format_time(seconds)
def save_balance(values: object) -> None: return current().save_balance(values)
def save_data(row: object) -> None: return current().save_data(row)


def send_email(casino: object, table: object, to_addr: object, outcome: object, currency: object,
               base_unit: object, initial_balance: object, balance: object, goal: object, total_time: object,
               strategy: object, *, from_addr: object) -> None:
    return current().send_email(casino, table, to_addr, outcome, currency, base_unit,
                                initial_balance, balance, goal, total_time, strategy,
                                from_addr=from_addr)


def get_base_units(casino: object, table: object, currency: object) -> list[int | float]:
    return current().get_base_units(casino, table, currency)
