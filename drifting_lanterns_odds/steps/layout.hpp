// The roulette layout pocket by pocket: the pockets of each wheel, the bets of the layout
// by their standard names with the pocket sets that form each and what each pays, and the
// house rules on even-money bets when a zero comes up. This is the one home of these facts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drifting_lanterns_odds/systems/terms.hpp"

namespace odds::steps {

using systems::Wheel;

// Pockets are numbered 0 to 36 by their numbers; the double zero is 37, the triple zero 38.
inline constexpr int double_zero = 37;
inline constexpr int triple_zero = 38;
inline constexpr int most_pockets = 39;
// A set of pockets, one bit per pocket.
using Pockets = std::uint64_t;

int pockets_on(Wheel wheel) noexcept;
// The zero pockets of the wheel: 0, then 00 and 000 where it has them.
std::vector<int> zeros_of(Wheel wheel);
bool is_zero(int pocket) noexcept;
std::string pocket_name(int pocket);

enum class Kind : std::uint8_t {
    straight, split, street, corner, six_line, dozen, column, red, black, odd, even, low, high, top_line
};
inline constexpr std::size_t kinds = 14;

std::optional<Kind> kind_named(std::string_view name);
std::string_view name_of(Kind kind) noexcept;
std::string kind_names();
bool even_money(Kind kind) noexcept;
// What the bet pays to 1 on the wheel.
std::int64_t pays(Kind kind, Wheel wheel) noexcept;
// The pockets of a bet whose pockets are fixed on the wheel (the even-money bets and the
// top line), or none when they must be named.
std::optional<Pockets> fixed_pockets(Kind kind, Wheel wheel);
// Why `pockets` do not form the bet on the wheel's layout, or an empty text when they do.
std::string problem(Kind kind, Pockets pockets, Wheel wheel);

// What happens to an even-money bet when a zero comes up: it is lost (none), half of it
// comes back (la partage), or it is held for the next spin (en prison), which releases it
// on a win and loses it on a loss; on a further zero the held stake is lost, held again or
// half returned, per the house's variant.
enum class Rule : std::uint8_t { none, la_partage, en_prison_lost, en_prison_held, en_prison_halved };

std::optional<Rule> rule_named(std::string_view name);
std::string rule_names();
bool en_prison(Rule rule) noexcept;
// Whether a stake can come back by halves under the rule.
bool halves(Rule rule) noexcept;

// What the house keeps of each unit staked on the bet under the wheel and rule, a held
// stake followed to its end (NaN where the layout has no such bet).
double edge(Kind kind, Wheel wheel, Rule rule);

}  // namespace odds::steps
