// A game's figures from its chain, solved one level (cycle start) at a time in ascending
// order: the chance of being at each level's root flows up from the start, each level's
// walk telling what one unit of it yields (see level.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "drifting_lanterns_odds/setting.hpp"
#include "drifting_lanterns_odds/refusals.hpp"

namespace odds {

struct Figures {
    double chance = 0;
    double loss_limit_chance = 0;
    double table_limit_chance = 0;
    double expected_spins = 0;
    double expected_final_balance = 0;
    double expected_staked = 0;        // the expected sum of a game's stakes, in money
    double largest_stake = 0;          // the largest stake a game can reach, in money
    double median_final_balance = 0;   // the least final balance with half the games at or below it
    std::vector<std::pair<double, double>> final_balances;  // (balance, probability), ascending
    std::uint64_t states = 0;
    // The expected sum of a game's stakes per kind of bet, in money: what the house edge of
    // each kind applies to. Empty where one edge applies to every stake (Drifting Lanterns).
    std::vector<std::pair<std::string, double>> staked_by_bet;
};

// Told now and then how far the work is (`done` of `total`); it may throw to stop it.
using Tick = std::function<void(std::uint64_t done, std::uint64_t total)>;

// What to change when a game is too large, in every refusal of its size.
inline constexpr const char* what_to_change = "choose a larger base unit or a narrower goal and loss limit";

// Whole MiB, rounded up, in words.
inline std::string mib(std::uint64_t bytes) { return std::to_string((bytes + (1U << 20) - 1) >> 20) + " MiB"; }

// The chain has more states than the cap.
class TooManyStates : public TooLarge {
public:
    explicit TooManyStates(std::uint64_t cap)
        : TooLarge("this game's chain has more than " + std::to_string(cap) + " states (the cap): " + what_to_change +
                       " (or raise max_states)",
                   0, 0, cap) {}
    std::uint64_t cap() const noexcept { return limit(); }
};

// A solve of the game would hold `bytes`, more than the `budget` it may (`states`: its
// states, or a bound on them, when known).
class TooMuchMemory : public TooLarge {
public:
    TooMuchMemory(std::uint64_t bytes, std::uint64_t budget, std::uint64_t states = 0)
        : TooLarge("this game needs about " + mib(bytes) + " to solve" +
                       (states > 0 ? " (up to " + std::to_string(states) + " states)" : std::string()) +
                       ", more than the " + mib(budget) + " a solve may hold: " + what_to_change,
                   states, bytes, budget) {}
    std::uint64_t budget() const noexcept { return limit(); }
};

// The balances of a game span more than the engine's numbers hold.
class TooWide : public TooLarge {
public:
    explicit TooWide(std::uint64_t widest)
        : TooLarge(std::string("the range of balances is too wide for the base unit: ") + what_to_change, 0, 0, widest) {}
};

// A game's size.
struct Size {
    std::uint64_t states = 0;          // the chain's states in which the game goes on
    std::uint64_t levels = 0;          // the cycle starts it reaches
    std::uint64_t largest_level = 0;   // the most states of one cycle start
    std::uint64_t bytes = 0;           // about what a solve holds at most
    bool counted = false;              // false: states, levels and largest_level are bounds
};

// The least final balance at or below which half of the games end; `final_balances`
// ascending, as Figures holds them.
double median_of(const std::vector<std::pair<double, double>>& final_balances);

// The balances must fit the range one game may span (TooWide otherwise).
void check_width(const Game& game);

// At once, from one walk of a level far above the loss floor (which holds every level's
// states): the memory a solve needs, keeping `per_level` bytes per cycle start, with
// bounds on the levels (every cycle start below the goal) and their size.
Size bound_of(const Game& game, std::uint64_t per_level);

// The same counted level by level (a walk of every level reached, without solving it),
// the memory still the bound's. The count stops once past `stop_above` (`counted` false).
Size size_of(const Game& game, std::uint64_t per_level, const Tick& tick,
             std::uint64_t stop_above = std::numeric_limits<std::uint64_t>::max());

// What a solve from the start keeps per cycle start: the inflow at its root, whether reached.
inline constexpr std::uint64_t solve_bytes_per_level = 9;

// Throws TooManyStates when more than `max_states` turn up (the size told otherwise).
Figures solve(const Game& game, std::uint64_t max_states, const Tick& tick);

// Every shortfall (in units) after which a conservative game steps down, with the step the
// covering rule gives for it: for checking the rule against the plug-in's.
// The size is the caller's to check first.
std::vector<std::pair<std::int64_t, std::int64_t>> step_downs_met(const Game& game, const Tick& tick);

}  // namespace odds
