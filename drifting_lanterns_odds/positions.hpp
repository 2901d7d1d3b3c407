// The figures from any position of a game, not only its start: every level's root is
// solved once, highest first (what a root yields is its walk's exits, each worth what its
// end or the higher root it leads to is worth); a position inside a level is then one walk
// of that level from the position, the root's figures standing in for a return to it.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "drifting_lanterns_odds/level.hpp"
#include "drifting_lanterns_odds/solve.hpp"

namespace odds {

struct PositionFigures {
    double chance = 0;
    double loss_limit_chance = 0;
    double table_limit_chance = 0;
    double expected_final_units = 0;  // the expected final balance, in units from the start
    double expected_spins = 0;
    double expected_staked_units = 0;
};

// A position that no game of these amounts can be in: its cycle start below the starting
// balance, at or above the goal (the game ended there; only a cycle's end that reached it,
// at its balance and step 1, is a position) or a level no game reaches, its
// balance above its cycle start, a step below 1, or a (balance, step) no spin of its level
// leads to.
class NoSuchPosition : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class Positions {
public:
    // Solves every level's root (the game's size is the caller's to check first).
    Positions(Game game, const Tick& tick);

    // Bytes kept per level beyond what a solve from the start keeps: the root's figures,
    // while solving the walk that tells which higher roots it leads to, and whether reached.
    static constexpr std::uint64_t bytes_per_level = sizeof(PositionFigures) + sizeof(std::uint32_t) + 1;

    // The figures from (balance, cycle start, step), the balances in units from the start;
    // NoSuchPosition when no game reaches it. Walks one level twice (from its root to find
    // the position, from the position to solve it): not for concurrent calls on one object.
    PositionFigures from(std::int64_t balance, std::int64_t cycle_start, std::int64_t step);

    const Game& game() const noexcept { return game_; }

private:
    PositionFigures value_of(std::int64_t level, const Outcome& o) const;
    // Whether a spin of the reached level `cycle_start` leads to (balance, step), or it is
    // that level's root.
    bool met(std::int64_t balance, std::int64_t cycle_start, std::int64_t step);

    Game game_;
    std::vector<PositionFigures> roots_;  // per cycle start from 0 up to the goal
    std::vector<bool> reached_;           // per cycle start: some game starts a cycle there
    std::vector<bool> goal_reached_;      // per balance from the goal up: a cycle ends there
    LevelWalk walk_;
};

}  // namespace odds
