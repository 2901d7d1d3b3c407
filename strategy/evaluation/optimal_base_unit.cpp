// Drifting_Lanterns_Optimal_Base_Unit: the host's candidate with the best estimate.
#include "frame/arguments.hpp"
#include "strategy/entry.hpp"

namespace strategy {

PyObject* Drifting_Lanterns_Optimal_Base_Unit(PyObject*, PyObject* args, PyObject* kwargs) {
    return frame::guarded([&]() -> frame::Ref {
        static const char* const names[] = {"casino", "table", "currency", "initial_balance",
                                            "goal", "max_loss", "username"};
        frame::bind("Drifting_Lanterns_Optimal_Base_Unit", names, args, kwargs);
        PyErr_SetString(PyExc_NotImplementedError,
                        "Drifting_Lanterns_Optimal_Base_Unit is not built yet");
        throw frame::PyError{};
    });
}

}  // namespace strategy
