"""Recording stand-in for the host's table module (see fakehost)."""
from fakehost import answer


def max_bets(casino, table): return answer("max_bets", casino, table)
def is_light(casino, table): return answer("is_light", casino, table)
def mute(casino, table): return answer("mute", casino, table)
def speak_message(): return answer("speak_message")
def can_I_bet(casino, table): return answer("can_I_bet", casino, table)
def bet_time_closed(casino, table): return answer("bet_time_closed", casino, table)
def result_check(casino, table, n): return answer("result_check", casino, table, n)
def find_best_combination(casino, table, currency, b, version):
    return answer("find_best_combination", casino, table, currency, b, version)
def click_at_base_unit(casino, table, currency, base_unit_1, balance, initial_balance, version):
    return answer("click_at_base_unit", casino, table, currency, base_unit_1, balance, initial_balance, version)
def click_on_six(casino, table, k): return answer("click_on_six", casino, table, k)
def click_on_square(casino, table, a, b): return answer("click_on_square", casino, table, a, b)
def click_at_double(casino, table, initial_balance, x): return answer("click_at_double", casino, table, initial_balance, x)
def format_time(seconds): return answer("format_time", seconds)
def save_balance(values): return answer("save_balance", values)
def save_data(row): return answer("save_data", row)
def send_email(*args, **kwargs): return answer("send_email", *args, **kwargs)
def get_base_units(casino, table, currency): return answer("get_base_units", casino, table, currency)
