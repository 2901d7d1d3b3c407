// The figures of a game from its chain: the states are found and split into strongly
// connected components (Tarjan's algorithm, which yields them successors first); then the
// chance of being in each state flows from the start in the opposite order, each component
// solved on its own (one division for a lone state, a sparse LU for a cycle of states).
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "odds/game.hpp"

namespace odds {

struct Figures {
    double chance = 0;
    double loss_limit_chance = 0;
    double table_limit_chance = 0;
    double expected_spins = 0;
    double expected_final_balance = 0;
    std::vector<std::pair<double, double>> final_balances;  // (balance, probability), ascending
    std::uint64_t states = 0;
};

// Told now and then how far the work is (`done` of about `total`); it may throw to stop it.
using Tick = std::function<void(std::uint64_t done, std::uint64_t total)>;

// The chain outgrew the cap: `found` states so far.
class TooManyStates : public std::runtime_error {
public:
    explicit TooManyStates(std::uint64_t found)
        : std::runtime_error("too many states"), found_(found) {}
    std::uint64_t found() const noexcept { return found_; }

private:
    std::uint64_t found_;
};

// `expected`: the size estimate, to reserve memory once and to scale the ticks.
Figures solve(const Game& game, std::uint64_t max_states, std::uint64_t expected, const Tick& tick);

// The number of states of the chain, or `limit` + 1 when it has more.
std::uint64_t count_states(const Game& game, std::uint64_t limit, const Tick& tick);

// Every shortfall (in units) after which a conservative game steps down, with the step the
// covering rule gives for it: for checking the rule against the plug-in's.
std::vector<std::pair<std::int64_t, std::int64_t>> step_downs_met(const Game& game, std::uint64_t max_states,
                                                                  const Tick& tick);

}  // namespace odds
