/*
 * Wraps calls, list building and raising so that results are owned references and failures travel
 * as PyError with the Python error pending.
 */
#include "frame/objects.hpp"

#include <utility>

namespace frame {

Ref call_method(PyObject* object, PyObject* method, std::initializer_list<PyObject*> args) {
    // The vector's first place is the object itself, as PyObject_VectorcallMethod expects.
    constexpr std::size_t most = 8;
    PyObject* vector[most + 1] = {object};
    std::size_t n = 1;
    for (PyObject* arg : args) {
        // n also counts the object: the eighth argument goes into vector[8], and a ninth finds n
        // at 9 and is refused before it could write past the end.
        if (n > most) {
            PyErr_SetString(PyExc_SystemError, "call_method: too many arguments");
            throw PyError{};
        }
        vector[n++] = arg;
    }
    return Ref::take(PyObject_VectorcallMethod(method, vector, n, nullptr));
}

Ref call_method(PyObject* object, const char* method, std::initializer_list<PyObject*> args) {
    const Ref name = Ref::take(PyUnicode_FromString(method));
    return call_method(object, name.get(), args);
}

Ref list_of(std::initializer_list<PyObject*> items) {
    Ref list = Ref::take(PyList_New(static_cast<Py_ssize_t>(items.size())));
    Py_ssize_t i = 0;
    // PyList_SET_ITEM steals a reference, so each item needs a new one.
    for (PyObject* item : items) PyList_SET_ITEM(list.get(), i++, Py_NewRef(item));
    return list;
}

void raise(Ref error, Ref context) {
    if (error && context) PyException_SetContext(error.get(), context.release());
    PyErr_SetRaisedException(error.release());
    throw PyError{};
}

}  // namespace frame
