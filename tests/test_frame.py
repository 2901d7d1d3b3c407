"""Loading of both modules: namespace, function table, repeated and failed loads."""
import inspect
import pydoc
import textwrap

import pytest

from fresh_interpreter import run_python
from oddities import load_quietly

NAMESPACE = ["Rotaplay", "Live_Graph", "time", "datetime", "os", "json", "Percentages",
             "read_data_from_file", "process_data", "bet_amount_per_step",
             "step_after_conservative", "profit_per_step", "Drifting_Lanterns_Strategy",
             "Drifting_Lanterns_Simulator", "Drifting_Lanterns_Percentage",
             "Drifting_Lanterns_Optimal_Base_Unit"]


def test_namespace_holds_host_modules_then_functions_in_order(dl):
    import datetime
    import json
    import os
    import time

    import Live_Graph
    import Percentages
    import Rotaplay

    names = [n for n in vars(dl) if not n.startswith("__")]
    assert names == NAMESPACE
    assert (dl.Rotaplay, dl.Live_Graph, dl.time, dl.datetime, dl.os, dl.json, dl.Percentages) == (
        Rotaplay, Live_Graph, time, datetime.datetime, os, json, Percentages)
    assert dl.__doc__ is None
    assert dl.__spec__.origin == dl.__file__
    assert dl.__package__ == ""


@pytest.mark.parametrize("name", NAMESPACE[7:])
def test_functions_are_plain_module_level_functions(dl, name):
    f = getattr(dl, name)
    assert type(f).__name__ == "builtin_function_or_method"
    assert f.__module__ == "Drifting_Lanterns"
    assert f.__name__ == name
    assert f.__doc__ is None
    assert f.__self__ is None


INSTALLER_FUNCTIONS = ["add_code_after_line", "add_code_after_two_lines", "add_code_after_three_lines"]


@pytest.mark.parametrize("module, name", [("Drifting_Lanterns", name) for name in NAMESPACE[7:]]
                         + [("Add_strategy_Drifting_Lanterns", name) for name in INSTALLER_FUNCTIONS])
def test_functions_show_their_parameters_but_carry_no_docstring(module, name):
    f = getattr(load_quietly(module), name)
    signature = inspect.signature(f)  # raises ValueError for a function without one
    assert f.__doc__ is None
    assert signature.parameters
    assert all(p.default is p.empty for p in signature.parameters.values())
    assert signature.return_annotation is signature.empty
    assert f"{name}{signature}" in pydoc.plain(pydoc.render_doc(f))


def test_repeated_import_and_exec_give_the_same_module(dl):
    import importlib.util
    import sys

    del sys.modules["Drifting_Lanterns"]
    again = importlib.import_module("Drifting_Lanterns")
    assert again is dl
    before = dict(vars(dl))
    spec = importlib.util.find_spec("Drifting_Lanterns")
    module = importlib.util.module_from_spec(spec)  # create step
    assert module is dl
    spec.loader.exec_module(module)  # exec step on the executed object: nothing happens
    assert vars(dl) == before


def test_exec_on_another_object_is_refused(dl):
    """Only reachable from C: run the module definition's exec slot on a fresh module object."""
    import ctypes
    import types

    library = ctypes.PyDLL(dl.__file__)
    library.PyInit_Drifting_Lanterns.restype = ctypes.py_object
    definition = library.PyInit_Drifting_Lanterns()
    # The definition is a static object that ctypes does not own: keep it from being freed.
    ctypes.pythonapi.Py_IncRef(ctypes.py_object(definition))
    exec_def = ctypes.pythonapi.PyModule_ExecDef
    exec_def.argtypes = [ctypes.py_object, ctypes.py_object]
    exec_def.restype = ctypes.c_int
    with pytest.raises(RuntimeError, match="re-initialisation"):
        exec_def(types.ModuleType("Drifting_Lanterns"), definition)
    assert dl.profit_per_step(5, 3) == 48


def test_failed_import_rolls_back_and_a_later_import_succeeds(tmp_path):
    """Percentages is imported last among the modules: its failure comes after json, and a
    retry once it is importable loads the module afresh."""
    code = textwrap.dedent(f"""
        import sys, traceback
        sys.path.insert(0, {str(tmp_path)!r})
        import Percentages
        del sys.modules["Percentages"]
        sys.modules["Percentages"] = None  # not importable
        try:
            import Drifting_Lanterns
        except ImportError as e:
            print("failed", type(e).__name__, "json" in sys.modules, "Drifting_Lanterns" in sys.modules)
            print("traceback", "module initialisation" in "".join(traceback.format_exception(e)))
        del sys.modules["Percentages"]
        import Drifting_Lanterns
        print("loaded", Drifting_Lanterns.Percentages.__name__, Drifting_Lanterns.profit_per_step(5, 3))
    """)
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == ["failed ModuleNotFoundError True False", "traceback True",
                                     "loaded Percentages 48"]


def test_host_modules_are_imported_in_order_each_bound_at_once(tmp_path):
    (tmp_path / "Rotaplay.py").write_text("import sys; sys.stdout.write('Rotaplay ')")
    (tmp_path / "Live_Graph.py").write_text(
        "import sys; m = sys.modules['Drifting_Lanterns']; sys.stdout.write('Live_Graph ' + str(list(vars(m))[6:]) + ' ')")
    (tmp_path / "Percentages.py").write_text(
        "import sys; m = sys.modules['Drifting_Lanterns']; sys.stdout.write('Percentages ' + str(list(vars(m))[6:]))")
    r = run_python(f"import sys; sys.path.insert(0, {str(tmp_path)!r}); import Drifting_Lanterns")
    assert r.returncode == 0, r.stderr
    assert r.stdout == ("Rotaplay Live_Graph ['Rotaplay'] "
                        "Percentages ['Rotaplay', 'Live_Graph', 'time', 'datetime', 'os', 'json']")


@pytest.mark.parametrize("module", ["Drifting_Lanterns", "Add_strategy_Drifting_Lanterns"])
def test_a_second_interpreter_cannot_load_the_module(tmp_path, module):
    result = tmp_path / "result.txt"
    sub = (f"try:\n    import {module}\n    outcome = 'loaded'\n"
           f"except ImportError as e:\n    outcome = 'ImportError: ' + str(e)\n"
           f"open({str(result)!r}, 'w').write(outcome)\n")
    code = textwrap.dedent(f"""
        import _testcapi, sys
        import {module} as first
        _testcapi.run_in_subinterp({sub!r})
        print(open({str(result)!r}).read())
        print(sys.modules[{module!r}] is first, first.__name__)
    """)
    r = run_python(code, cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()[-2:]  # after whatever the installer's own run printed
    assert lines[0].startswith("ImportError: ") and "one interpreter" in lines[0]
    assert lines[1] == f"True {module}"


@pytest.mark.parametrize("module, call", [
    ("Drifting_Lanterns", "m.profit_per_step(5, 3)"),
    ("Add_strategy_Drifting_Lanterns", "m.add_code_after_line('missing.html', 'x', 'anchor')"),
])
def test_the_next_interpreter_loads_the_module_once_the_loading_one_has_ended(tmp_path, module, call):
    """The process-wide record ends with the interpreter that made it (Py_EndInterpreter here)."""
    probe = f"import os, sys; import {module} as m; print('%s', m.os is os, {call}, flush=True)"
    code = textwrap.dedent(f"""
        import _testcapi
        assert _testcapi.run_in_subinterp({probe % "ended"!r}) == 0
        {probe % "next"}
    """)
    r = run_python(code, cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    lines = [line for line in r.stdout.splitlines() if line.startswith(("ended ", "next "))]
    assert len(lines) == 2 and lines[0].split(" ", 1)[1] == lines[1].split(" ", 1)[1]
    assert lines[1].startswith("next True ")


def test_installer_has_the_frame():
    r = run_python("import Add_strategy_Drifting_Lanterns as m; print(m.__name__, m.__doc__)")
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines()[-1] == "Add_strategy_Drifting_Lanterns None"
