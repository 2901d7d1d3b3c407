// The figures from any position of a game, not only its start: every level's root is
// solved once, highest first (what a root yields is its walk's exits, each worth what its
// end or the higher root it leads to is worth); a position inside a level is then one walk
// of that level from the position, the root's figures standing in for a return to it.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "odds/level.hpp"
#include "odds/solve.hpp"

namespace odds {

struct PositionFigures {
    double chance = 0;
    double loss_limit_chance = 0;
    double table_limit_chance = 0;
    double expected_final_units = 0;  // the expected final balance, in units from the start
    double expected_spins = 0;
    double expected_staked_units = 0;
};

// A position that no game of these amounts can be in (its cycle start below the starting
// balance or not below the goal, its balance above its cycle start, a step below 1).
class NoSuchPosition : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class Positions {
public:
    // Solves every level's root (the game's size is the caller's to check first).
    Positions(Game game, const Tick& tick);

    // Bytes kept per level beyond what a solve from the start keeps: the root's figures.
    static constexpr std::uint64_t bytes_per_level = sizeof(PositionFigures);

    // The figures from (balance, cycle start, step), the balances in units from the start.
    // Walks one level: not for concurrent calls on one object.
    PositionFigures from(std::int64_t balance, std::int64_t cycle_start, std::int64_t step);

    const Game& game() const noexcept { return game_; }

private:
    PositionFigures value_of(std::int64_t level, const Outcome& o) const;

    Game game_;
    std::vector<PositionFigures> roots_;  // per cycle start from 0 up to the goal
    LevelWalk walk_;
};

}  // namespace odds
