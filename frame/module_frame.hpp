// The loading frame shared by both modules: multi-phase initialisation, one
// interpreter per process, the process-wide module record and its namespace.
#pragma once

#include <cstddef>
#include <span>

#include "frame/function_spec.hpp"
#include "frame/handle.hpp"

namespace frame {

// What a module adds to the common frame.
struct ModuleDescription {
    const char* name;
    // The module's own exec steps, run after the common preparation; throws PyError.
    void (*exec_body)(PyObject* module);
};

// Installs `description` as this module's frame and returns its module definition.
PyObject* init_module(const ModuleDescription& description);

// The module's namespace dictionary (borrowed), set for the lifetime of a loaded module.
PyObject* namespace_dict() noexcept;

// Imports `module` and binds it under `bind_as` (the module itself, or `attribute` of it).
void import_and_bind(PyObject* module_object, const char* module, const char* bind_as,
                     const char* attribute = nullptr);

// Creates a plain function from `def` (its __module__ is the module's name, no __self__)
// and binds it under its name. `def` must outlive the process.
Ref bind_function(PyObject* module_object, PyMethodDef* def);

// Creates the functions of `specs` in order and binds each under its name; `defs` (one per
// function, kept for the process) receives their method definitions. `bound(spec, function)`
// is given each new function.
template <class Bound>
void bind_functions(PyObject* module_object, std::span<const FunctionSpec> specs,
                    std::span<PyMethodDef> defs, Bound bound) {
    for (std::size_t i = 0; i < specs.size(); ++i) {
        defs[i] = specs[i].method_def();
        bound(specs[i], bind_function(module_object, &defs[i]));
    }
}

}  // namespace frame
