// Drifting_Lanterns_Simulator: one game against the simulated wheel, answered "yes" when
// it reached the goal.
#include "frame/arguments.hpp"
#include "frame/namespace.hpp"
#include "strategy/entry.hpp"
#include "strategy/evaluation/evaluation.hpp"

namespace strategy::evaluation {
namespace {

PyObject* yes() {
    static const frame::Name text("yes");
    return text.get();
}

PyObject* no() {
    static const frame::Name text("no");
    return text.get();
}

}  // namespace

bool call_simulator(const GameAmounts& amounts, Simulation& simulation) {
    if (holds_own(Function::Drifting_Lanterns_Simulator)) return simulation.play();
    static const frame::Name name("Drifting_Lanterns_Simulator");
    Ref simulator = frame::global(name);
    PyObject* args[] = {amounts.base_unit, amounts.initial_balance, amounts.goal, amounts.max_loss};
    Ref outcome = Ref::take(PyObject_Vectorcall(simulator.get(), args, 4, nullptr));
    Ref same = Ref::take(PyObject_RichCompare(outcome.get(), yes(), Py_EQ));
    return frame::check(PyObject_IsTrue(same.get())) != 0;
}

}  // namespace strategy::evaluation

namespace strategy {

PyObject* Drifting_Lanterns_Simulator(PyObject*, PyObject* args, PyObject* kwargs) {
    return frame::guarded([&] {
        static const char* const names[] = {"base_unit", "initial_balance", "goal", "max_loss"};
        auto a = frame::bind("Drifting_Lanterns_Simulator", names, args, kwargs);
        const evaluation::GameAmounts amounts = {a[0], a[1], a[2], a[3]};
        const evaluation::GameNumbers numbers = evaluation::GameNumbers::of(amounts);
        const bool reached = evaluation::Simulation(numbers).play();
        return frame::Ref::borrow(reached ? evaluation::yes() : evaluation::no());
    });
}

}  // namespace strategy
