// The expected visits of a step table's states: (I - Q^T) x = e_start, Q the chance of each
// move between the states that go on.
//
// Most states of a progression are reached from one state only (a step after a loss, or
// after a win, comes from one balance of the step before it): such a state's visits are a
// fixed share of its one predecessor's, so it is eliminated first, without fill, its moves
// handed to that predecessor (a path of such states becomes one long move). What is left,
// mostly the states of the steps many others lead to, is numbered in balance order, where
// its moves stay within a band: wins far one way, losses near the other (a straight up
// jumps 35 stakes up and comes down a stake at a time). Its system is solved by banded
// elimination for this one right-hand side: the factor of the wide side is applied to the
// right-hand side as it is made and dropped, only the narrow side's is kept for the back
// substitution, and a window of the band is all that is updated (memory: the narrow band
// times the states, plus the window). Where that band would take far more work than a
// sparse LU with a fill-reducing order (sparse_lu.hpp), the LU solves the same system.
// Either way the memory is counted before any arithmetic and refused past the budget.
#pragma once

#include <cstdint>
#include <vector>

#include "drifting_lanterns_odds/solve.hpp"

namespace odds::steps {

// The chain's moves: state v's at [first[v], first[v + 1]) of `to` and `pockets` (twins to
// one state summed), a target with `ends` set being an end, not a state; a move's chance its
// pockets over the wheel's.
struct MovesView {
    const std::vector<std::size_t>& first;
    const std::vector<std::uint32_t>& to;
    const std::vector<std::uint32_t>& pockets;
    std::uint32_t ends;
    double wheel;

    double chance(std::size_t move) const noexcept { return static_cast<double>(pockets[move]) / wheel; }
};

// The visits of every state from `start`. `position`: each state's place in balance order;
// `held`: the bytes the caller holds meanwhile, counted with the solve's against `budget`
// (TooMuchMemory past it, before the arithmetic). Ticks as `tick(done, total)` from
// `done_from` to 3 * `done_from` as it goes.
std::vector<double> visits_of(const MovesView& moves, const std::vector<std::uint32_t>& position, std::uint32_t start,
                              std::uint64_t held, std::uint64_t budget, std::uint64_t done_from, const Tick& tick);

}  // namespace odds::steps
