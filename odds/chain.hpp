// The chain's states and moves: a state is (balance, cycle start, step) before a spin, the
// balances in base units from the game's start; a spin leads to at most three states, each
// with its chance on a single-zero wheel.
#pragma once

#include <array>
#include <cstdint>

#include "odds/game.hpp"

namespace odds {

struct State {
    std::int64_t balance = 0;
    std::int64_t cycle_start = 0;
    std::int64_t step = 1;
};

// A state packed in 64 bits: both balances as offsets of 28 bits from the game's lowest
// balance, the step in the low 6 bits.
class StateKey {
public:
    static constexpr int balance_bits = 28;
    static constexpr std::int64_t widest = (std::int64_t{1} << balance_bits) - 1;

    explicit StateKey(std::int64_t lowest) noexcept : lowest_(lowest) {}

    std::uint64_t pack(const State& s) const noexcept {
        return (static_cast<std::uint64_t>(s.balance - lowest_) << (balance_bits + 6)) |
               (static_cast<std::uint64_t>(s.cycle_start - lowest_) << 6) | static_cast<std::uint64_t>(s.step);
    }
    State unpack(std::uint64_t key) const noexcept {
        constexpr std::uint64_t mask = (std::uint64_t{1} << balance_bits) - 1;
        return {static_cast<std::int64_t>(key >> (balance_bits + 6)) + lowest_,
                static_cast<std::int64_t>((key >> 6) & mask) + lowest_, static_cast<std::int64_t>(key & 63U)};
    }

private:
    std::int64_t lowest_;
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
