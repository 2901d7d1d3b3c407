// Drifting_Lanterns_Strategy: one live game through the host.
#include "frame/arguments.hpp"
#include "strategy/entry.hpp"

namespace strategy {

PyObject* Drifting_Lanterns_Strategy(PyObject*, PyObject* args, PyObject* kwargs) {
    return frame::guarded([&]() -> frame::Ref {
        static const char* const names[] = {"casino", "table", "currency", "base_unit",
                                            "initial_balance", "goal", "max_loss", "number",
                                            "to_addr", "version", "liveStats"};
        frame::bind("Drifting_Lanterns_Strategy", names, args, kwargs);
        PyErr_SetString(PyExc_NotImplementedError, "Drifting_Lanterns_Strategy is not built yet");
        throw frame::PyError{};
    });
}

}  // namespace strategy
