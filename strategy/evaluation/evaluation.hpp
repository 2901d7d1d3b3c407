// The evaluation of the strategy: the simulated game, the estimate over many games and
// the search for the best base unit, and the calls between them by name through the
// module's namespace.
#pragma once

#include "strategy/evaluation/game.hpp"

namespace strategy::evaluation {

// `Drifting_Lanterns_Simulator(*amounts) == "yes"`, the name looked up now; while it holds
// the module's own function, `simulation` (made from the same amounts) plays the game.
bool call_simulator(const GameAmounts& amounts, Simulation& simulation);

// The percentage of 10000 games that reach the goal (a float object).
Ref percentage(const GameAmounts& amounts, PyObject* username, PyObject* already_checked);

// `Drifting_Lanterns_Percentage(...)`, the name looked up now.
Ref call_percentage(const GameAmounts& amounts, PyObject* username, PyObject* already_checked);

// The candidate base unit of the host with the best estimate, and that estimate.
Ref optimal_base_unit(PyObject* casino, PyObject* table, PyObject* currency,
                      PyObject* initial_balance, PyObject* goal, PyObject* max_loss,
                      PyObject* username);

}  // namespace strategy::evaluation
