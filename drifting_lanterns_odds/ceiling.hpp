// The ceiling: the highest chance of reaching the goal that any way of betting gives, with
// a policy that reaches it. A way of betting picks, at each balance (whole base units from
// the start), one bet of the layout and a whole number of units, never leaving less than
// the loss floor and never above the table's limit; the game ends at the goal or when no
// stake can be placed. That is a finite Markov decision problem over the balance: solved by
// value iteration to come close, then policy iteration, each policy's chain solved exactly
// (sparse LU), and the result certified. Nothing here touches an interpreter object.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "drifting_lanterns_odds/solve.hpp"
#include "drifting_lanterns_odds/steps/layout.hpp"
#include "drifting_lanterns_odds/systems/system_chain.hpp"

namespace odds::ceiling {

// The single bets of the layout a policy may place, in the order ties are broken in after
// the smaller stake: more pockets first. What each covers and pays is the layout's
// (steps::shapes), the same on every wheel for these.
inline constexpr std::array<steps::Kind, 7> layout_bets{{steps::Kind::even, steps::Kind::dozen,
                                                        steps::Kind::six_line, steps::Kind::corner,
                                                        steps::Kind::street, steps::Kind::split,
                                                        steps::Kind::straight}};

constexpr bool more_pockets_first() noexcept {
    for (std::size_t k = 1; k < layout_bets.size(); ++k)
        if (steps::covers(layout_bets[k - 1], systems::Wheel::single) <=
            steps::covers(layout_bets[k], systems::Wheel::single))
            return false;
    return true;
}
static_assert(more_pockets_first());

// What the k-th of layout_bets covers and pays to 1.
constexpr std::int64_t pockets_of(std::size_t k) noexcept { return steps::covers(layout_bets[k], systems::Wheel::single); }
constexpr std::int64_t pays_of(std::size_t k) noexcept { return steps::pays(layout_bets[k], systems::Wheel::single); }
constexpr std::string_view name_of(std::size_t k) noexcept { return steps::name_of(layout_bets[k]); }

// The index of a bet in layout_bets by name, or -1.
int layout_bet_named(std::string_view name) noexcept;
// Their names, quoted and comma-separated, for messages.
std::string layout_bet_names();

struct Problem {
    std::int64_t target = 0;     // the least balance that reaches the goal
    std::int64_t floor = 0;      // the least balance a stake may leave (0 or below)
    std::int64_t table_max = 0;  // the most one stake may be, in units
    std::int64_t pockets = 37;   // of the wheel
    std::vector<int> bets;       // indices into layout_bets, ascending (the tie-break's order)
};

// The most balances and balance-action pairs a ceiling is solved for: a solve sweeps every
// pair a few dozen times and factorises one chain over the balances per round.
inline constexpr std::int64_t most_balances = std::int64_t{1} << 20;
inline constexpr std::uint64_t most_actions = std::uint64_t{1} << 27;

// The game's actions: every (balance, bet, stake) a solve weighs. Stakes above what a win
// needs to reach the goal are left out: such a stake wins the same and loses more, and the
// chance is never lower from a higher balance (the certificate checks that too).
// Returns most_actions + 1 at once when the balances alone are too many.
std::uint64_t actions_of(const Problem& problem);

// The actions a solve of the game weighs, known before any work: 0 when the game ends
// before its first spin, TooLarge (below) when past the bounds.
std::uint64_t checked_actions(const Problem& problem);

// The game is too large to solve (its actions, or balances, above the bounds).
class TooLarge : public std::runtime_error {
public:
    TooLarge(std::int64_t balances, std::uint64_t actions)
        : std::runtime_error("too large"), balances_(balances), actions_(actions) {}
    std::int64_t balances() const noexcept { return balances_; }
    std::uint64_t actions() const noexcept { return actions_; }

private:
    std::int64_t balances_;
    std::uint64_t actions_;
};

// What shows the policy optimal: the largest improvement any single change of action at
// any balance gives (over every stake: see actions_of) and how far the policy's own chain
// equations are from holding for the value found, both within certified_within; and, as a
// check that the two solves describe one chain, how far the chance from the flow out of the
// start is from the value at the start (the flow sums every spin's rounding, so long games
// drift further: within consistent_within).
struct Certificate {
    double largest_gain = 0;
    double residual = 0;
    double disagreement = 0;
};
inline constexpr double certified_within = 1e-12;
inline constexpr double consistent_within = 1e-9;

struct Best {
    Figures figures;
    std::vector<std::uint8_t> bet;     // per balance from just above the floor to just below the target
    std::vector<std::int64_t> stake;   // in units
    Certificate certificate;
    std::uint64_t actions = 0;
    std::uint32_t value_sweeps = 0, policy_rounds = 0;
};

// The best policy and its figures; throws std::runtime_error when the certificate fails.
Best solve_best(const Problem& problem, const systems::Money& money, const Tick& tick);

}  // namespace odds::ceiling
