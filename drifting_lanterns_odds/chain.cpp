/*
 * Lists where one spin leads from a state: one or two wins, depending on the step, then the loss.
 * Chances are kept as counts of pockets and divided by the wheel's only when a move is written. A
 * win either closes the cycle and restarts at step 1, or keeps the cycle's start and, in a
 * conservative game, may move to a lower step.
 */
#include "drifting_lanterns_odds/chain.hpp"

#include "strategy/progression.hpp"

namespace odds {

namespace {

namespace progression = strategy::progression;

// Chances per pocket of a single-zero wheel. Both sides hold as many winning numbers, and
// as many in the middle column: the chances do not depend on the side (checked below).
constexpr double pockets = progression::pockets;
constexpr auto low = progression::Side::low;
constexpr double step_one_wins = progression::winning_pockets(1, low, false) + progression::winning_pockets(1, low, true);
constexpr double middle_wins = progression::winning_pockets(3, low, true);
constexpr double plain_wins = progression::winning_pockets(3, low, false);
constexpr double later_wins = middle_wins + plain_wins;

static_assert(progression::winning_pockets(3, progression::Side::high, true) == middle_wins &&
              progression::winning_pockets(3, progression::Side::high, false) == plain_wins);
// Lets step 2 share later_wins with the steps after it, both for its win and for its loss.
static_assert(progression::winning_pockets(2, low, true) + progression::winning_pockets(2, low, false) == later_wins);

}  // namespace

std::int64_t step_after_short_win(const Game& game, std::int64_t shortfall, std::int64_t step) noexcept {
    const std::int64_t covering = progression::step_covering(shortfall * game.unit_cents(), game.unit_cents());
    // The covering step is taken only when it counts as a step down from the current one;
    // otherwise the step stays.
    return progression::steps_down_to(covering, step) ? covering : step;
}

// Writes two moves at steps 1 and 2 and three from step 3 on; entries of out past the returned
// count keep their old contents.
int moves_from(const Game& game, const State& from, std::array<Move, 3>& out) noexcept {
    const std::int64_t step = from.step;
    const std::int64_t after_stake = from.balance - progression::stake_units(step);
    int count = 0;
    const auto add = [&](State to, double chance) {
        // The end is judged at the state arrived at, with its new step, not at the one left.
        out[static_cast<std::size_t>(count++)] = Move{to, chance / pockets, game.end_at(to.balance, to.step)};
    };
    const auto win = [&](bool middle, double chance) {
        const std::int64_t balance = after_stake + progression::payout_units(step, middle);
        if (progression::win_ends_cycle(step, balance >= from.cycle_start)) {
            add({balance, balance, 1}, chance);  // the cycle ends
        } else if (game.conservative()) {
            // With a cycle started at 10 and a win that leaves 7, the shortfall passed is 3 and
            // the cycle's start stays 10.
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
        // From step 3 on the middle column has its own payout, so the win splits into two moves.
        win(true, middle_wins);
        win(false, plain_wins);
    }
    // The loss takes the pockets the wins leave, so the chances add up to 1.
    add({after_stake, from.cycle_start, step + 1}, pockets - (step == 1 ? step_one_wins : later_wins));
    return count;
}

}  // namespace odds
