// The nine functions of Drifting_Lanterns: their C entries and their table, the one place
// that names each function with its parameters and calling convention, in the order they
// are bound. The module's own function objects are kept so that fast paths can skip Python
// while a name still holds ours.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>

#include "frame/arguments.hpp"
#include "frame/function_spec.hpp"
#include "frame/handle.hpp"
#include "frame/late_bound.hpp"

namespace strategy {

// One-argument functions (METH_O).
PyObject* read_data_from_file(PyObject* self, PyObject* file_path);
PyObject* process_data(PyObject* self, PyObject* data);
PyObject* bet_amount_per_step(PyObject* self, PyObject* step);

// Positional-or-keyword functions (METH_VARARGS | METH_KEYWORDS).
PyObject* step_after_conservative(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* profit_per_step(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* Drifting_Lanterns_Strategy(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* Drifting_Lanterns_Simulator(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* Drifting_Lanterns_Percentage(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* Drifting_Lanterns_Optimal_Base_Unit(PyObject* self, PyObject* args, PyObject* kwargs);

// The functions' slots among the module's own bindings, in the order of the table.
enum class Function : std::size_t {
    read_data_from_file,
    process_data,
    bet_amount_per_step,
    step_after_conservative,
    profit_per_step,
    Drifting_Lanterns_Strategy,
    Drifting_Lanterns_Simulator,
    Drifting_Lanterns_Percentage,
    Drifting_Lanterns_Optimal_Base_Unit,
};

inline constexpr frame::FunctionSpec functions[] = {
    {"read_data_from_file", {"file_path"}, read_data_from_file, Function::read_data_from_file},
    {"process_data", {"data"}, process_data, Function::process_data},
    {"bet_amount_per_step", {"step"}, bet_amount_per_step, Function::bet_amount_per_step},
    {"step_after_conservative", {"delta", "base_unit"}, step_after_conservative,
     Function::step_after_conservative},
    {"profit_per_step", {"result", "step"}, profit_per_step, Function::profit_per_step},
    {"Drifting_Lanterns_Strategy",
     {"casino", "table", "currency", "base_unit", "initial_balance", "goal", "max_loss", "number",
      "to_addr", "version", "liveStats"},
     Drifting_Lanterns_Strategy,
     Function::Drifting_Lanterns_Strategy},
    {"Drifting_Lanterns_Simulator", {"base_unit", "initial_balance", "goal", "max_loss"},
     Drifting_Lanterns_Simulator, Function::Drifting_Lanterns_Simulator},
    {"Drifting_Lanterns_Percentage",
     {"base_unit", "initial_balance", "goal", "max_loss", "username", "already_checked"},
     Drifting_Lanterns_Percentage, Function::Drifting_Lanterns_Percentage},
    {"Drifting_Lanterns_Optimal_Base_Unit",
     {"casino", "table", "currency", "initial_balance", "goal", "max_loss", "username"},
     Drifting_Lanterns_Optimal_Base_Unit, Function::Drifting_Lanterns_Optimal_Base_Unit},
};

inline constexpr std::size_t function_count = std::size(functions);

consteval bool slots_follow_the_table() {
    for (std::size_t i = 0; i < function_count; ++i)
        if (functions[i].slot() != i) return false;
    return true;
}
static_assert(slots_follow_the_table(), "each function's slot is its place in the table");

constexpr const frame::FunctionSpec& spec(Function f) {
    return functions[static_cast<std::size_t>(f)];
}

// Binds a call of `f` to its parameters.
inline frame::Arguments bind(Function f, PyObject* args, PyObject* kwargs) {
    return frame::bind(spec(f), args, kwargs);
}

namespace detail {
// Set when the module binds its functions; indexed by Function.
extern std::array<frame::LateBound, function_count> late_bound;
}  // namespace detail

// The function's name in the module's namespace, with the module's own function object.
inline const frame::LateBound& late_bound(Function f) {
    return detail::late_bound[static_cast<std::size_t>(f)];
}

}  // namespace strategy
