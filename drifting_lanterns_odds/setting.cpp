#include "drifting_lanterns_odds/setting.hpp"

#include <limits>

#include "strategy/progression.hpp"

namespace odds {

namespace {

namespace progression = strategy::progression;

double money(const Amount& a) noexcept { return static_cast<double>(a.cents) / 100.0; }

// The interpreter's value of a balance of `cents`: a rounded float is the double nearest
// the decimal, which the division gives; an int balance is exact either way.
double balance_value(std::int64_t cents) noexcept { return static_cast<double>(cents) / 100.0; }

// The least cents whose balance passes `balance >= threshold`, near `guess`.
std::int64_t least_at_or_above(double threshold, std::int64_t guess) noexcept {
    std::int64_t cents = guess - 4;
    while (!(balance_value(cents) >= threshold)) ++cents;
    while (balance_value(cents - 1) >= threshold) --cents;
    return cents;
}

// Whole units at or above `cents` from the start: ceil(cents / unit) for either sign.
std::int64_t units_at_or_above(std::int64_t cents, std::int64_t unit) noexcept {
    const std::int64_t q = cents / unit;
    return (cents % unit != 0 && cents > 0) ? q + 1 : q;
}

}  // namespace

Game::Game(const Setting& setting, std::int64_t unit_cents)
    : unit_(unit_cents), initial_(setting.initial_balance.cents), conservative_(setting.conservative),
      table_first_step_(std::numeric_limits<std::int64_t>::max()) {
    const double start = money(setting.initial_balance);
    // The goal test `balance < initial_balance + goal`, in the interpreter's arithmetic.
    const double goal_line = start + money(setting.goal);
    const std::int64_t goal_cents =
        least_at_or_above(goal_line, setting.initial_balance.cents + setting.goal.cents);
    goal_units_ = units_at_or_above(goal_cents - initial_, unit_);

    // The loss test `balance >= initial_balance - max_loss + bet_amount`, per step's stake.
    const double limit = start - money(setting.max_loss);
    loss_floor_.push_back(0);
    for (std::int64_t step = 1; step < progression::last_step; ++step) {
        const std::int64_t stake_cents = progression::stake_units(step) * unit_;
        const double stake = static_cast<double>(stake_cents) / 100.0;
        const std::int64_t floor_cents = least_at_or_above(
            limit + stake, setting.initial_balance.cents - setting.max_loss.cents + stake_cents);
        const std::int64_t floor_units = units_at_or_above(floor_cents - initial_, unit_);
        if (floor_units >= goal_units_) break;  // never played below the goal
        loss_floor_.push_back(floor_units);
        if (setting.has_table_max && stake_cents > setting.table_max_cents &&
            table_first_step_ > step)
            table_first_step_ = step;
    }
    // Balances met: a stake taken from the least playable balance, up to a win of the
    // largest playable step from just below the goal.
    const std::int64_t last = first_unplayable_step() - 1;
    if (last >= 1) {
        std::int64_t least = loss_floor_[1] - 1;
        for (std::int64_t step = 1; step <= last; ++step)
            least = std::min(least, loss_floor_[step] - progression::stake_units(step));
        lowest_ = least;
        highest_ = goal_units_ + progression::payout_units(last, true);
    }
}

End Game::end_at(std::int64_t units, std::int64_t step) const noexcept {
    if (units >= goal_units_) return End::goal;
    if (step >= first_unplayable_step() || units < loss_floor_[step]) return End::loss_limit;
    if (step >= table_first_step_) return End::table_limit;
    return End::none;
}

End Game::end_above_floor(std::int64_t units, std::int64_t step) const noexcept {
    if (units >= goal_units_) return End::goal;
    if (step >= first_unplayable_step()) return End::loss_limit;
    if (step >= table_first_step_) return End::table_limit;
    return End::none;
}

}  // namespace odds
