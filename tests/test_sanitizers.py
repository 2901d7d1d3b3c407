"""The sanitized build (./dev test --sanitize) is what it claims to be: both modules are
instrumented, and a memory fault in a child interpreter of the test run is reported."""
import os
import textwrap

import pytest

from fresh_interpreter import run_python

pytestmark = pytest.mark.skipif(not os.environ.get("DL_SANITIZED"),
                                reason="only in the sanitized run (./dev test --sanitize)")


@pytest.mark.parametrize("module", ["Drifting_Lanterns", "Add_strategy_Drifting_Lanterns"])
def test_modules_are_instrumented(module):
    import importlib

    with open(importlib.import_module(module).__file__, "rb") as f:
        image = f.read()
    assert b"__asan_report_load" in image
    assert b"__ubsan_handle_" in image


def test_a_use_after_free_is_reported(tmp_path):
    code = textwrap.dedent("""
        import ctypes
        libc = ctypes.CDLL(None)
        libc.malloc.restype = ctypes.c_void_p
        libc.free.argtypes = [ctypes.c_void_p]
        p = libc.malloc(16)
        libc.free(p)
        ctypes.string_at(p, 16)
    """)
    options = os.environ["ASAN_OPTIONS"].split(":")
    options = [o for o in options if not o.startswith("log_path=")] + [f"log_path={tmp_path}/asan"]
    child = run_python(code, env={"ASAN_OPTIONS": ":".join(options)})
    assert child.returncode != 0
    reports = [p.read_text() for p in tmp_path.iterdir()]
    assert len(reports) == 1 and "heap-use-after-free" in reports[0]
