"""Odd objects for the fuzzing and fault tests: hypothesis strategies that draw arbitrary
arguments (numbers of every kind and size, containers, generators, objects whose special
methods raise or answer with the wrong type, int and float subclasses), and the pieces that
let a call of any module function run bounded and isolated: a time module that does not
sleep, a namespace patch that is undone, and the functions of both modules with their
parameters, as the functions' own signatures give them."""
import contextlib
import faulthandler
import functools
import importlib
import inspect
import io
import math
import sys
import types

from hypothesis import strategies as st
from simhost.host import protocol


def module_functions(module):
    """The names of the module's own functions, as its namespace holds them."""
    return [name for name, value in vars(module).items()
            if isinstance(value, types.BuiltinFunctionType) and value.__module__ == module.__name__]


def load_quietly(name):
    """The module, imported with whatever its import prints (the installer's run) dropped."""
    with contextlib.redirect_stdout(io.StringIO()):
        return importlib.import_module(name)


def parameters(module):
    """Each of the module's own functions with the names of its parameters, in order."""
    return {name: list(inspect.signature(getattr(module, name)).parameters)
            for name in module_functions(module)}


def takes_one_argument(function):
    """Whether the function takes exactly one positional argument and no keywords."""
    kinds = [p.kind for p in inspect.signature(function).parameters.values()]
    return kinds == [inspect.Parameter.POSITIONAL_ONLY]


STRATEGY = load_quietly("Drifting_Lanterns")
STRATEGY_PARAMETERS = parameters(STRATEGY)
ONE_ARGUMENT = {name for name in STRATEGY_PARAMETERS if takes_one_argument(getattr(STRATEGY, name))}
INSTALLER_PARAMETERS = parameters(load_quietly("Add_strategy_Drifting_Lanterns"))

# Every operation of the fake host modules, for scripting odd answers.
HOST_OPERATIONS = [operation.name for operation in protocol.OPERATIONS]


# Counts of the fuzzing calls, the faults injected and the leak cases, reported at the end
# of the run (conftest.py).
FUZZ_STATS = {"calls": 0, "returned": 0, "raised": 0, "timed out": 0, "functions": set()}
FAULTS = {"injected": 0}
LEAK_FIGURES = {}  # case -> (calls a round, block growth of each measured round)


class Boom(Exception):
    """What odd objects raise."""


RAISED = [Boom, ValueError, TypeError, ZeroDivisionError, OverflowError, AttributeError, KeyError,
          IndexError, RecursionError, MemoryError, StopIteration, UnicodeError, OSError]

# Special methods whose behaviour an odd object may change, and plain methods the code may call.
METHODS = ["__eq__", "__ne__", "__lt__", "__le__", "__gt__", "__ge__", "__bool__", "__round__",
           "__index__", "__int__", "__float__", "__getitem__", "__len__", "__iter__", "__contains__",
           "__add__", "__radd__", "__sub__", "__rsub__", "__mul__", "__rmul__", "__truediv__",
           "__rtruediv__", "__neg__", "__abs__", "__hash__", "__str__", "__repr__", "__format__",
           "__fspath__", "__call__", "__getattr__", "items", "get", "keys", "values", "read",
           "close", "append", "sleep", "time", "now"]


# True while a fuzzed call runs: outside it, the odd objects describe themselves plainly, so
# that a failing example can be reported.
CALLING = [False]


def _method(name, behaviour):
    kind, payload = behaviour
    if name in ("__repr__", "__str__"):
        def method(self, *args, **kwargs):
            if not CALLING[0]:
                return f"<odd object whose {name} {kind}s {payload!r}>"
            if kind == "raise":
                raise payload(f"{name} of an odd object")
            return payload
    elif kind == "raise":
        def method(self, *args, **kwargs):
            raise payload(f"{name} of an odd object")
    elif name == "__getitem__":
        # Answers the first few positions only: an endless sequence is endless in Python too.
        def method(self, key, *args):
            if isinstance(key, int) and not 0 <= key < 3:
                raise IndexError(key)
            return payload
    elif name == "__iter__":
        def method(self):
            return payload if isinstance(payload, types.GeneratorType) else iter((payload,))
    else:
        def method(self, *args, **kwargs):
            return payload
    method.__name__ = name
    return method


class _Odd:
    """Base of the odd classes, for recognising them in reports."""


def make_odd(base, behaviours, value):
    namespace = {name: _method(name, b) for name, b in behaviours.items()}
    if "__eq__" in namespace and "__hash__" not in namespace:
        namespace["__hash__"] = object.__hash__
    cls = type(f"Odd{base.__name__.capitalize()}", (_Odd, base), namespace)
    if base in (int, float):
        return cls(value)
    if base is str:
        return cls(value)
    if base is list:
        return cls([value])
    return cls()


def make_generator(values):
    return (v for v in values)


def _int_subclass(v):
    return type("IntSubclass", (int,), {})(v)


def _float_subclass(v):
    return type("FloatSubclass", (float,), {})(v)


SPECIAL_FLOATS = [0.0, -0.0, math.nan, -math.nan, math.inf, -math.inf, 0.125, 2.675, 0.005, 1e308,
                  -1e308, 5e-324, 9223372036854775808.0, -9223372036854775809.0, 1e16 + 1]


@functools.cache
def odd_objects(exponent_safe=False):
    """Arbitrary argument values. With `exponent_safe`, whole numbers stay small: a value
    that becomes an exponent (2 ** step) of a huge size would take every byte of memory,
    in Python as in the module."""
    ints = (st.integers(-2 ** 16, 2 ** 16) if exponent_safe else st.integers())
    floats = st.one_of(st.floats(allow_nan=True, allow_infinity=True), st.sampled_from(SPECIAL_FLOATS))
    scalars = st.one_of(
        ints, floats, st.booleans(), st.none(), st.text(max_size=12), st.binary(max_size=12),
        st.integers(0, 40),  # numbers of the wheel, so games go on for a while
        st.builds(_int_subclass, ints), st.builds(_float_subclass, floats),
        st.just(NotImplemented), st.just(Ellipsis),
    )

    def containers(inner):
        behaviour = st.one_of(st.tuples(st.just("raise"), st.sampled_from(RAISED)),
                              st.tuples(st.just("return"), inner))
        odd = st.builds(make_odd,
                        st.sampled_from([object, object, int, float, dict, list, str]),
                        st.dictionaries(st.sampled_from(METHODS), behaviour, max_size=5),
                        ints if exponent_safe else st.integers(-2 ** 40, 2 ** 40))
        return st.one_of(
            st.lists(inner, max_size=5),
            st.lists(inner, max_size=5).map(tuple),
            st.dictionaries(st.one_of(st.text(max_size=8), st.integers(-5, 40)), inner, max_size=4),
            st.lists(inner, max_size=5).map(make_generator),
            odd, odd,
        )

    return st.recursive(scalars, containers, max_leaves=8)


@st.composite
def calls(draw, parameters, values):
    """(args, kwargs) for a function with the parameter list `parameters`: mostly a call that
    binds, by position, by keyword or mixed; sometimes too few or too many arguments, an
    unknown keyword or a parameter given twice. `values` maps a parameter to its strategy."""
    n = len(parameters)
    shape = draw(st.sampled_from(["positional"] * 4 + ["keywords", "mixed", "short", "long",
                                                      "unknown", "twice"]))
    drawn = [draw(values(p)) for p in parameters]
    if shape == "positional":
        return drawn, {}
    if shape == "keywords":
        return [], dict(zip(parameters, drawn))
    if shape == "mixed":
        k = draw(st.integers(0, n))
        return drawn[:k], dict(zip(parameters[k:], drawn[k:]))
    if shape == "short":
        return drawn[:draw(st.integers(0, n - 1))], {}
    if shape == "long":
        return drawn + [draw(values(parameters[-1]))], {}
    if shape == "unknown":
        return drawn[:-1], {draw(st.text(min_size=1, max_size=8)): drawn[-1]}
    return drawn, {parameters[0]: drawn[0]}


class FakeTime:
    """Stands in for the module `time` in the namespace: sleeping only counts, the clock
    moves by the time slept, and after `limit` sleeps every sleep raises."""

    def __init__(self, limit=None):
        self.slept = []
        self.now = 1_700_000_000.0
        self.limit = limit

    def sleep(self, seconds):
        self.slept.append(seconds)
        if self.limit is not None and len(self.slept) > self.limit:
            raise Boom(f"slept {self.limit} times")
        self.now += seconds

    def forget(self):
        """Drops the record of the sleeps (the clock goes on)."""
        self.slept.clear()

    def time(self):
        return self.now

    def perf_counter(self):
        return self.now

    def monotonic(self):
        return self.now


def terminal_fd(config):
    """The descriptor of the run's real standard error, past pytest's capture: where a
    watchdog that ends a hung process writes its traceback, so that the run shows it."""
    capture = config.pluginmanager.getplugin("capturemanager")
    saved = getattr(getattr(getattr(capture, "_global_capturing", None), "err", None), "targetfd_save", None)
    return saved if isinstance(saved, int) else sys.__stderr__.fileno()


@contextlib.contextmanager
def hang_watchdog(seconds, fd):
    """Ends the process with every thread's traceback if the block runs for `seconds`:
    a call that never returns and lets no signal in fails the run instead of stalling it."""
    faulthandler.dump_traceback_later(seconds, exit=True, file=fd)
    try:
        yield
    finally:
        faulthandler.cancel_dump_traceback_later()


_MISSING = object()


@contextlib.contextmanager
def bound(module, **names):
    """Binds names in the module's namespace for the duration, then restores each one
    (removing it when it was not there)."""
    namespace = vars(module)
    saved = {name: namespace.get(name, _MISSING) for name in names}
    namespace.update(names)
    try:
        yield
    finally:
        for name, value in saved.items():
            if value is _MISSING:
                namespace.pop(name, None)
            else:
                namespace[name] = value
