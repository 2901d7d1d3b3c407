"""The error boundary of every function: each C++ exception becomes a Python error, so
none can end the process."""
import pytest

probe = pytest.importorskip("_drifting_lanterns_boundary_probe")

WHAT = b"what \xff happened"  # not UTF-8: the bad byte is replaced, the rest kept


@pytest.mark.parametrize("kind, error", [
    ("invalid_argument", ValueError),
    ("domain_error", ValueError),
    ("out_of_range", IndexError),
    ("length_error", OverflowError),
    ("overflow_error", OverflowError),
    ("range_error", OverflowError),
    ("underflow_error", ArithmeticError),
    ("system_error", OSError),
    ("logic_error", RuntimeError),
    ("runtime_error", RuntimeError),
])
def test_a_standard_exception_becomes_an_error_of_its_kind_with_its_text(kind, error):
    with pytest.raises(error) as raised:
        probe.throw_exception(kind, WHAT)
    assert type(raised.value) is error
    assert str(raised.value).startswith("what \ufffd happened")


@pytest.mark.parametrize("kind, error", [
    ("bad_alloc", MemoryError),
    ("bad_variant_access", RuntimeError),  # a standard exception with a text of its own
    ("int", SystemError),  # not a standard exception at all
    ("PyError", SystemError),  # "a Python error is set", yet none is
])
def test_other_exceptions(kind, error):
    with pytest.raises(error) as raised:
        probe.throw_exception(kind, WHAT)
    assert type(raised.value) is error
    assert raised.value.__context__ is None


@pytest.mark.parametrize("kind, error", [("runtime_error", RuntimeError), ("bad_alloc", MemoryError),
                                         ("int", SystemError)])
def test_an_error_pending_before_the_exception_becomes_its_context(kind, error):
    earlier = KeyError("earlier")
    with pytest.raises(error) as raised:
        probe.throw_exception(kind, WHAT, earlier)
    assert raised.value.__context__ is earlier


def test_a_python_error_passes_unchanged():
    earlier = KeyError("earlier")
    with pytest.raises(KeyError) as raised:
        probe.throw_exception("PyError", WHAT, earlier)
    assert raised.value is earlier
