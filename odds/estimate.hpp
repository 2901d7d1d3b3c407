// How many states a game's chain has, told before it is built. Small chains are counted;
// for larger ones the counts of two coarser copies of the game (base units that leave a
// given number of balances between the limits, and twice that) give the growth's
// exponent, carried over to the game's own width (about quadratic in Conservative mode,
// about linear in Normal mode).
#pragma once

#include <cstdint>

#include "odds/game.hpp"
#include "odds/solve.hpp"

namespace odds {

struct Effort {
    std::uint64_t counted_states;  // chains up to this size are counted
    std::int64_t coarse_width;     // balances between the limits in the smaller copy
};

// For the estimate asked for: chains up to a quarter of a million states counted (a few
// tens of milliseconds), copies of 1000 and 2000 balances (within about half of the size).
inline constexpr Effort careful{250000, 1000};
// Before a solve, which enforces the cap itself: only a chain far too large is to be
// refused at once, for a few milliseconds.
inline constexpr Effort quick{20000, 300};

std::uint64_t estimate_states(const Setting& setting, const Tick& tick, const Effort& effort);

}  // namespace odds
