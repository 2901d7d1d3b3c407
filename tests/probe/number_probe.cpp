// Test-only module exposing the number type's operations, so tests can compare them
// with the interpreter's own arithmetic.
#include "strategy/number.hpp"

using strategy::Num;

namespace {

template <Num (*Op)(const Num&, const Num&)>
PyObject* binary(PyObject*, PyObject* const* args, Py_ssize_t n) {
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
    return frame::guarded([&] { return frame::Ref::borrow(Op(Num::from(args[0]), Num::from(args[1])) ? Py_True : Py_False); });
}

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
    return frame::guarded([&] { return frame::Ref::take(PyLong_FromLong(static_cast<long>(Num::from(x).kind()))); });
}

PyMethodDef fast(const char* name, PyObject* (*f)(PyObject*, PyObject* const*, Py_ssize_t)) noexcept {
    return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f)), METH_FASTCALL, nullptr};
}

PyMethodDef methods[] = {
    fast("add", binary<add>),
    fast("sub", binary<sub>),
    fast("mul", binary<mul>),
    fast("lt", comparison<strategy::lt>),
    fast("le", comparison<strategy::le>),
    fast("gt", comparison<strategy::gt>),
    fast("ge", comparison<strategy::ge>),
    fast("eq", comparison<strategy::eq>),
    fast("ne", comparison<strategy::ne>),
    {"round2", round2, METH_O, nullptr},
    {"pow2", pow2, METH_O, nullptr},
    {"kind", kind, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_drifting_lanterns_number_probe", nullptr, 0,
                          methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// The interpreter derives the name from the module's (which starts with an underscore).
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
PyMODINIT_FUNC PyInit__drifting_lanterns_number_probe() { return PyModuleDef_Init(&definition); }
