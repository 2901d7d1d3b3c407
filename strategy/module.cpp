// Drifting_Lanterns: the module's init export and its namespace.
#include <array>
#include <utility>

#include "frame/module_frame.hpp"
#include "strategy/entry.hpp"

namespace strategy {
namespace {

// Static storage, because a function object made by CPython keeps a pointer to its PyMethodDef and
// not a copy.
std::array<PyMethodDef, function_count> g_method_defs{};

void exec_body(PyObject* module) {
    frame::import_and_bind(module, "Rotaplay", "Rotaplay");
    frame::import_and_bind(module, "Live_Graph", "Live_Graph");
    frame::import_and_bind(module, "time", "time");
    // Binds the class under the module's name, so that `datetime.today()` works on the global
    // directly.
    frame::import_and_bind(module, "datetime", "datetime", "datetime");
    frame::import_and_bind(module, "os", "os");
    frame::import_and_bind(module, "json", "json");
    frame::import_and_bind(module, "Percentages", "Percentages");
    frame::bind_functions(module, functions, g_method_defs,
                          [](const frame::FunctionSpec& spec, frame::Ref function) {
                              // release() gives the function's reference up to the slot, so the
                              // handle does not drop it on leaving.
                              detail::late_bound[spec.slot()].set_own(function.release());
                          });
}

const frame::ModuleDescription g_description = {"Drifting_Lanterns", exec_body};

}  // namespace

namespace detail {

template <std::size_t... I>
consteval std::array<frame::LateBound, function_count> names_of_functions(std::index_sequence<I...>) noexcept {
    return {frame::LateBound(functions[I].name())...};
}

// constinit has the names in place before any dynamic initializer runs; exec_body adds the
// functions later.
constinit std::array<frame::LateBound, function_count> late_bound =
    names_of_functions(std::make_index_sequence<function_count>());

}  // namespace detail

}  // namespace strategy

PyMODINIT_FUNC PyInit_Drifting_Lanterns() { return frame::init_module(strategy::g_description); }
