#include "odds/estimate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace odds {

namespace {

// Chains up to this many states are counted (a few tens of milliseconds).
constexpr std::uint64_t counted_states = 250000;
// The widths (balances playable at step 1, in base units) of the two coarse copies.
constexpr std::int64_t coarse_width = 1000;

}  // namespace

std::uint64_t estimate_states(const Setting& setting, const Tick& tick) {
    const std::int64_t unit = setting.base_unit.cents;
    const Game game(setting, unit);
    const std::int64_t width = game.playable_width();
    constexpr auto unlimited = std::numeric_limits<std::uint64_t>::max() - 1;
    const std::uint64_t counted = count_states(game, counted_states, tick);
    if (counted <= counted_states) return counted;

    const auto coarse = [&](std::int64_t target, std::int64_t& coarse_width_out) {
        // The table's limit scales with the unit, so that the copy plays as many steps.
        const std::int64_t factor = (width + target - 1) / target;
        Setting scaled = setting;
        scaled.table_max_cents = setting.table_max_cents * factor;
        const Game copy(scaled, unit * factor);
        coarse_width_out = copy.playable_width();
        return static_cast<double>(count_states(copy, unlimited, tick));
    };
    std::int64_t narrow = 0, wide = 0;
    const double small = coarse(coarse_width, narrow);
    const double large = coarse(2 * coarse_width, wide);
    if (small < 1 || large <= small || wide <= narrow) return std::max<std::uint64_t>(counted, static_cast<std::uint64_t>(large));
    const double exponent = std::clamp(std::log(large / small) / std::log(static_cast<double>(wide) / narrow), 1.0, 3.0);
    const double estimate = large * std::pow(static_cast<double>(width) / static_cast<double>(wide), exponent);
    if (estimate >= 1e18) return std::uint64_t{1000000000000000000};
    return std::max<std::uint64_t>(counted, static_cast<std::uint64_t>(estimate));
}

}  // namespace odds
