// Games of a classic system played one spin at a time with a seeded generator: the plain
// compiled Monte Carlo loop the exact solve is measured against (bench/systems.py).
#pragma once

#include <cstdint>

#include "drifting_lanterns_odds/solve.hpp"
#include "drifting_lanterns_odds/systems/rules.hpp"

namespace odds::systems {

struct Sampled {
    std::uint64_t games = 0;
    std::uint64_t goals = 0;  // games that reached the goal
    std::uint64_t spins = 0;
};

Sampled sample_games(const Rule& rule, std::uint64_t games, std::uint64_t seed, const Tick& tick);

}  // namespace odds::systems
