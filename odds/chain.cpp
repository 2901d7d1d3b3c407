#include "odds/chain.hpp"

#include "strategy/progression.hpp"

namespace odds {

namespace {

namespace progression = strategy::progression;

// Pockets of a single-zero wheel that decide a spin. From step 2 on each side covers 18
// winning numbers, 6 of them in the middle column: the chances do not depend on the side.
constexpr double pockets = 37.0;
constexpr double step_one_wins = 6;   // 16-21
constexpr double middle_wins = 6;     // 2, 5, 8, 11, 17, 20 (or their mirror on the high side)
constexpr double plain_wins = 12;     // the other covered numbers
constexpr double later_wins = middle_wins + plain_wins;

}  // namespace

std::int64_t step_after_short_win(const Game& game, std::int64_t shortfall, std::int64_t step) noexcept {
    const std::int64_t covering = progression::step_covering(shortfall * game.unit_cents(), game.unit_cents());
    return progression::stake_units(covering) < progression::stake_units(step) ? covering : step;
}

int moves_from(const Game& game, const State& from, std::array<Move, 3>& out) noexcept {
    const std::int64_t step = from.step;
    const std::int64_t after_stake = from.balance - progression::stake_units(step);
    int count = 0;
    const auto add = [&](State to, double chance) {
        out[static_cast<std::size_t>(count++)] = Move{to, chance / pockets, game.end_at(to.balance, to.step)};
    };
    const auto win = [&](bool middle, double chance) {
        const std::int64_t balance = after_stake + progression::payout_units(step, middle);
        if (step <= 2 || balance >= from.cycle_start) {
            add({balance, balance, 1}, chance);  // the cycle ends
        } else if (game.conservative()) {
            add({balance, from.cycle_start, step_after_short_win(game, from.cycle_start - balance, step)}, chance);
        } else {
            add({balance, from.cycle_start, step}, chance);
        }
    };
    if (step == 1) {
        win(false, step_one_wins);
    } else if (step == 2) {
        win(false, later_wins);
    } else {
        win(true, middle_wins);
        win(false, plain_wins);
    }
    add({after_stake, from.cycle_start, step + 1}, pockets - (step == 1 ? step_one_wins : later_wins));
    return count;
}

}  // namespace odds
