// Labouchère and its reverse: a list of numbers (in base units) whose first and last make the
// stake (the only one, when one is left). Labouchère crosses both off after a win and
// appends the stake after a loss; the reverse appends after a win and crosses off after a
// loss. An emptied list ends the series: the next one starts with the starting list.
//
// State. What decides the future is the balance and the list's content, nothing else (no
// count of spins or series). Lists are interned in a trie read from the front: a node is
// (the list without its last number, its last number), so appending is a child, crossing off
// the last is the parent, and crossing off the first rebuilds the rest (a few numbers). Two
// histories that leave equal lists meet in one node, so the chain's states are exactly the
// distinct (balance, list) pairs the game can reach.
//
// Levels, for a solver by structure. A series is entered only at a root (balance b0, the
// starting list): the game's start, the end of a series (the list emptied) and, with
// restart, a stake that cannot be placed all land on one; no other move changes the series
// (a starting list met again inside a series, as (2, 2) can be, is that balance's root).
// Level key: b0, the balance the series started at; root: (b0, starting list). With stop or
// restart every stake is the one asked, and a list holds the starting list's sum plus what
// was lost minus what was won: a Labouchère series that empties its list (on a win) has won
// sum(start) + L staking L on its losses, p·sum(start) + (p-1)·L > 0 on a bet paying p to
// 1, so it ends on a higher root; the reverse's empties on a loss, having lost
// sum(start) + W against p·W won, (p-1)·W - sum(start): lower on an even-money bet. A
// restart lands on the root at the balance of the moment, below b0 or above. With cap (a
// stake placed below the one asked), or the reverse on a bet paying more, a series may end
// on either side. Until a level solver takes it, the chain is solved by its strongly
// connected components (system_chain.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drifting_lanterns_odds/systems/system_chain.hpp"
#include "drifting_lanterns_odds/systems/terms.hpp"

namespace odds::systems {

enum class ListSystem : std::uint8_t { labouchere, reverse_labouchere };
inline constexpr std::array<std::pair<std::string_view, ListSystem>, 2> list_system_table{{
    {"labouchere", ListSystem::labouchere},
    {"reverse-labouchere", ListSystem::reverse_labouchere},
}};

std::optional<ListSystem> list_system_named(std::string_view name);
// Their names, quoted and comma-separated, for messages.
std::string list_system_names();

// The list a series starts with when the caller gives none.
inline constexpr std::array<std::int64_t, 4> default_start_list{1, 2, 3, 4};
// The longest starting list and its largest number taken.
inline constexpr std::size_t longest_start_list = 64;
inline constexpr std::int64_t largest_list_number = std::int64_t{1} << 30;

// Why the list would grow without end under these terms (a chain with no finite number of
// states), or an empty text when it is finite.
std::string endless_list(ListSystem system, const Terms& terms);

// The game's size before any work. The lists a game reaches have no bound from its terms
// that is of use (they number in the billions past a few hundred units of range, and with
// "cap" on a bet paying more than even money they may grow past any bound that
// endless_list does not catch): the walk that finds them stops past `max_states`, so the
// states are bounded by that cap and the memory by what a chain of that many holds.
// TooWide when the balances span more than the engine's numbers hold.
Size list_size(ListSystem system, const Terms& terms, const std::vector<std::int64_t>& start_list,
               std::uint64_t max_states);

// The game's chain as its solve finds it, walked from the start (state 0) by the rules'
// one reading: the solve and the length (duration.hpp) both take it. TooManyStates past
// `max_states`; ticks as `tick(states found, a growing total)`. No state, and `ended` set,
// when the game ends before its first spin.
struct FoundList {
    FoundChain chain;
    End ended = End::none;
};
FoundList find_list_chain(ListSystem system, const Terms& terms, const std::vector<std::int64_t>& start_list,
                          std::uint64_t max_states, const Tick& tick);

// The figures of the game, as for the other systems.
Figures solve_list_system(ListSystem system, const Terms& terms, const std::vector<std::int64_t>& start_list,
                          const Money& money, std::uint64_t max_states, const Tick& tick);

}  // namespace odds::systems
