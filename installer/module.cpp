// Add_strategy_Drifting_Lanterns: the installer module's init export and its exec steps.
// Importing it is its whole run: it patches the host's index.html and scripts.js.
#include <array>
#include <iterator>
#include <string>

#include "frame/module_frame.hpp"
#include "frame/objects.hpp"
#include "installer/front_end_patch.hpp"
#include "installer/insertion.hpp"
#include "installer/snippets.hpp"

namespace installer {
namespace {

using frame::call_method;
using frame::check;
using frame::Ref;

// Static because each function object keeps a pointer to its definition; sized from functions so
// that bind_functions has a slot for each index.
std::array<PyMethodDef, std::size(functions)> g_method_defs{};

// The module takes its own reference, so the caller still owns the returned value even if the
// attribute is later rebound.
Ref bind(PyObject* module, const char* name, Ref value) {
    check(PyModule_AddObjectRef(module, name, value.get()));
    return value;
}

// The folder of the module's own file (the import spec's origin).
Ref own_folder(PyObject* module, PyObject* os_path) {
    // The create step copied the spec's origin to __file__ before this runs.
    Ref file = Ref::take(PyObject_GetAttrString(module, "__file__"));
    Ref absolute = call_method(os_path, "abspath", {file.get()});
    return call_method(os_path, "dirname", {absolute.get()});
}

// sys._MEIPASS, the folder a self-unpacking host unpacks its files into, when sys has it;
// otherwise `own_folder`.
Ref front_end_folder(PyObject* sys, Ref own_folder) {
    Ref unpacked = Ref::steal(PyObject_GetAttrString(sys, "_MEIPASS"));
    if (unpacked) return unpacked;
    // Only a missing attribute selects the fallback; other errors end the load. The AttributeError
    // must be cleared before further Python calls are made.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw frame::PyError{};
    PyErr_Clear();
    return own_folder;
}

Ref join(PyObject* os_path, PyObject* folder, const char* name) {
    Ref tail = frame::text(name);
    return call_method(os_path, "join", {folder, tail.get()});
}

// Functions, snippets and paths are bound before the patch calls run, so the module's names are in
// place by then.
void exec_body(PyObject* module) {
    frame::import_and_bind(module, "os", "os");
    frame::import_and_bind(module, "sys", "sys");
    frame::bind_functions(module, functions, g_method_defs, [](const frame::FunctionSpec&, const Ref&) {});

    Ref codes[snippet_count];
    for (std::size_t i = 0; i < snippet_count; ++i) {
        const std::string text = snippet(i);
        // Names count from one: index 0 is bound as code1, index 3 as code4.
        const std::string name = "code" + std::to_string(i + 1);
        codes[i] = bind(module, name.c_str(),
                        Ref::take(PyUnicode_FromStringAndSize(text.data(),
                                                              static_cast<Py_ssize_t>(text.size()))));
    }

    Ref os = Ref::take(PyObject_GetAttrString(module, "os"));
    Ref sys = Ref::take(PyObject_GetAttrString(module, "sys"));
    Ref os_path = Ref::take(PyObject_GetAttrString(os.get(), "path"));
    // Computed even when sys has _MEIPASS, so a failure here ends the load in either case.
    Ref folder = own_folder(module, os_path.get());
    Ref base_path = bind(module, "base_path", front_end_folder(sys.get(), std::move(folder)));
    Ref page = bind(module, "file_path_html", join(os_path.get(), base_path.get(), "index.html"));
    Ref script = bind(module, "file_path_js", join(os_path.get(), base_path.get(), "scripts.js"));

    // These pointers are borrowed; codes keeps the strings alive during the call. The parameter is
    // a reference to an array of four, so another snippet_count would not compile.
    PyObject* const code_objects[snippet_count] = {codes[0].get(), codes[1].get(), codes[2].get(),
                                                   codes[3].get()};
    // A failed insertion is printed and the import carries on, while an interrupt or exit
    // propagates and fails the load.
    patch_front_end(page.get(), script.get(), code_objects);
}

// init_module stores this object's address, so it needs static lifetime.
const frame::ModuleDescription g_description = {"Add_strategy_Drifting_Lanterns", exec_body};

}  // namespace
}  // namespace installer

// Only hands back the definition; patching happens later, when the import system runs the exec
// slot.
PyMODINIT_FUNC PyInit_Add_strategy_Drifting_Lanterns() {
    return frame::init_module(installer::g_description);
}
