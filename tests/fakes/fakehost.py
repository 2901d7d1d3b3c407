"""The shared log and script behind the fake host modules Rotaplay, Live_Graph and Percentages.

Every call is appended to `log` as (name, args, kwargs), with list arguments copied as they
were at the time of the call. What a call answers comes from `script[name]`:
  - a `seq(...)`: its values in turn, the last one repeated;
  - an exception instance: raised;
  - a callable: called with the arguments;
  - anything else: returned as it is.
Names without a script answer from DEFAULTS. When `before_answer` is set, it is called with
(index, name, args, kwargs) after the call is logged (index is its position in `log`), and what
it raises, the call raises.
"""
import random

log = []
script = {}
before_answer = None
rng = random.Random(0)


class seq:
    def __init__(self, *values):
        self.values = list(values)

    def next(self):
        return self.values.pop(0) if len(self.values) > 1 else self.values[0]


DEFAULTS = {
    "max_bets": lambda casino, table: [0.1, 1, 5, 10, 500, 1000],
    "is_light": False,
    "can_I_bet": True,
    "bet_time_closed": True,
    "find_best_combination": lambda casino, table, currency, b, version: {b: 1},
    "format_time": lambda seconds: f"{seconds} s",
    "get_base_units": lambda casino, table, currency: [1],
    "spin_wheel": lambda: rng.randint(0, 36),
}


def reset(seed=0):
    global before_answer
    before_answer = None
    log.clear()
    script.clear()
    rng.seed(seed)


def calls(name=None):
    """The logged calls, or those of one operation, as (name, args, kwargs)."""
    return [c for c in log if name is None or c[0] == name]


def answer(name, *args, **kwargs):
    log.append((name, tuple(list(a) if type(a) is list else a for a in args), kwargs))
    if before_answer is not None:
        before_answer(len(log) - 1, name, args, kwargs)
    value = script[name] if name in script else DEFAULTS.get(name)
    if isinstance(value, seq):
        value = value.next()
    if isinstance(value, BaseException):
        raise value
    if callable(value):
        return value(*args, **kwargs)
    return value
