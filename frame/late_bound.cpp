#include "frame/late_bound.hpp"

#include "frame/module_frame.hpp"

namespace frame {

void LateBound::refresh() const {
    epoch_ = stale;
    value_ = nullptr;
    holder_ = nullptr;
    PyObject* ns = namespace_dict();
    if (ns == nullptr) return;  // not loaded: every use looks the name up
    PyObject* entry = PyDict_GetItemWithError(ns, name_.get());
    if (entry == nullptr && PyErr_Occurred()) throw PyError{};
    if (!has_attribute_) {
        value_ = entry;  // nullptr: found among the built-ins, if at all, at each use
        epoch_ = namespace_epoch();
        return;
    }
    // For an exact module an attribute that its dictionary holds is that entry (the module
    // type defines no such attribute), so watching both dictionaries covers every rebinding.
    // Anything else (a module's __getattr__, another type) is looked up at each use.
    if (entry == nullptr || !Py_IS_TYPE(entry, &PyModule_Type)) return;
    PyObject* module_dict = PyModule_GetDict(entry);
    if (module_dict == nullptr) return;
    PyObject* attribute = PyDict_GetItemWithError(module_dict, attribute_.get());
    if (attribute == nullptr) {
        if (PyErr_Occurred()) throw PyError{};
        return;
    }
    watch_dict(module_dict);  // changes the epoch: read it afterwards
    value_ = attribute;
    holder_ = entry;
    epoch_ = namespace_epoch();
}

Ref LateBound::look_up() const {
    Ref value = global(name_);
    if (!has_attribute_) return value;
    return Ref::take(PyObject_GetAttr(value.get(), attribute_.get()));
}

}  // namespace frame
