// Drifting_Lanterns: the module's init export and its namespace.
#include <array>
#include <utility>

#include "frame/module_frame.hpp"
#include "strategy/entry.hpp"

namespace strategy {
namespace {

std::array<PyMethodDef, function_count> g_method_defs{};

// Indexed by Function.
std::array<frame::OwnBinding, function_count> g_own = [] {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<frame::OwnBinding, function_count>{frame::OwnBinding(functions[I].name())...};
    }(std::make_index_sequence<function_count>());
}();

void exec_body(PyObject* module) {
    frame::import_and_bind(module, "Rotaplay", "Rotaplay");
    frame::import_and_bind(module, "Live_Graph", "Live_Graph");
    frame::import_and_bind(module, "time", "time");
    frame::import_and_bind(module, "datetime", "datetime", "datetime");
    frame::import_and_bind(module, "os", "os");
    frame::import_and_bind(module, "json", "json");
    frame::import_and_bind(module, "Percentages", "Percentages");
    frame::bind_functions(module, functions, g_method_defs,
                          [](const frame::FunctionSpec& spec, frame::Ref function) {
                              g_own[spec.slot()].set_own(function.release());
                          });
}

const frame::ModuleDescription g_description = {"Drifting_Lanterns", exec_body};

}  // namespace

bool holds_own(Function f) { return g_own[static_cast<std::size_t>(f)].holds_own(); }

}  // namespace strategy

PyMODINIT_FUNC PyInit_Drifting_Lanterns() { return frame::init_module(strategy::g_description); }
