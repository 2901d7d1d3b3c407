// Small helpers over interpreter objects that both modules use: calls, text, truth,
// equality, lists, and the handling of a pending error while clean-up runs.
#pragma once

#include <initializer_list>
#include <utility>

#include "frame/handle.hpp"
#include "frame/namespace.hpp"

namespace frame {

// function(*args)
inline Ref call(PyObject* function, std::initializer_list<PyObject*> args = {}) {
    return Ref::take(PyObject_Vectorcall(function, args.begin(), args.size(), nullptr));
}

// object.method(*args), each argument passed as it is (a tuple stays one argument).
Ref call_method(PyObject* object, PyObject* method, std::initializer_list<PyObject*> args = {});
inline Ref call_method(PyObject* object, const Name& method, std::initializer_list<PyObject*> args = {}) {
    return call_method(object, method.get(), args);
}
Ref call_method(PyObject* object, const char* method, std::initializer_list<PyObject*> args = {});

inline Ref text(const char* s) { return Ref::take(PyUnicode_FromString(s)); }
inline Ref integer(long v) { return Ref::take(PyLong_FromLong(v)); }

// bool(o), as an `if` takes it.
inline bool truth(PyObject* o) { return check(PyObject_IsTrue(o)) != 0; }

// `a == b` taken as a truth value, with `a` on the left (no shortcut for identical objects).
inline bool equals(PyObject* a, PyObject* b) {
    const Ref answer = Ref::take(PyObject_RichCompare(a, b, Py_EQ));
    return truth(answer.get());
}

// [items...], a new list holding new references to the items.
Ref list_of(std::initializer_list<PyObject*> items);

// The pending error, taken (nullptr when there is none).
inline Ref take_error() noexcept { return Ref::steal(PyErr_GetRaisedException()); }

// Sets `error` as the pending error again and throws PyError; `context`, when given,
// becomes its __context__, as for an error raised while `context` was being handled.
[[noreturn]] void raise(Ref error, Ref context = {});

// Runs `step`, returning its error as an object (nullptr when it succeeded), so that
// clean-up can run before the error is raised again.
template <class Step>
Ref error_of(Step&& step) {
    try {
        std::forward<Step>(step)();
        return {};
    } catch (...) {
        set_error_from_exception();
    }
    return take_error();
}

}  // namespace frame
