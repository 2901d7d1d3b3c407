#include "frame/namespace.hpp"

#include "frame/module_frame.hpp"

namespace frame {
namespace {

std::uint64_t g_epoch = 0;
int g_watcher = -1;

int on_dict_event(PyDict_WatchEvent, PyObject*, PyObject*, PyObject*) {
    ++g_epoch;
    return 0;
}

}  // namespace

void watch_dict(PyObject* dict) {
    if (g_watcher < 0) g_watcher = check(PyDict_AddWatcher(on_dict_event));
    check(PyDict_Watch(g_watcher, dict));
    ++g_epoch;
}

void watch_namespace(PyObject* dict) { watch_dict(dict); }

std::uint64_t namespace_epoch() noexcept { return g_epoch; }

void forget_watcher() noexcept {
    g_watcher = -1;
    ++g_epoch;
}

PyObject* Name::get() const {
    PyObject* object = object_.get();
    if (object == nullptr) {
        object = check(PyUnicode_InternFromString(text_));
        object_.keep(object);
    }
    return object;
}

Ref global(const Name& name) {
    PyObject* ns = namespace_dict();
    if (ns != nullptr) {
        PyObject* value = PyDict_GetItemWithError(ns, name.get());
        if (value != nullptr) return Ref::borrow(value);
        if (PyErr_Occurred()) throw PyError{};
    }
    PyObject* builtins = PyEval_GetBuiltins();
    if (builtins != nullptr) {
        PyObject* value = PyDict_GetItemWithError(builtins, name.get());
        if (value != nullptr) return Ref::borrow(value);
        if (PyErr_Occurred()) throw PyError{};
    }
    PyErr_Format(PyExc_NameError, "name '%s' is not defined", name.text());
    throw PyError{};
}

bool OwnBinding::holds_own() const {
    const std::uint64_t now = namespace_epoch();
    if (epoch_ != now) {
        PyObject* ns = namespace_dict();
        PyObject* value = ns == nullptr ? nullptr : PyDict_GetItemWithError(ns, name_.get());
        if (value == nullptr && PyErr_Occurred()) throw PyError{};
        PyObject* kept = own_.get();
        holds_ = kept != nullptr && value == kept;
        epoch_ = now;
    }
    return holds_;
}

void print(PyObject* value) {
    static const Name print_name("print");
    Ref printer = global(print_name);
    Ref::take(PyObject_CallOneArg(printer.get(), value));
}

void print(const char* line) {
    Ref text = Ref::take(PyUnicode_FromString(line));
    print(text.get());
}

}  // namespace frame
