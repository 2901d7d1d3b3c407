/*
 * Works out the figures of a game from a given position, one cycle at a time. The constructor
 * fills `roots_`, with an entry for each cycle start from 0 to just below the goal, in base units
 * above the starting balance. value_of joins the outcome of one cycle with the entries its exits
 * lead to, so the table is filled from the top down. from() then needs at most one more walk; it
 * reuses `walk_`, so calls on one object must not overlap.
 */
#include "odds/positions.hpp"

#include <string>
#include <utility>

namespace odds {

namespace {

// `how` must not be End::none, which would be counted as the table limit.
PositionFigures ended(End how, std::int64_t balance) {
    PositionFigures f;
    f.expected_final_units = static_cast<double>(balance);
    if (how == End::goal) f.chance = 1;
    else if (how == End::loss_limit) f.loss_limit_chance = 1;
    else f.table_limit_chance = 1;
    return f;
}

}  // namespace

Positions::Positions(Game game, const Tick& tick) : game_(std::move(game)), walk_(game_) {
    check_width(game_);
    const std::int64_t levels = std::max<std::int64_t>(game_.goal_units(), 0);
    roots_.resize(static_cast<std::size_t>(levels));
    Outcome outcome;
    bool have = false;
    const auto total = static_cast<std::uint64_t>(levels);
    tick(0, total);
    // With a goal of 10 units, level 9 is filled first; an exit of +1 from level 8 then reads
    // roots_[9].
    for (std::int64_t c = levels - 1; c >= 0; --c) {
        const End at_root = game_.end_at(c, 1);
        if (at_root != End::none) {
            roots_[static_cast<std::size_t>(c)] = ended(at_root, c);
            continue;
        }
        // Neighbouring levels that the loss floor cuts alike share one walk.
        if (!(have && outcome.holds_at(c))) {
            walk_.walk(State{c, c, 1}, false);
            outcome = walk_.outcome(true);
            have = true;
            tick(static_cast<std::uint64_t>(levels - c), total);
        } else if ((c & 255) == 0) {
            // A long run of levels that share one walk still ticks every 256 levels.
            tick(static_cast<std::uint64_t>(levels - c), total);
        }
        roots_[static_cast<std::size_t>(c)] = value_of(c, outcome);
    }
    tick(total, total);
}

PositionFigures Positions::value_of(std::int64_t level, const Outcome& o) const {
    PositionFigures f;
    f.expected_spins = o.spins;
    f.expected_staked_units = o.staked_units;
    for (const Exit& exit : o.exits) {
        const std::int64_t balance = level + exit.offset;
        End how = exit.how;
        // An exit with no ending of its own starts a new cycle at step 1, unless the game ends at
        // that balance.
        if (how == End::none) how = game_.end_at(balance, 1);
        const PositionFigures& there =
            how == End::none ? roots_[static_cast<std::size_t>(balance)] : ended(how, balance);
        f.chance += exit.chance * there.chance;
        f.loss_limit_chance += exit.chance * there.loss_limit_chance;
        f.table_limit_chance += exit.chance * there.table_limit_chance;
        f.expected_final_units += exit.chance * there.expected_final_units;
        f.expected_spins += exit.chance * there.expected_spins;
        f.expected_staked_units += exit.chance * there.expected_staked_units;
    }
    return f;
}

PositionFigures Positions::from(std::int64_t balance, std::int64_t cycle_start, std::int64_t step) {
    if (step < 1) throw NoSuchPosition("step must be 1 or more, not " + std::to_string(step));
    if (balance > cycle_start) throw NoSuchPosition("the balance is above the cycle's start");
    const End how = game_.end_at(balance, step);
    if (how != End::none) return ended(how, balance);
    if (cycle_start < 0 || cycle_start >= static_cast<std::int64_t>(roots_.size()))
        throw NoSuchPosition(cycle_start < 0 ? "the cycle's start is below the starting balance"
                                             : "the cycle's start reaches the goal");
    if (balance == cycle_start && step == 1) return roots_[static_cast<std::size_t>(cycle_start)];
    walk_.walk(State{balance, cycle_start, step}, true);
    // Exit offsets count from the cycle's start, not from `balance`.
    return value_of(cycle_start, walk_.outcome(true));
}

}  // namespace odds
