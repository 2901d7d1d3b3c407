// A classic system's size from its terms alone, before any work: a bound on its chain's
// states and the memory a solve of it holds, measured per state for each way it is solved.
#pragma once

#include "drifting_lanterns_odds/solve.hpp"
#include "drifting_lanterns_odds/systems/rules.hpp"

namespace odds::systems {

// states: a bound on the states in which the game goes on; levels and largest_level: the
// series' starts and the most states of one for a system solved by levels (else 1 and
// the states); bytes: the most a solve holds beyond the interpreter's own; counted: false.
Size system_size(const Rule& rule);

}  // namespace odds::systems
