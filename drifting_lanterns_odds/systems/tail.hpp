// The chain of a capped d'Alembert or Fibonacci progression whose place climbs without end
// (Rule::runaway_index): infinite, but regular above the place where the progression's
// stake passes every limit. There the stake placed is min(room, table limit), a function
// of the balance alone, and the chain repeats level by level in the index: a
// quasi-birth-death process whose phases are the balances (two indices to a level for
// Fibonacci, which steps down by two). Its first passage one level down, G, and what a
// game gathers before it (spins, stakes, each end's chance) are solved once; the states
// below, with the levels above collapsed into them, are then an ordinary finite chain.
#pragma once

#include <cstdint>

#include "drifting_lanterns_odds/solve.hpp"
#include "drifting_lanterns_odds/systems/levels.hpp"
#include "drifting_lanterns_odds/systems/rules.hpp"

namespace odds::systems {

// Whether the terms let the rule's place climb past its stake's limits for good: a capped
// d'Alembert or Fibonacci on a bet paying 2 to 1 or more under a table limit T below the
// most room a balance has. Otherwise no cycle of balances at the cap climbs: a stake of
// the whole room loses the game, so every loss it survives stakes T (or 1 when T is 1),
// no win stakes more, and at even money a cycle's wins match its losses' stakes, so they
// are at least as many. Necessary, not sufficient: the walk's runaway place decides.
bool may_run_away(const Rule& rule) noexcept;

// The most a tail solve holds, in bytes (0 when the rule cannot run away): its dense
// blocks, phases squared, and the finite chain below the repeating levels.
std::uint64_t tail_bytes(const Rule& rule) noexcept;

// The figures of a chain that climbs without end (see above), in base units. `states`
// counts the states below the repeating levels and the phases the levels above visit.
// Throws TooManyStates past `max_states` below the levels, Endless when the first passage
// cannot be bounded within its iterations; reaches the tick at least once an iteration.
LevelledFigures solve_tail(const Rule& rule, std::uint64_t max_states, const Tick& tick);

}  // namespace odds::systems
