// How many states a game's chain has, told before it is built. Small chains are counted;
// for larger ones the count of two coarser copies of the game (a base unit a few hundred
// times coarser and half that) gives the growth's exponent, which is carried over to the
// game's own width (about quadratic in Conservative mode, about linear in Normal mode).
#pragma once

#include <cstdint>

#include "odds/game.hpp"
#include "odds/solve.hpp"

namespace odds {

std::uint64_t estimate_states(const Setting& setting, const Tick& tick);

}  // namespace odds
