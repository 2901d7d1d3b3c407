// Test-only module exposing the number type's operations, so tests can compare them
// with the interpreter's own arithmetic.
#include <cstring>

#include "strategy/evaluation/fast_amount.hpp"
#include "strategy/number.hpp"

using strategy::Num;

namespace {

// Op is a template argument, so each operation becomes its own plain function with the signature
// that METH_FASTCALL expects. Both operands pass through Num::from before Op sees them, and the
// result goes back through to_object.
template <Num (*Op)(const Num&, const Num&)>
PyObject* binary(PyObject*, PyObject* const* args, Py_ssize_t n) {
    // METH_FASTCALL hands over a bare array and a count, and the interpreter doesn't check the
    // count. Without this test a short call would read past the end of args.
    if (n != 2) {
        PyErr_SetString(PyExc_TypeError, "two arguments expected");
        return nullptr;
    }
    return frame::guarded([&] { return Op(Num::from(args[0]), Num::from(args[1])).to_object(); });
}

template <bool (*Op)(const Num&, const Num&)>
PyObject* comparison(PyObject*, PyObject* const* args, Py_ssize_t n) {
    if (n != 2) {
        PyErr_SetString(PyExc_TypeError, "two arguments expected");
        return nullptr;
    }
    // Py_True and Py_False already belong to the interpreter, hence borrow; a newly created
    // object, as in kind, needs take instead.
    return frame::guarded([&] { return frame::Ref::borrow(Op(Num::from(args[0]), Num::from(args[1])) ? Py_True : Py_False); });
}

// These wrappers give the operators the exact signature that the Op parameter of binary requires.
Num add(const Num& a, const Num& b) { return a + b; }
Num sub(const Num& a, const Num& b) { return a - b; }
Num mul(const Num& a, const Num& b) { return a * b; }

PyObject* round2(PyObject*, PyObject* x) {
    return frame::guarded([&] { return Num::from(x).round2().to_object(); });
}
PyObject* pow2(PyObject*, PyObject* x) {
    return frame::guarded([&] { return Num::from(x).two_to_the().to_object(); });
}
PyObject* kind(PyObject*, PyObject* x) {
    // The result is the kind's integer value, so a test comparing it depends on that numbering.
    return frame::guarded([&] { return frame::Ref::take(PyLong_FromLong(static_cast<long>(Num::from(x).kind()))); });
}

// The simulated game's fast arithmetic on ints of 64 bits and floats:
// fast(op, a, b) with op one of "add", "sub", "mul", "lt", "le", "ge"; None when an int
// result overflows (the game then computes it with the number type).
PyObject* fast(PyObject*, PyObject* const* args, Py_ssize_t n) {
    using strategy::evaluation::Amount;
    if (n != 3 || !PyUnicode_Check(args[0])) {
        PyErr_SetString(PyExc_TypeError, "fast(op, a, b) expected");
        return nullptr;
    }
    return frame::guarded([&]() -> frame::Ref {
        const Num x = Num::from(args[1]), y = Num::from(args[2]);
        // This must come before Amount::of, which is only given values that passed fits. The
        // lambda returns a Ref, so failure leaves by throwing PyError once the Python error is
        // set.
        if (!Amount::fits(x) || !Amount::fits(y)) {
            PyErr_SetString(PyExc_TypeError, "ints of 64 bits and floats only");
            throw frame::PyError{};
        }
        const Amount a = Amount::of(x), b = Amount::of(y);
        // The text belongs to the string object and must not be freed. A null result, for example
        // for a lone surrogate, comes with the Python error already set.
        const char* op = PyUnicode_AsUTF8(args[0]);
        if (op == nullptr) throw frame::PyError{};
        const auto truth = [](bool t) { return frame::Ref::borrow(t ? Py_True : Py_False); };
        if (std::strcmp(op, "lt") == 0) return truth(lt(a, b));
        if (std::strcmp(op, "le") == 0) return truth(le(a, b));
        if (std::strcmp(op, "ge") == 0) return truth(ge(a, b));
        // A new Arithmetic for each call keeps one call's overflow from showing up in the next.
        strategy::evaluation::Arithmetic arithmetic;
        Amount r;
        if (std::strcmp(op, "add") == 0) r = arithmetic.add(a, b);
        else if (std::strcmp(op, "sub") == 0) r = arithmetic.sub(a, b);
        else if (std::strcmp(op, "mul") == 0) r = arithmetic.mul(a, b);
        else {
            PyErr_Format(PyExc_ValueError, "unknown operation %s", op);
            throw frame::PyError{};
        }
        // Check this before using r. For example, "mul" of 2**40 and 2**40 gives 2**80, beyond 64
        // bits, so the caller gets None.
        if (arithmetic.overflowed()) return frame::Ref::borrow(Py_None);
        return r.num().to_object();
    });
}

PyObject* round_cents(PyObject*, PyObject* x) {
    const double d = PyFloat_AsDouble(x);
    // -1.0 is both a valid input and the error marker of PyFloat_AsDouble; only PyErr_Occurred
    // tells them apart.
    if (d == -1.0 && PyErr_Occurred()) return nullptr;
    return PyFloat_FromDouble(strategy::round_cents(d));
}

// The flag tells the interpreter the real signature behind the cast, so f must keep exactly this
// parameter list.
PyMethodDef fastcall_entry(const char* name, PyObject* (*f)(PyObject*, PyObject* const*, Py_ssize_t)) noexcept {
    return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f)), METH_FASTCALL, nullptr};
}

// The module definition points at this table, so it needs static lifetime, and the null entry
// marks its end.
PyMethodDef methods[] = {
    fastcall_entry("add", binary<add>),
    fastcall_entry("sub", binary<sub>),
    fastcall_entry("mul", binary<mul>),
    fastcall_entry("lt", comparison<strategy::lt>),
    fastcall_entry("le", comparison<strategy::le>),
    fastcall_entry("gt", comparison<strategy::gt>),
    fastcall_entry("ge", comparison<strategy::ge>),
    fastcall_entry("eq", comparison<strategy::eq>),
    fastcall_entry("ne", comparison<strategy::ne>),
    {"round2", round2, METH_O, nullptr},
    {"pow2", pow2, METH_O, nullptr},
    {"kind", kind, METH_O, nullptr},
    fastcall_entry("fast", fast),
    {"round_cents", round_cents, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The size 0 means no per-module state; PyModuleDef_Init requires a size that isn't negative.
PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_drifting_lanterns_number_probe", nullptr, 0,
                          methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// The interpreter derives the name from the module's (which starts with an underscore).
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
// The interpreter derives the name from the module's (which starts with an underscore).
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
PyMODINIT_FUNC PyInit__drifting_lanterns_number_probe() { return PyModuleDef_Init(&definition); }
