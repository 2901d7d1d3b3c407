// The nine functions of Drifting_Lanterns: their C entries, and the module's own
// function objects, so that fast paths can skip Python while a name still holds ours.
#pragma once

#include "frame/handle.hpp"
#include "frame/namespace.hpp"

namespace strategy {

enum class Function {
    read_data_from_file,
    process_data,
    bet_amount_per_step,
    step_after_conservative,
    profit_per_step,
    Drifting_Lanterns_Strategy,
    Drifting_Lanterns_Simulator,
    Drifting_Lanterns_Percentage,
    Drifting_Lanterns_Optimal_Base_Unit,
    count
};

// Whether the namespace still binds the function's name to the module's own object.
bool holds_own(Function f);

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

}  // namespace strategy
