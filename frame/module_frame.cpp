#include "frame/module_frame.hpp"

#include "frame/kept.hpp"
#include "frame/namespace.hpp"

namespace frame {
namespace {

// Process-wide state of this module (each module file has its own copy).
const ModuleDescription* g_description = nullptr;
bool g_interpreter_known = false;
int64_t g_interpreter_id = 0;
PyObject* g_module = nullptr;  // strong; recorded by the exec step, cleared when it fails
PyObject* g_namespace = nullptr;  // borrowed from g_module

PyMethodDef g_no_methods[] = {{nullptr, nullptr, 0, nullptr}};

void forget_module() noexcept {
    Py_CLEAR(g_module);
    g_namespace = nullptr;
}

// The loading interpreter is torn down: the module, its namespace and everything kept for
// that interpreter go with it, and the next interpreter may load the module afresh.
void on_interpreter_end(PyObject* /*token*/) {
    Ref pending = Ref::steal(PyErr_GetRaisedException());
    g_interpreter_known = false;
    forget_module();
    forget_watcher();
    release_kept_objects();
    PyErr_SetRaisedException(pending.release());
}

// Ties the process-wide state to the running interpreter's own dictionary, through a token
// whose release ends that state. The dictionary is released once, late in the
// interpreter's teardown (Py_FinalizeEx, Py_EndInterpreter), after its modules are torn
// down and while objects can still be released; no Python code can reach it.
//  - The atexit module's callbacks run too early: later exit callbacks and finalizers of the
//    live interpreter may still call the functions, and atexit._run_exitfuncs() runs them
//    at any time.
//  - A module's m_free or m_clear never runs: the process-wide record keeps the module.
//  - Py_AtExit runs once the interpreter is gone, when nothing can be released.
void tie_to_interpreter() {
    PyObject* dict = PyInterpreterState_GetDict(PyInterpreterState_Get());
    if (dict == nullptr) {
        PyErr_Format(PyExc_ImportError, "%s found no dictionary of the running interpreter",
                     g_description->name);
        throw PyError{};
    }
    const Ref key = Ref::take(PyUnicode_FromFormat("%s: end of the loading interpreter", g_description->name));
    const Ref token = Ref::take(PyCapsule_New(&g_interpreter_known, nullptr, on_interpreter_end));
    check(PyDict_SetItem(dict, key.get(), token.get()));
}

PyObject* create_slot(PyObject* spec, PyModuleDef*) {
    const int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (id < 0) return nullptr;
    if (!g_interpreter_known) {
        try {
            tie_to_interpreter();
        } catch (const PyError&) {
            return nullptr;
        }
        start_kept_generation();
        g_interpreter_known = true;
        g_interpreter_id = id;
    } else if (id != g_interpreter_id) {
        PyErr_Format(PyExc_ImportError,
                     "%s can be loaded by one interpreter per process only "
                     "(it is loaded in interpreter %lld, not in interpreter %lld)",
                     g_description->name, static_cast<long long>(g_interpreter_id),
                     static_cast<long long>(id));
        return nullptr;
    }
    if (g_module != nullptr) return Py_NewRef(g_module);

    return guarded([&] {
        const Ref name = Ref::take(PyObject_GetAttrString(spec, "name"));
        Ref module = Ref::take(PyModule_NewObject(name.get()));
        struct Copy {
            const char* from;
            const char* to;
            bool skip_none;
        };
        static constexpr Copy copies[] = {{"loader", "__loader__", false},
                                          {"origin", "__file__", false},
                                          {"parent", "__package__", false},
                                          {"submodule_search_locations", "__path__", true}};
        for (const Copy& c : copies) {
            const Ref value = Ref::steal(PyObject_GetAttrString(spec, c.from));
            if (!value) {
                if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyError{};
                PyErr_Clear();
                continue;
            }
            if (c.skip_none && value.get() == Py_None) continue;
            check(PyObject_SetAttrString(module.get(), c.to, value.get()));
        }
        return module;
    });
}

int exec_slot(PyObject* module) {
    if (g_module != nullptr) {
        if (module == g_module) return 0;
        PyErr_Format(PyExc_RuntimeError, "%s does not support re-initialisation",
                     g_description->name);
        return -1;
    }
    const unsigned long running = Py_Version >> 16;
    const unsigned long built = static_cast<unsigned long>(PY_VERSION_HEX) >> 16;
    if (running != built &&
        PyErr_WarnFormat(PyExc_RuntimeWarning, 1, "%s was built for Python %lu.%lu but is running on Python %lu.%lu",
                         g_description->name, built >> 8, built & 0xff, running >> 8, running & 0xff) < 0) {
        if (!PyErr_Occurred()) PyErr_Format(PyExc_ImportError, "%s failed to load", g_description->name);
        return -1;
    }

    g_module = Py_NewRef(module);
    g_namespace = PyModule_GetDict(module);
    bool registered_here = false;
    try {
        PyObject* modules = PyImport_GetModuleDict();
        const Ref name = Ref::take(PyUnicode_FromString(g_description->name));
        if (!check(PyDict_Contains(modules, name.get()))) {
            check(PyDict_SetItem(modules, name.get(), module));
            registered_here = true;  // NOLINT(clang-analyzer-deadcode.DeadStores): read on the error path
        }
        watch_namespace(g_namespace);
        g_description->exec_body(module);
        return 0;
    } catch (...) {
        set_error_from_exception();
    }
    // A failed load leaves nothing behind, so a later import starts afresh.
    Ref error = Ref::steal(PyErr_GetRaisedException());
    if (registered_here) {
        PyObject* modules = PyImport_GetModuleDict();
        PyObject* current = PyDict_GetItemString(modules, g_description->name);
        if (current == module && PyDict_DelItemString(modules, g_description->name) < 0)
            PyErr_Clear();
    }
    forget_module();
    if (error) {
        PyErr_SetRaisedException(error.release());
    } else {
        PyErr_Format(PyExc_ImportError, "%s failed to load", g_description->name);
    }
    _PyTraceback_Add("<module initialisation>", g_description->name, 0);
    return -1;
}

PyModuleDef_Slot g_slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(create_slot)},
    {Py_mod_exec, reinterpret_cast<void*>(exec_slot)},
    {0, nullptr},
};

PyModuleDef g_definition = {
    PyModuleDef_HEAD_INIT,
    nullptr,  // m_name, set by init_module
    nullptr,  // no docstring
    0,        // no per-module state
    g_no_methods,
    g_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyObject* init_module(const ModuleDescription& description) {
    g_description = &description;
    g_definition.m_name = description.name;
    return PyModuleDef_Init(&g_definition);
}

PyObject* namespace_dict() noexcept { return g_namespace; }

void import_and_bind(PyObject* module_object, const char* module, const char* bind_as,
                     const char* attribute) {
    Ref imported = Ref::take(PyImport_ImportModule(module));
    if (attribute != nullptr) imported = Ref::take(PyObject_GetAttrString(imported.get(), attribute));
    check(PyModule_AddObjectRef(module_object, bind_as, imported.get()));
}

Ref bind_function(PyObject* module_object, PyMethodDef* def) {
    const Ref module_name_object = Ref::take(PyUnicode_FromString(g_description->name));
    Ref function = Ref::take(PyCFunction_NewEx(def, nullptr, module_name_object.get()));
    check(PyModule_AddObjectRef(module_object, def->ml_name, function.get()));
    return function;
}

}  // namespace frame
