/*
 * Matches a call's tuple and dictionary against a FunctionSpec and yields one borrowed pointer per
 * parameter, usable only while the caller's objects live. The total count is checked first, then
 * the keyword names, then each parameter in order, so the first check to fail picks the message.
 * Each failure sets a TypeError before PyError is thrown.
 */
#include "frame/arguments.hpp"

#include <cstring>

namespace frame {
namespace {

[[noreturn]] void fail(PyObject* type, const char* format, auto... args) {
    PyErr_Format(type, format, args...);
    throw PyError{};
}

}  // namespace

Arguments bind(const FunctionSpec& spec, PyObject* args, PyObject* kwargs) {
    const char* const function = spec.name();
    const char* const* names = spec.parameters().data();
    const auto max = static_cast<Py_ssize_t>(spec.parameters().size());
    Arguments bound;
    const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    const Py_ssize_t nkwargs = kwargs == nullptr ? 0 : PyDict_GET_SIZE(kwargs);

    // Past this check nargs is at most max, so the last loop reaches every positional argument.
    if (nargs + nkwargs > max) {
        fail(PyExc_TypeError, "%s() takes at most %zd argument%s (%zd given)", function, max,
             max == 1 ? "" : "s", nargs + nkwargs);
    }
    // A keyword that names no parameter is the first thing to report.
    if (nkwargs > 0) {
        Py_ssize_t pos = 0;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        while (PyDict_Next(kwargs, &pos, &key, &value)) {
            if (!PyUnicode_Check(key)) fail(PyExc_TypeError, "keywords must be strings");
            bool known = false;
            for (Py_ssize_t i = 0; i < max && !known; ++i) {
                known = PyUnicode_CompareWithASCIIString(key, names[i]) == 0;
            }
            if (!known) {
                fail(PyExc_TypeError, "'%U' is an invalid keyword argument for %s()", key,
                     function);
            }
        }
    }
    for (Py_ssize_t i = 0; i < max; ++i) {
        PyObject* value = nullptr;
        if (nkwargs > 0) {
            value = PyDict_GetItemString(kwargs, names[i]);
            // For parameters (a, b), a call f(1, a=2) passes the count and name checks and stops
            // here at i = 0, before b is found missing.
            if (value != nullptr && i < nargs) {
                fail(PyExc_TypeError, "argument for %s() given by name ('%s') and position (%zd)",
                     function, names[i], i + 1);
            }
        }
        if (i < nargs) value = PyTuple_GET_ITEM(args, i);
        if (value == nullptr) {
            fail(PyExc_TypeError, "%s() missing required argument '%s' (pos %zd)", function,
                 names[i], i + 1);
        }
        // The index stays inside the array because FunctionSpec refuses more than max_parameters
        // names.
        bound.values[i] = value;
    }
    return bound;
}

}  // namespace frame
