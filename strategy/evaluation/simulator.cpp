// Drifting_Lanterns_Simulator: one game against the simulated wheel.
#include "frame/arguments.hpp"
#include "strategy/entry.hpp"

namespace strategy {

PyObject* Drifting_Lanterns_Simulator(PyObject*, PyObject* args, PyObject* kwargs) {
    return frame::guarded([&]() -> frame::Ref {
        static const char* const names[] = {"base_unit", "initial_balance", "goal", "max_loss"};
        frame::bind("Drifting_Lanterns_Simulator", names, args, kwargs);
        PyErr_SetString(PyExc_NotImplementedError, "Drifting_Lanterns_Simulator is not built yet");
        throw frame::PyError{};
    });
}

}  // namespace strategy
