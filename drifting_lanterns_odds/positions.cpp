/*
 * Computes the chances and expected figures of a game from a given position on. The constructor
 * fills `roots_` from the highest level below the goal down to 0, so that `value_of` can add up a
 * cycle's exits from roots already solved, then marks upwards which roots a game can reach. `from`
 * rejects positions no game gets to, and answers the others from `roots_` or from a fresh walk out
 * of the middle of a cycle. `walk_` is shared working state that each walk replaces, so an outcome
 * must be taken before the next one.
 */
#include "drifting_lanterns_odds/positions.hpp"

#include <array>
#include <limits>
#include <string>
#include <utility>

#include "drifting_lanterns_odds/chain.hpp"

namespace odds {

namespace {

// Any end other than goal and loss limit counts as the table limit, so callers must rule out
// `End::none` first.
PositionFigures ended(End how, std::int64_t balance) {
    PositionFigures f;
    f.expected_final_units = static_cast<double>(balance);
    if (how == End::goal) f.chance = 1;
    else if (how == End::loss_limit) f.loss_limit_chance = 1;
    else f.table_limit_chance = 1;
    return f;
}

}  // namespace

// `walk_` takes the member `game_` because the parameter has been moved from by then; this relies
// on `game_` being declared before `walk_`.
Positions::Positions(Game game, const Tick& tick) : game_(std::move(game)), walk_(game_) {
    check_width(game_);
    const std::int64_t levels = std::max<std::int64_t>(game_.goal_units(), 0);
    roots_.resize(static_cast<std::size_t>(levels));
    // Per level, which of `ups` (the higher roots one walk's cycles end on, as offsets) it
    // leads to: the levels reached then follow in one pass up from the start's.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> ups_of(static_cast<std::size_t>(levels), none);
    std::vector<std::vector<std::int64_t>> ups;
    Outcome outcome;
    bool have = false;
    const auto total = static_cast<std::uint64_t>(levels);
    tick(0, total);
    // Downward order matters: `value_of` reads the roots that cycles from c end on, and those lie
    // above c.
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
            ups.emplace_back();
            for (const Exit& exit : outcome.exits)
                if (exit.how == End::none) ups.back().push_back(exit.offset);
            tick(static_cast<std::uint64_t>(levels - c), total);
        } else if ((c & 255) == 0) {
            // Levels that reuse a walk are cheap, so they report progress only when c is a
            // multiple of 256.
            tick(static_cast<std::uint64_t>(levels - c), total);
        }
        ups_of[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(ups.size() - 1);
        roots_[static_cast<std::size_t>(c)] = value_of(c, outcome);
    }
    reached_.assign(static_cast<std::size_t>(levels), false);
    // Slot i stands for a final balance of goal + i: with a goal of 10 and a highest balance of 12
    // there are three slots, for 10, 11 and 12.
    goal_reached_.assign(static_cast<std::size_t>(std::max<std::int64_t>(game_.highest() - levels + 1, 0)), false);
    if (levels > 0) reached_[0] = true;
    // Offsets lead upwards, so a level's mark is settled by the time the pass gets to it. A root
    // where the game has ended keeps `none` and leads nowhere.
    for (std::int64_t c = 0; c < levels; ++c) {
        const auto at = static_cast<std::size_t>(c);
        if (!reached_[at] || ups_of[at] == none) continue;
        for (const std::int64_t offset : ups[ups_of[at]]) {
            const auto to = static_cast<std::size_t>(c + offset);
            // With a goal of 10, level 8 and offset 3 give 11, which sets `goal_reached_[1]`.
            if (c + offset < levels) reached_[to] = true;
            else if (to - static_cast<std::size_t>(levels) < goal_reached_.size()) goal_reached_[to - static_cast<std::size_t>(levels)] = true;
        }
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
        // A cycle that closed without an end of its own may still land on a balance where no new
        // cycle can start, such as one at the goal.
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

// Replays the cycle from its root and looks for the position among the walked states and the moves
// out of them.
bool Positions::met(std::int64_t balance, std::int64_t cycle_start, std::int64_t step) {
    if (balance == cycle_start && step == 1) return true;
    if (game_.end_at(cycle_start, 1) != End::none) return false;  // the game ended at its root
    walk_.walk(State{cycle_start, cycle_start, 1}, false);
    std::array<Move, 3> moves{};
    for (const State& s : walk_.states()) {
        if (s.balance == balance && s.step == step) return true;
        const int count = moves_from(game_, s, moves);
        for (int k = 0; k < count; ++k) {
            const Move& m = moves[static_cast<std::size_t>(k)];
            // Positions where the game ends are looked for among the moves, as targets of a move
            // that carries an end.
            if (m.end != End::none && m.to.cycle_start == cycle_start && m.to.balance == balance && m.to.step == step)
                return true;
        }
    }
    return false;
}

PositionFigures Positions::from(std::int64_t balance, std::int64_t cycle_start, std::int64_t step) {
    if (step < 1) throw NoSuchPosition("step must be 1 or more, not " + std::to_string(step));
    if (balance > cycle_start) throw NoSuchPosition("the balance is above the cycle's start");
    if (cycle_start < 0) throw NoSuchPosition("the cycle's start is below the starting balance");
    // This test must come before `reached_` is indexed, as that holds only levels below the goal.
    if (cycle_start >= game_.goal_units()) {
        // The game's last position when a cycle's end reached the goal: it is over there.
        const auto above = static_cast<std::size_t>(cycle_start - game_.goal_units());
        if (balance == cycle_start && step == 1 && above < goal_reached_.size() && goal_reached_[above])
            return ended(End::goal, balance);
        throw NoSuchPosition("the cycle's start reaches the goal, where the game has ended (a cycle that ends "
                             "there is the game's last, at its balance and step 1)");
    }
    if (!reached_[static_cast<std::size_t>(cycle_start)])
        throw NoSuchPosition("no game of these amounts starts a cycle at that balance");
    if (!met(balance, cycle_start, step))
        throw NoSuchPosition("no spin of a cycle started there leads to that balance at that step");
    const End how = game_.end_at(balance, step);
    if (how != End::none) return ended(how, balance);
    if (balance == cycle_start && step == 1) return roots_[static_cast<std::size_t>(cycle_start)];
    walk_.walk(State{balance, cycle_start, step}, true);
    // Exit offsets count from the cycle's start, not from the current balance, hence `cycle_start`
    // here. The figures cover only what is still to come from this position.
    return value_of(cycle_start, walk_.outcome(true));
}

}  // namespace odds
