#include "drifting_lanterns_odds/texts.hpp"

namespace nb = nanobind;

namespace odds {

std::string text_of(nb::handle str) {
    const nb::object bytes = nb::steal(PyUnicode_AsEncodedString(str.ptr(), "utf-8", "backslashreplace"));
    if (!bytes.is_valid()) throw nb::python_error();
    return {PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr()))};
}

std::string shown(nb::handle value) {
    const nb::object repr = nb::steal(PyObject_Repr(value.ptr()));
    if (repr.is_valid()) return text_of(repr);
    // An ordinary error from the caller's own __repr__ gives way to the message it was for.
    if (!PyErr_ExceptionMatches(PyExc_Exception)) throw nb::python_error();
    PyErr_Clear();
    std::string out = type_name_of(value);
    out.insert(out.begin(), '<');
    return out + " object>";
}

std::string type_name_of(nb::handle value) {
    // The type's own slot, not an attribute a metaclass could answer with anything.
    const nb::object name = nb::steal(PyType_GetName(Py_TYPE(value.ptr())));
    if (!name.is_valid()) throw nb::python_error();
    return text_of(name);
}

}  // namespace odds
