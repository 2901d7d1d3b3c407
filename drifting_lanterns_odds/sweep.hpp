// The levels a game reaches from its start, lowest first: each level's walk from its root,
// reused at the next levels while the loss floor cuts it alike,
// and the chance of reaching each root flowing up from the start.
#pragma once

#include <cstdint>
#include <vector>

#include "drifting_lanterns_odds/level.hpp"
#include "drifting_lanterns_odds/solve.hpp"

namespace odds {

// Calls on_level(c, inflow, outcome, walked) for each level c reached (`walked`: `walk`
// holds that level's states, not a reused outcome), then on_end(balance, how, mass) for
// what ends there; with `solve` false the chances are not computed (inflow and mass are 0)
// and only the states are counted.
template <class OnLevel, class OnEnd>
void sweep_levels(const Game& game, LevelWalk& walk, bool solve, const Tick& tick, OnLevel on_level, OnEnd on_end) {
    const std::int64_t levels = game.goal_units();
    std::vector<double> inflow(solve ? static_cast<std::size_t>(levels) : 0, 0.0);
    std::vector<bool> reached(static_cast<std::size_t>(levels), false);
    reached[0] = true;
    if (solve) inflow[0] = 1.0;
    Outcome outcome;
    bool have = false;
    const auto total = static_cast<std::uint64_t>(levels);
    tick(0, total);
    for (std::int64_t c = 0; c < levels; ++c) {
        if (!reached[static_cast<std::size_t>(c)]) continue;
        const bool walked = !(have && outcome.holds_at(c));
        if (walked) {
            walk.walk(State{c, c, 1}, false);
            outcome = walk.outcome(solve);
            have = true;
            tick(static_cast<std::uint64_t>(c), total);
        } else if ((c & 255) == 0) {
            tick(static_cast<std::uint64_t>(c), total);
        }
        const double m = solve ? inflow[static_cast<std::size_t>(c)] : 0.0;
        on_level(c, m, outcome, walked);
        for (const Exit& exit : outcome.exits) {
            const std::int64_t balance = c + exit.offset;
            End how = exit.how;
            if (how == End::none) {
                how = game.end_at(balance, 1);
                if (how == End::none) {
                    reached[static_cast<std::size_t>(balance)] = true;
                    if (solve) inflow[static_cast<std::size_t>(balance)] += m * exit.chance;
                    continue;
                }
            }
            on_end(balance, how, m * exit.chance);
        }
    }
    tick(total, total);
}

}  // namespace odds
