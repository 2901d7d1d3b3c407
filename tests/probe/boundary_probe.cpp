// Test-only module: throws a chosen C++ exception inside the error boundary, so that
// tests can see the Python error that each one becomes.
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "frame/handle.hpp"

namespace {

[[noreturn]] void throw_kind(std::string_view kind, const char* what) {
    if (kind == "bad_alloc") throw std::bad_alloc();
    if (kind == "invalid_argument") throw std::invalid_argument(what);
    if (kind == "domain_error") throw std::domain_error(what);
    if (kind == "out_of_range") throw std::out_of_range(what);
    if (kind == "length_error") throw std::length_error(what);
    if (kind == "logic_error") throw std::logic_error(what);
    if (kind == "overflow_error") throw std::overflow_error(what);
    if (kind == "range_error") throw std::range_error(what);
    if (kind == "underflow_error") throw std::underflow_error(what);
    if (kind == "system_error") throw std::system_error(std::make_error_code(std::errc::io_error), what);
    if (kind == "runtime_error") throw std::runtime_error(what);
    if (kind == "bad_variant_access") throw std::bad_variant_access();
    if (kind == "int") throw 7;
    if (kind == "PyError") throw frame::PyError{};
    PyErr_Format(PyExc_LookupError, "no exception kind %s", std::string(kind).c_str());
    throw frame::PyError{};
}

// throw_exception(kind, what: bytes[, pending]): throws the exception `kind` with the text
// `what`, with `pending` (an exception object) set as the pending Python error first.
PyObject* throw_exception(PyObject*, PyObject* const* args, Py_ssize_t n) {
    if (n < 2 || n > 3 || !PyUnicode_Check(args[0]) || !PyBytes_Check(args[1])) {
        PyErr_SetString(PyExc_TypeError, "throw_exception(kind: str, what: bytes[, pending])");
        return nullptr;
    }
    return frame::guarded([&]() -> frame::Ref {
        const char* kind = PyUnicode_AsUTF8(args[0]);
        if (kind == nullptr) throw frame::PyError{};
        if (n == 3) PyErr_SetRaisedException(Py_NewRef(args[2]));
        throw_kind(kind, PyBytes_AS_STRING(args[1]));
    });
}

PyMethodDef methods[] = {
    {"throw_exception", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(throw_exception)),
     METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_drifting_lanterns_boundary_probe", nullptr, 0,
                          methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// The interpreter derives the name from the module's (which starts with an underscore).
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
PyMODINIT_FUNC PyInit__drifting_lanterns_boundary_probe() { return PyModuleDef_Init(&definition); }
