"""The shared log and script behind the fake host modules Rotaplay, Live_Graph and Percentages,
whose operations `stand_ins` makes from the host protocol (simhost.host.protocol): each has the
operation's parameters, so a call the host would refuse fails here too.

Every call is appended to `log` as (name, args, kwargs), with list arguments copied as they
were at the time of the call. What a call answers comes from `script[name]`:
  - a `seq(...)`: its values in turn, the last one repeated;
  - an exception instance: raised;
  - a callable: called with the arguments;
  - anything else: returned as it is.
Names without a script answer from DEFAULTS. When `before_answer` is set, it is called with
(index, name, args, kwargs) after the call is logged (index is its position in `log`), and what
it raises, the call raises.

`limit`, when set to a number, is how many calls the host answers in all: every call after
that raises `Exhausted` (logged first), which bounds games whose answers never end them.
"""
import random

from simhost.host import protocol

log = []
script = {}
before_answer = None
rng = random.Random(0)
limit = None


class Exhausted(Exception):
    """Raised by every call past `limit`."""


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
    global before_answer, limit
    before_answer = None
    limit = None
    log.clear()
    script.clear()
    rng.seed(seed)
    limit = None


def calls(name=None):
    """The logged calls, or those of one operation, as (name, args, kwargs)."""
    return [c for c in log if name is None or c[0] == name]


def answer(name, *args, **kwargs):
    log.append((name, tuple(list(a) if type(a) is list else a for a in args), kwargs))
    if limit is not None and len(log) > limit:
        raise Exhausted(f"the host answered {limit} calls")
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


def _recording(operation, *, method=False):
    """A function with the operation's parameters (after `self` for a method) that logs
    the call under the operation's name and returns its answer; the window's maker is its
    class's __init__, which answers nothing."""
    maker = method and operation.name == protocol.WINDOW
    name = "__init__" if maker else operation.name
    parameters = ", ".join(filter(None, ["self" if method else "", operation.parameter_list()]))
    call = f"answer({operation.name!r}, {operation.argument_list()})"
    source = f"def {name}({parameters}):\n    {call if maker else 'return ' + call}\n"
    namespace = {"answer": answer, "__name__": operation.module}
    exec(source, namespace)  # a real function, so that Python itself checks every call's arguments
    return namespace[name]


def stand_ins(module):
    """The recording stand-ins of the operations of the host module `module`, by name."""
    members = {}
    for operation in protocol.of_module(module):
        if operation.name == protocol.WINDOW:
            methods = {op.name: _recording(op, method=True) for op in protocol.of_window()}
            methods.update(__init__=_recording(operation, method=True), __module__=module)
            members[operation.name] = type(operation.name, (), methods)
        else:
            members[operation.name] = _recording(operation)
    return members
