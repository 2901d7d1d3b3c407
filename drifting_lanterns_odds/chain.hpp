// The chain's states and moves: a state is (balance, cycle start, step) before a spin, the
// balances in base units from the game's start; a spin leads to at most three states, each
// with its chance on a single-zero wheel.
#pragma once

#include <array>
#include <cstdint>

#include "drifting_lanterns_odds/setting.hpp"

namespace odds {

struct State {
    std::int64_t balance = 0;
    std::int64_t cycle_start = 0;
    std::int64_t step = 1;
};

struct Move {
    State to;
    double chance = 0;
    End end = End::none;  // how the game ends there, or none when it goes on
};

// Where a spin from `from` leads. Returns how many moves were written.
int moves_from(const Game& game, const State& from, std::array<Move, 3>& out) noexcept;

// The step a conservative game moves to after a win that leaves the balance `shortfall`
// units below the cycle's start, when it is lower than the current step's.
std::int64_t step_after_short_win(const Game& game, std::int64_t shortfall, std::int64_t step) noexcept;

}  // namespace odds
