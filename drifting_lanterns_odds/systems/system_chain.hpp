// The exact figures of a game played with one of the classic systems. Its chain's states
// are (balance, place in the progression) before a spin; each spin wins or loses. The
// states are found from the start (the walk stops as soon as it passes the cap, before
// anything is solved), split into strongly connected components (Tarjan), and the expected
// visits of each state flow from the start through them in topological order: one
// division for a lone state, a sparse LU factorisation for a component with cycles, or
// sweeps (sweeps.hpp) where the factors would fill in.
// Nothing here touches an interpreter object: the tick is the only way out.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "drifting_lanterns_odds/solve.hpp"
#include "drifting_lanterns_odds/systems/rules.hpp"
#include "drifting_lanterns_odds/systems/state_table.hpp"

namespace odds::systems {

struct Money {
    std::int64_t unit_cents = 0;
    std::int64_t initial_cents = 0;
};

// A chain as found from its start (state 0): per state its packed key (balance first, so
// that sorting by key orders a component by balance), its stake in units and where its win
// and its loss lead (a state's number, or ends_flag | the number of an end).
inline constexpr std::uint32_t ends_flag = 1U << 31;
struct FoundChain {
    StateTable table;
    std::vector<std::uint32_t> stake;
    std::vector<std::array<std::uint32_t, 2>> next;
    std::vector<std::pair<std::int64_t, End>> ends;  // (balance in units, how)
};

// The figures of a found chain, a spin winning with chance `win`: its strongly connected
// components solved in topological order. Frees the chain's index.
Figures solve_found(FoundChain& chain, double win, const Money& money, const Tick& tick);
// The figures of a game that ends before its first spin, `how`.
Figures ended_at_start(End how, const Money& money);

// The figures of the game, as for Drifting Lanterns: what it stakes in all, its largest
// stake and its median final balance included. A chain that splits into levels (see
// levels.hpp) is solved by them, its states counted first when `count_first`.
Figures solve_system(const Rule& rule, const Money& money, std::uint64_t max_states, bool count_first,
                     const Tick& tick);


}  // namespace odds::systems
