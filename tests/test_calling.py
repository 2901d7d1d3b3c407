"""How the functions are called: one-argument functions and positional-or-keyword binding."""
import pytest

from oddities import ONE_ARGUMENT as ONE_ARGUMENT_NAMES
from oddities import STRATEGY_PARAMETERS

ONE_ARGUMENT = sorted(ONE_ARGUMENT_NAMES)
PARAMETERS = {name: params for name, params in STRATEGY_PARAMETERS.items() if name not in ONE_ARGUMENT_NAMES}


class Exploding:
    """An argument that fails loudly if the function starts any work with it."""

    def __getattr__(self, name):
        raise AssertionError(f"work started: {name}")

    def __eq__(self, other):
        raise AssertionError("work started: ==")

    __hash__ = object.__hash__


@pytest.mark.parametrize("name", ONE_ARGUMENT)
@pytest.mark.parametrize("args, kwargs, message", [
    ((), {}, r"takes exactly one argument \(0 given\)"),
    ((1, 2), {}, r"takes exactly one argument \(2 given\)"),
    ((), {"x": 1}, "takes no keyword arguments"),
])
def test_one_argument_functions_refuse_other_calls(dl, name, args, kwargs, message):
    with pytest.raises(TypeError, match=message):
        getattr(dl, name)(*args, **kwargs)


@pytest.mark.parametrize("name", ONE_ARGUMENT)
def test_one_argument_function_refuses_its_own_parameter_name_as_keyword(dl, name):
    parameter = STRATEGY_PARAMETERS[name][0]
    with pytest.raises(TypeError, match="takes no keyword arguments"):
        getattr(dl, name)(**{parameter: 1})


def binding_errors():
    for name, params in PARAMETERS.items():
        n = len(params)
        yield name, [Exploding()] * (n + 1), {}, rf"{name}\(\) takes at most {n} arguments \({n + 1} given\)"
        yield name, [Exploding()] * (n - 1), {}, rf"{name}\(\) missing required argument '{params[-1]}' \(pos {n}\)"
        yield name, [], {p: Exploding() for p in params[1:]}, rf"missing required argument '{params[0]}' \(pos 1\)"
        yield name, [Exploding()] * (n - 1), {"bogus": 1}, rf"'bogus' is an invalid keyword argument for {name}\(\)"
        yield (name, [Exploding()] * n, {params[0]: 1},
               rf"takes at most {n} arguments")
        yield (name, [Exploding()], {p: Exploding() for p in params},
               rf"takes at most {n} arguments")
        yield (name, [Exploding()] * (n - 1), {params[0]: 1},
               rf"argument for {name}\(\) given by name \('{params[0]}'\) and position \(1\)")


@pytest.mark.parametrize("name, args, kwargs, message", list(binding_errors()))
def test_binding_errors_raise_type_error_before_any_work(dl, capsys, fresh_host, name, args, kwargs, message):
    with pytest.raises(TypeError, match=message):
        getattr(dl, name)(*args, **kwargs)
    assert capsys.readouterr().out == ""
    assert fresh_host.log == []


def test_non_string_keyword_from_c_is_refused(dl):
    import ctypes

    call = ctypes.pythonapi.PyObject_Call
    call.argtypes = [ctypes.py_object, ctypes.py_object, ctypes.py_object]
    call.restype = ctypes.py_object
    with pytest.raises(TypeError, match="keywords must be strings"):
        call(dl.profit_per_step, (5,), {7: 1})


def test_keywords_and_mixed_calls_are_accepted(dl, capsys):
    assert dl.profit_per_step(step=3, result=17) == 48
    assert dl.profit_per_step(17, step=3) == 48
    assert dl.step_after_conservative(base_unit=1, delta=7) == 3
    capsys.readouterr()


def test_percentage_with_five_arguments_prints_nothing(dl, capsys):
    with pytest.raises(TypeError):
        dl.Drifting_Lanterns_Percentage(1, 100, 10, 50, "user")
    assert capsys.readouterr().out == ""
