/*
 * Resolves names as module-level code does and keeps one counter that tells callers when a cached
 * lookup may be stale. Changes to watched dictionaries reach a single callback that advances the
 * counter; starting a watch or dropping the watcher advances it too. Printing resolves its
 * function on each call, so a rebound print takes effect.
 */
#include "frame/namespace.hpp"

#include "frame/module_frame.hpp"
#include "frame/objects.hpp"

namespace frame {
namespace {

int g_watcher = -1;

int on_dict_event(PyDict_WatchEvent, PyObject*, PyObject*, PyObject*) {
    ++detail::epoch;
    return 0;
}

}  // namespace

void watch_dict(PyObject* dict) {
    // The watcher is registered on first use and shared by later dictionaries; a negative id means
    // none is registered yet.
    if (g_watcher < 0) g_watcher = check(PyDict_AddWatcher(on_dict_event));
    check(PyDict_Watch(g_watcher, dict));
    ++detail::epoch;
}

void watch_namespace(PyObject* dict) { watch_dict(dict); }

void forget_watcher() noexcept {
    g_watcher = -1;
    ++detail::epoch;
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
        // Null without an error is a plain miss and falls through to the built-ins; a real lookup
        // error must not turn into a NameError.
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

void print(PyObject* value) {
    static const Name print_name("print");
    const Ref printer = global(print_name);
    Ref::take(PyObject_CallOneArg(printer.get(), value));
}

void print(const char* line) {
    print(text(line).get());
}

}  // namespace frame
