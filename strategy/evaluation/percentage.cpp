// Drifting_Lanterns_Percentage: the chance of reaching the goal, from 10000 games.
#include "frame/arguments.hpp"
#include "strategy/entry.hpp"

namespace strategy {

PyObject* Drifting_Lanterns_Percentage(PyObject*, PyObject* args, PyObject* kwargs) {
    return frame::guarded([&]() -> frame::Ref {
        static const char* const names[] = {"base_unit", "initial_balance", "goal",
                                            "max_loss", "username", "already_checked"};
        frame::bind("Drifting_Lanterns_Percentage", names, args, kwargs);
        PyErr_SetString(PyExc_NotImplementedError, "Drifting_Lanterns_Percentage is not built yet");
        throw frame::PyError{};
    });
}

}  // namespace strategy
