// How many states a game's chain has, told before it is built. Chains of up to a quarter
// of a million states are counted; for larger ones the counts of two coarser copies of the
// game (base units that leave about 1000 and 2000 balances between the limits) give the
// growth's exponent, carried over to the game's own width (about quadratic in
// Conservative mode, about linear in Normal mode).
#pragma once

#include <cstdint>

#include "odds/game.hpp"
#include "odds/solve.hpp"

namespace odds {

std::uint64_t estimate_states(const Setting& setting, const Tick& tick);

}  // namespace odds
