// How long a game lasts: the distribution of its number of spins, exact, by stepping the
// chain's distribution forward one spin at a time from the start. The chain is found from
// the rules' own moves (the game's moves_from, a system's Rule::place and Rule::after, the
// walk a list system's or a step table's solve finds its chain by) and kept as a flat list
// of moves, so each spin is one pass over the states still in play.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "drifting_lanterns_odds/setting.hpp"
#include "drifting_lanterns_odds/solve.hpp"
#include "drifting_lanterns_odds/steps/step_chain.hpp"
#include "drifting_lanterns_odds/systems/labouchere.hpp"
#include "drifting_lanterns_odds/systems/rules.hpp"

namespace odds {

// The chain of a game's states in which it goes on, the start numbered 0 (an empty chain:
// the game ends before its first spin). A state's moves are [first[v], first[v + 1]); a
// move to an end is not kept, its mass simply leaves the chain.
struct ForwardChain {
    std::vector<std::uint32_t> first{0};
    std::vector<std::uint32_t> to;
    std::vector<double> chance;

    std::uint64_t states() const noexcept { return first.size() - 1; }
};

// What a game's length costs: the states it keeps and the work of one spin over them.
struct LengthBudget {
    // Bytes a state takes while the chain is found and stepped (its moves, its mass twice,
    // its entry in the finder's index): this many fit the memory a solve may hold.
    static constexpr std::uint64_t bytes_per_state = 160;
    // A list system's state holds more while its chain is found: its list's node in the
    // trie of lists and that trie's index beside the state's own (see list_chain). Measured
    // as peak resident memory over the states: 105 bytes at 3.6 million states, 120 when a
    // walk is refused past 5.4 million; what is counted leaves room for the tables' growth.
    static constexpr std::uint64_t bytes_per_list_state = 200;
    // The moves kept per state, on average, within bytes_per_state (a step table's state
    // has one per outcome its bets' pockets make, a handful or up to one per pocket).
    static constexpr std::uint64_t moves_per_state = 4;
    // States times spins stepped: a few seconds of one core.
    static constexpr std::uint64_t most_state_spins = 1'500'000'000;
    std::uint64_t most_states = 0;
};

// The work asked would pass the budget: the message says what and what to change.
class TooLongToStep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Length {
    // still_going[n]: the chance the game is still going after n spins, n = 0 to the last
    // spin stepped; it stops at the first below `negligible` or at the spins allowed.
    std::vector<double> still_going;
    double expected_spins = 0;   // the sum of still_going: E[min(spins, the last stepped + 1)]
    double ended = 0;            // the mass that left the chain, summed on its own
    std::uint64_t states = 0;
};

// The mass in play below which the stepping stops.
inline constexpr double negligible = 1e-12;

// The chain of a Drifting Lanterns game, refused past `budget.most_states`.
ForwardChain lanterns_chain(const Game& game, const LengthBudget& budget, const Tick& tick);

// The chain of a classic system's game, refused past `budget.most_states`.
ForwardChain system_chain(const systems::Rule& rule, const LengthBudget& budget, const Tick& tick);

// The chain of a list system's game (Labouchère or its reverse, from `start_list`), refused
// past `budget.most_states`. The caller refuses an endless one first (endless_list).
ForwardChain list_chain(systems::ListSystem system, const systems::Terms& terms,
                        const std::vector<std::int64_t>& start_list, const LengthBudget& budget, const Tick& tick);

// The chain of a step table's game (terms as for steps::solve_steps), refused at once when
// its box (steps::box_size) is larger than `budget.most_states`, and past
// LengthBudget::moves_per_state moves a state on average.
ForwardChain steps_chain(const steps::Table& table, const systems::Terms& terms, const LengthBudget& budget,
                         const Tick& tick);

// The chain of a fixed way of betting over the balances (in units from the start): at each
// balance from just above `floor` to just below `target` one bet of `pays` to 1 that wins
// with `win`, for `stake` units; a loss to the floor or a win to the target ends the game.
struct Policy {
    std::int64_t floor = 0, target = 0;
    std::vector<std::int64_t> stake, pays;  // per balance, from floor + 1
    std::vector<double> win;
};
ForwardChain policy_chain(const Policy& policy, const LengthBudget& budget, const Tick& tick);

// The spins a chain of `states` may be stepped: `asked` (0: as many as the budget allows),
// refused when `asked` is more than that.
std::uint64_t spins_allowed(std::uint64_t states, std::uint64_t asked);

// Steps the chain's distribution forward from its start, at most `spins` spins.
Length step_forward(const ForwardChain& chain, std::uint64_t spins, const Tick& tick);

}  // namespace odds
