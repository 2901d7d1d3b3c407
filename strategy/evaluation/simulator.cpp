// Drifting_Lanterns_Simulator: one game against the simulated wheel, answered "yes" when
// it reached the goal.
#include "frame/namespace.hpp"
#include "frame/objects.hpp"
#include "strategy/entry.hpp"
#include "strategy/evaluation/evaluation.hpp"

namespace strategy::evaluation {
namespace {

// The pointer is borrowed from the static, which is built at the first call and keeps the string
// alive; a caller that needs to own it must take its own reference.
PyObject* yes() {
    static const frame::Name text("yes");
    return text.get();
}

PyObject* no() {
    static const frame::Name text("no");
    return text.get();
}

}  // namespace

// On the direct path the game's bool is used as it stands and no string is compared. With a
// replacement, an answer that does not equal "yes" counts as a game that missed the goal, while an
// error it raises passes through.
bool call_simulator(const GameAmounts& amounts, Simulation& simulation) {
    const frame::LateBound& simulator = late_bound(Function::Drifting_Lanterns_Simulator);
    if (simulator.holds_own()) return simulation.play();
    Ref outcome = simulator.call({amounts.base_unit, amounts.initial_balance, amounts.goal, amounts.max_loss});
    return frame::equals(outcome.get(), yes());
}

}  // namespace strategy::evaluation

namespace strategy {

PyObject* Drifting_Lanterns_Simulator(PyObject*, PyObject* args, PyObject* kwargs) {
    return frame::guarded([&] {
        const auto a = bind(Function::Drifting_Lanterns_Simulator, args, kwargs);
        const evaluation::GameAmounts amounts = {a[0], a[1], a[2], a[3]};
        const evaluation::GameNumbers numbers = evaluation::GameNumbers::of(amounts);
        // The temporary refers to `numbers`, which lives until the lambda returns. Each call
        // builds a new simulation, so no stakes or payouts carry over from an earlier call.
        const bool reached = evaluation::Simulation(numbers).play();
        return frame::Ref::borrow(reached ? evaluation::yes() : evaluation::no());
    });
}

}  // namespace strategy
