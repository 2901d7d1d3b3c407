"""The simulated host's table module, imported by the plug-in as `Rotaplay`.

Each operation acts on the running simulated host (`simhost.host.session.current()`); see
`simhost.table.table` for the table's timing and ledger.
"""
from .session import current


def max_bets(casino, table): return current().max_bets(casino, table)
def is_light(casino, table): return current().is_light(casino, table)
def mute(casino, table): return current().mute(casino, table)
def speak_message(): return current().speak_message()
def can_I_bet(casino, table): return current().can_I_bet(casino, table)
def bet_time_closed(casino, table): return current().bet_time_closed(casino, table)
def result_check(casino, table, n): return current().result_check(casino, table, n)


def find_best_combination(casino, table, currency, amount, version):
    return current().find_best_combination(casino, table, currency, amount, version)


def click_at_base_unit(casino, table, currency, chip, balance, initial_balance, version):
    return current().click_at_base_unit(casino, table, currency, chip, balance, initial_balance, version)


def click_on_six(casino, table, k): return current().click_on_six(casino, table, k)
def click_on_square(casino, table, a, b): return current().click_on_square(casino, table, a, b)


def click_at_double(casino, table, initial_balance, x):
    return current().click_at_double(casino, table, initial_balance, x)


def format_time(seconds): return current().format_time(seconds)
def save_balance(values): return current().save_balance(values)
def save_data(row): return current().save_data(row)


def send_email(casino, table, to_addr, outcome, currency, base_unit, initial_balance, balance,
               goal, total_time, strategy, *, from_addr):
    return current().send_email(casino, table, to_addr, outcome, currency, base_unit,
                                initial_balance, balance, goal, total_time, strategy,
                                from_addr=from_addr)


def get_base_units(casino, table, currency): return current().get_base_units(casino, table, currency)
