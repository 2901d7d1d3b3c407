// One game's setting in the engine's own terms: balances counted in base units from the
// starting balance, and the loop's tests turned into thresholds on that count. Every
// transition of the chain adds or takes a whole number of base units (stakes and payouts
// are whole units, rounded to cents exactly), so the chain runs on small integers.
#pragma once

#include <cstdint>
#include <vector>

namespace odds {

// The amounts of a game in whole cents (at most 2 decimals, checked by the caller). The
// loop's tests compare them in floating point as the interpreter does; for int amounts
// that arithmetic is exact within the range the caller accepts, so one rule serves both.
struct Amount {
    std::int64_t cents = 0;
};

struct Setting {
    Amount base_unit, initial_balance, goal, max_loss;
    bool conservative = false;
    bool has_table_max = false;
    std::int64_t table_max_cents = 0;
};

// How a game ends, in the order the loop's tests are judged at its end.
enum class End : std::uint8_t { goal, loss_limit, table_limit, none };

// The widest range of balances, in base units, a game may span.
inline constexpr std::int64_t widest_range = (std::int64_t{1} << 28) - 1;

class Game {
public:
    Game(const Setting& setting, std::int64_t unit_cents);

    std::int64_t unit_cents() const noexcept { return unit_; }
    std::int64_t initial_cents() const noexcept { return initial_; }
    bool conservative() const noexcept { return conservative_; }

    // The game ends before a spin at `step` with the balance `units` from the start: how.
    End end_at(std::int64_t units, std::int64_t step) const noexcept;
    // The same far above the loss floor: only the steps never played end there by it.
    End end_above_floor(std::int64_t units, std::int64_t step) const noexcept;

    // The least balance (in units) that reaches the goal: the levels lie below it.
    std::int64_t goal_units() const noexcept { return goal_units_; }
    // The least balance at which `step` (below first_unplayable_step()) may be played.
    std::int64_t loss_floor(std::int64_t step) const noexcept { return loss_floor_[static_cast<std::size_t>(step)]; }
    // The balances met lie in [lowest(), highest()].
    std::int64_t lowest() const noexcept { return lowest_; }
    std::int64_t highest() const noexcept { return highest_; }
    // The first step that can never be played (its stake fails the loss test below the goal).
    std::int64_t first_unplayable_step() const noexcept { return static_cast<std::int64_t>(loss_floor_.size()); }

private:
    std::int64_t unit_;
    std::int64_t initial_;
    bool conservative_;
    std::int64_t goal_units_;                  // the least balance that reaches the goal
    std::vector<std::int64_t> loss_floor_;     // per step (index 0 unused): least balance allowed
    std::int64_t table_first_step_;            // first step whose stake is above the table's limit
    std::int64_t lowest_ = 0, highest_ = 0;
};

}  // namespace odds
