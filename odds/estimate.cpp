#include "odds/estimate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace odds {

namespace {

// Up to this width (balances playable at step 1, in base units) the chain is counted.
constexpr std::int64_t counted_width = 2000;
// The widths of the two coarse copies.
constexpr std::int64_t coarse_width = 500;

}  // namespace

std::uint64_t estimate_states(const Setting& setting, const Tick& tick) {
    const std::int64_t unit = setting.base_unit.cents;
    const Game game(setting, unit);
    const std::int64_t width = game.playable_width();
    constexpr auto unlimited = std::numeric_limits<std::uint64_t>::max() - 1;
    if (width <= counted_width) return count_states(game, unlimited, tick);

    const auto coarse = [&](std::int64_t target, std::int64_t& coarse_width_out) {
        const Game copy(setting, unit * ((width + target - 1) / target));
        coarse_width_out = copy.playable_width();
        return static_cast<double>(count_states(copy, unlimited, tick));
    };
    std::int64_t narrow = 0, wide = 0;
    const double small = coarse(coarse_width, narrow);
    const double large = coarse(2 * coarse_width, wide);
    if (small < 1 || large <= small || wide <= narrow) return static_cast<std::uint64_t>(large);
    const double exponent = std::clamp(std::log(large / small) / std::log(static_cast<double>(wide) / narrow), 1.0, 3.0);
    const double estimate = large * std::pow(static_cast<double>(width) / static_cast<double>(wide), exponent);
    return estimate >= 1e18 ? std::uint64_t{1000000000000000000} : static_cast<std::uint64_t>(estimate);
}

}  // namespace odds
