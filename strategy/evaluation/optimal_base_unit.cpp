// Drifting_Lanterns_Optimal_Base_Unit: the host's candidate with the best estimate.
#include "frame/namespace.hpp"
#include "frame/objects.hpp"
#include "strategy/entry.hpp"
#include "strategy/evaluation/evaluation.hpp"
#include "strategy/host/host.hpp"

namespace strategy::evaluation {
namespace {

using frame::check;

// `a <= b` taken as a truth value.
bool at_most(PyObject* a, PyObject* b) {
    Ref answer = Ref::take(PyObject_RichCompare(a, b, Py_LE));
    return frame::truth(answer.get());
}

}  // namespace

// The percentage list holds one estimate per candidate, in the candidates' order; the
// first of the largest values picks the candidate at its position.
Ref optimal_base_unit(PyObject* casino, PyObject* table, PyObject* currency,
                      PyObject* initial_balance, PyObject* goal, PyObject* max_loss,
                      PyObject* username) {
    frame::print("Please wait while calculating the optimal base unit ...");
    Ref percentages = frame::list_of({});
    Ref base_units = host::get_base_units(casino, table, currency);
    Ref iterator = Ref::take(PyObject_GetIter(base_units.get()));
    while (Ref base_unit = Ref::steal(PyIter_Next(iterator.get()))) {
        // A candidate larger than the goal is not compared with the other two amounts.
        const bool fits = at_most(base_unit.get(), goal) && at_most(base_unit.get(), initial_balance) &&
                          at_most(base_unit.get(), max_loss);
        Ref estimate = fits ? call_percentage({base_unit.get(), initial_balance, goal, max_loss},
                                              username, Py_True)
                            : Ref::take(PyFloat_FromDouble(0.0));
        check(PyList_Append(percentages.get(), estimate.get()));
    }
    if (PyErr_Occurred()) throw frame::PyError{};

    static const frame::Name max_name("max");
    Ref largest_of = frame::global(max_name);
    Ref best = frame::call(largest_of.get(), {percentages.get()});
    static const frame::Name index_name("index");
    Ref position = frame::call_method(percentages.get(), index_name, {best.get()});
    Ref chosen = Ref::take(PyObject_GetItem(base_units.get(), position.get()));
    return Ref::take(PyTuple_Pack(2, chosen.get(), best.get()));
}

}  // namespace strategy::evaluation

namespace strategy {

PyObject* Drifting_Lanterns_Optimal_Base_Unit(PyObject*, PyObject* args, PyObject* kwargs) {
    return frame::guarded([&] {
        const auto a = bind(Function::Drifting_Lanterns_Optimal_Base_Unit, args, kwargs);
        return evaluation::optimal_base_unit(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    });
}

}  // namespace strategy
