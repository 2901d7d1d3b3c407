// The progression's facts in base units, for integer steps: the stake and the payout of each
// step, the numbers each step's chips cover, the middle column that the corners cover twice,
// and the lowest step whose win covers a shortfall. Plain constexpr, with no interpreter
// types, so that the rules, the simulator's fast loop and the exact-odds engine share them.
#pragma once

#include <array>
#include <cstdint>

namespace strategy::progression {

// What a chip returns when it wins, in units of its stake, the stake included.
inline constexpr std::int64_t six_line_return = 6;
inline constexpr std::int64_t corner_return = 9;

// 2, 5, 8, 11, 17, 20, 26, 29, 32, 35: the middle column inside the covered six-lines,
// in the order the rules compare them.
inline constexpr std::array<std::int64_t, 10> middle_column = {2, 5, 8, 11, 17, 20, 26, 29, 32, 35};

inline constexpr std::uint64_t middle_column_mask = [] {
    std::uint64_t mask = 0;
    for (std::int64_t m : middle_column) mask |= std::uint64_t{1} << m;
    return mask;
}();

constexpr bool in_middle_column(std::int64_t n) noexcept {
    return n >= 0 && n < 64 && ((middle_column_mask >> n) & 1) != 0;
}

// The last step whose figures in base units, and in cents of a base unit up to about
// 2^62 / (24 * 2^58), fit in 64 bits; later steps are left to the interpreter's ints.
inline constexpr std::int64_t last_step = 60;

// bet_amount_per_step(step): 1, 6, 18, then doubling. 1 <= step <= last_step.
constexpr std::int64_t stake_units(std::int64_t step) noexcept {
    return step == 1 ? 1 : step == 2 ? 6 : std::int64_t{18} << (step - 3);
}

// profit_per_step(result, step), stake included: 6, 12, then 2^(step-2) on each six-line
// at 6 to 1 and on each corner at 9 to 1, a middle-column number lying on two corners.
// 1 <= step <= last_step; `middle` counts from step 3 on.
constexpr std::int64_t payout_units(std::int64_t step, bool middle) noexcept {
    if (step == 1) return 6;
    if (step == 2) return 12;
    const std::int64_t per_unit = six_line_return + (middle ? 2 : 1) * corner_return;
    return per_unit << (step - 2);
}

// What a win outside the middle column gains over its stake: 5, 6, 12, then doubling.
constexpr std::int64_t net_gain_units(std::int64_t step) noexcept {
    return payout_units(step, false) - stake_units(step);
}

// The conservative step-down for amounts in whole cents: the lowest step whose net gain
// (outside the middle column) covers the shortfall, as step_after_conservative answers for
// amounts of at most 2 decimals. `base_unit_cents` > 0; the answer is at most last_step.
constexpr std::int64_t step_covering(std::int64_t shortfall_cents, std::int64_t base_unit_cents) noexcept {
    std::int64_t step = 1;
    while (step < last_step && net_gain_units(step) * base_unit_cents < shortfall_cents) ++step;
    return step;
}

// The numbers that win at a step, by the side the chips are on. Step 1 covers the six-line
// 16-21 only; from step 2 on the low side adds 1-12 and the high side 25-36.
enum class Side : std::uint8_t { low, high };

// Numbers of the layout from `first` to `last`, both included.
struct Numbers {
    std::int64_t first, last;
    constexpr bool holds(std::int64_t n) const noexcept { return n >= first && n <= last; }
};

inline constexpr Numbers step_one_line{16, 21};
inline constexpr Numbers low_dozen{1, 12};
inline constexpr Numbers high_dozen{25, 36};

constexpr Numbers side_dozen(Side side) noexcept { return side == Side::low ? low_dozen : high_dozen; }

constexpr bool in_step_one_line(std::int64_t n) noexcept { return step_one_line.holds(n); }

constexpr bool wins(std::int64_t step, Side side, std::int64_t n) noexcept {
    if (in_step_one_line(n)) return true;
    if (step == 1) return false;
    return side_dozen(side).holds(n);
}

// The pockets of a single-zero wheel (0 to 36), and how many of them win at a step on a
// side, in the middle column or not.
inline constexpr std::int64_t pockets = 37;

constexpr std::int64_t winning_pockets(std::int64_t step, Side side, bool middle) noexcept {
    std::int64_t count = 0;
    for (std::int64_t n = 0; n < pockets; ++n)
        if (wins(step, side, n) && in_middle_column(n) == middle) ++count;
    return count;
}

// A win ends the cycle (the next spin starts a new one at step 1 from the balance) at steps
// 1 and 2 always, later once the balance is back at the cycle's start or above.
constexpr bool win_ends_cycle(std::int64_t step, bool back_at_cycle_start) noexcept {
    return step <= 2 || back_at_cycle_start;
}

// The conservative step-down moves to the covering step only when its stake is lower.
constexpr bool steps_down_to(std::int64_t covering, std::int64_t step) noexcept {
    return stake_units(covering) < stake_units(step);
}

static_assert(winning_pockets(1, Side::low, false) + winning_pockets(1, Side::low, true) == 6);
static_assert(winning_pockets(3, Side::low, true) == 6 && winning_pockets(3, Side::high, true) == 6);
static_assert(winning_pockets(3, Side::low, false) == 12 && winning_pockets(3, Side::high, false) == 12);

}  // namespace strategy::progression

// The betting modes and the side options, as the plug-in's settings and the exact odds
// name them.
namespace strategy::modes {
inline constexpr const char* normal = "Normal";
inline constexpr const char* conservative = "Conservative";
inline constexpr const char* follow_the_winner = "DL FTW";
inline constexpr const char* opposite_half = "DL NO FTW";
}  // namespace strategy::modes

namespace strategy::progression {

static_assert(stake_units(1) == 1 && stake_units(2) == 6 && stake_units(3) == 18 && stake_units(6) == 144);
static_assert(payout_units(3, false) == 30 && payout_units(3, true) == 48);
static_assert(payout_units(4, false) == 60 && payout_units(4, true) == 96);
static_assert(net_gain_units(1) == 5 && net_gain_units(2) == 6 && net_gain_units(3) == 12 &&
              net_gain_units(4) == 24);
static_assert(step_covering(700, 100) == 3 && step_covering(1200, 100) == 3 && step_covering(0, 100) == 1);
static_assert(step_covering(4000, 250) == 4);

}  // namespace strategy::progression
