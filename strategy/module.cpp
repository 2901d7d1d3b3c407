// Drifting_Lanterns: the module's init export, its namespace and its function table.
#include <array>

#include "frame/module_frame.hpp"
#include "strategy/entry.hpp"

namespace strategy {
namespace {

constexpr int keywords = METH_VARARGS | METH_KEYWORDS;

template <class F>
PyCFunction entry(F f) noexcept {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

// In the order the functions are bound; indexed by Function.
PyMethodDef g_functions[] = {
    {"read_data_from_file", read_data_from_file, METH_O, nullptr},
    {"process_data", process_data, METH_O, nullptr},
    {"bet_amount_per_step", bet_amount_per_step, METH_O, nullptr},
    {"step_after_conservative", entry(step_after_conservative), keywords, nullptr},
    {"profit_per_step", entry(profit_per_step), keywords, nullptr},
    {"Drifting_Lanterns_Strategy", entry(Drifting_Lanterns_Strategy), keywords, nullptr},
    {"Drifting_Lanterns_Simulator", entry(Drifting_Lanterns_Simulator), keywords, nullptr},
    {"Drifting_Lanterns_Percentage", entry(Drifting_Lanterns_Percentage), keywords, nullptr},
    {"Drifting_Lanterns_Optimal_Base_Unit", entry(Drifting_Lanterns_Optimal_Base_Unit), keywords,
     nullptr},
};
static_assert(std::size(g_functions) == static_cast<std::size_t>(Function::count));

std::array<frame::OwnBinding, static_cast<std::size_t>(Function::count)> g_own = {
    frame::OwnBinding("read_data_from_file"),
    frame::OwnBinding("process_data"),
    frame::OwnBinding("bet_amount_per_step"),
    frame::OwnBinding("step_after_conservative"),
    frame::OwnBinding("profit_per_step"),
    frame::OwnBinding("Drifting_Lanterns_Strategy"),
    frame::OwnBinding("Drifting_Lanterns_Simulator"),
    frame::OwnBinding("Drifting_Lanterns_Percentage"),
    frame::OwnBinding("Drifting_Lanterns_Optimal_Base_Unit"),
};

void exec_body(PyObject* module) {
    frame::import_and_bind(module, "Rotaplay", "Rotaplay");
    frame::import_and_bind(module, "Live_Graph", "Live_Graph");
    frame::import_and_bind(module, "time", "time");
    frame::import_and_bind(module, "datetime", "datetime", "datetime");
    frame::import_and_bind(module, "os", "os");
    frame::import_and_bind(module, "json", "json");
    frame::import_and_bind(module, "Percentages", "Percentages");
    for (std::size_t i = 0; i < std::size(g_functions); ++i) {
        frame::Ref function = frame::bind_function(module, &g_functions[i]);
        g_own[i].set_own(function.release());
    }
}

const frame::ModuleDescription g_description = {"Drifting_Lanterns", exec_body};

}  // namespace

bool holds_own(Function f) { return g_own[static_cast<std::size_t>(f)].holds_own(); }

}  // namespace strategy

PyMODINIT_FUNC PyInit_Drifting_Lanterns() { return frame::init_module(strategy::g_description); }
