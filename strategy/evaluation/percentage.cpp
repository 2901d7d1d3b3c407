// Drifting_Lanterns_Percentage: the chance of reaching the goal, from 10000 games.
#include "frame/namespace.hpp"
#include "frame/objects.hpp"
#include "strategy/cents.hpp"
#include "strategy/entry.hpp"
#include "strategy/evaluation/evaluation.hpp"

namespace strategy::evaluation {
namespace {

// One game weighs 100 / 10000 = 0.01 percentage points, so the two decimals of the result hold the
// count exactly: 4873 successes give 48.73.
constexpr long games = 10000;

}  // namespace

Ref percentage(const GameAmounts& amounts, PyObject* /*username: not used*/, PyObject* already_checked) {
    if (!frame::truth(already_checked))
        frame::print("Please wait while calculating the probability ...");
    // `numbers` must be declared before `simulation` and outlive it, since the simulation keeps a
    // reference to it, not a copy. One simulation serves all the games, so its rounded amounts and
    // its stakes in money are worked out once.
    const GameNumbers numbers = GameNumbers::of(amounts);
    Simulation simulation(numbers);
    long successes = 0;
    // The simulator's name is looked up for each game, so a rebinding made during the run counts
    // from the next game on. An error in a game leaves the loop and discards the count.
    for (long game = 0; game < games; ++game)
        if (call_simulator(amounts, simulation)) ++successes;
    // successes * 100 / games, a true division of ints, then round(..., 2)
    const double share = static_cast<double>(successes * 100) / static_cast<double>(games);
    return Ref::take(PyFloat_FromDouble(round_cents(share)));
}

Ref call_percentage(const GameAmounts& amounts, PyObject* username, PyObject* already_checked) {
    const frame::LateBound& estimate = late_bound(Function::Drifting_Lanterns_Percentage);
    // The module's own function is entered directly, without packing arguments. A replacement gets
    // six positional arguments and its answer is returned as it is, so it need not be a float.
    if (estimate.holds_own()) return percentage(amounts, username, already_checked);
    return estimate.call({amounts.base_unit, amounts.initial_balance, amounts.goal, amounts.max_loss,
                          username, already_checked});
}

}  // namespace strategy::evaluation

namespace strategy {

PyObject* Drifting_Lanterns_Percentage(PyObject*, PyObject* args, PyObject* kwargs) {
    return frame::guarded([&] {
        const auto a = bind(Function::Drifting_Lanterns_Percentage, args, kwargs);
        return evaluation::percentage({a[0], a[1], a[2], a[3]}, a[4], a[5]);
    });
}

}  // namespace strategy
