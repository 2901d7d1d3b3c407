// The roulette layout pocket by pocket: the pockets of each wheel, the bets of the layout
// by their standard names with the pocket sets that form each and what each pays, and the
// house rules on even-money bets when a zero comes up. This is the one home of these facts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Each kind of bet by its name, in Kind's order, with the pockets it covers and what it pays
// to 1 on a single-zero layout: the one home of both, which the classic systems' bets and
// the ceiling's take theirs from. Every bet but the top line returns 36 units per unit
// staked over its pockets (a column covers and pays as a dozen does).
struct Shape {
    std::string_view name;
    Kind kind;
    std::int64_t pockets;
    std::int64_t pays;
};
inline constexpr std::array<Shape, kinds> shapes{{
    {"straight", Kind::straight, 1, 35},
    {"split", Kind::split, 2, 17},
    {"street", Kind::street, 3, 11},
    {"corner", Kind::corner, 4, 8},
    {"six-line", Kind::six_line, 6, 5},
    {"dozen", Kind::dozen, 12, 2},
    {"column", Kind::column, 12, 2},
    {"red", Kind::red, 18, 1},
    {"black", Kind::black, 18, 1},
    {"odd", Kind::odd, 18, 1},
    {"even", Kind::even, 18, 1},
    {"low", Kind::low, 18, 1},
    {"high", Kind::high, 18, 1},
    {"top-line", Kind::top_line, 4, 8},
}};

constexpr bool shapes_in_order() noexcept {
    for (std::size_t k = 0; k < kinds; ++k)
        if (shapes[k].kind != static_cast<Kind>(k)) return false;
    return true;
}
static_assert(shapes_in_order(), "shapes is indexed by Kind");

constexpr bool each_returns_36() noexcept {
    for (const Shape& s : shapes)
        if (s.kind != Kind::top_line && s.pockets * (s.pays + 1) != 36) return false;
    return true;
}
static_assert(each_returns_36(), "a bet of the numbers returns 36 units per unit over its pockets");

// The pockets the bet covers on the wheel's layout: the top line takes in 00 on a
// double-zero layout, and a triple-zero one has none (0).
constexpr std::int64_t covers(Kind kind, Wheel wheel) noexcept {
    if (kind == Kind::top_line && wheel != Wheel::single) return wheel == Wheel::double_zero ? 5 : 0;
    return shapes[static_cast<std::size_t>(kind)].pockets;
}
// What the bet pays to 1 on the wheel: the five-number top line 6 to 1.
constexpr std::int64_t pays(Kind kind, Wheel wheel) noexcept {
    if (kind == Kind::top_line && wheel != Wheel::single) return 6;
    return shapes[static_cast<std::size_t>(kind)].pays;
}
constexpr std::string_view name_of(Kind kind) noexcept { return shapes[static_cast<std::size_t>(kind)].name; }

std::optional<Kind> kind_named(std::string_view name);
std::string kind_names();
bool even_money(Kind kind) noexcept;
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
inline constexpr std::array<std::pair<std::string_view, Rule>, 5> rule_table{{
    {"none", Rule::none},
    {"la-partage", Rule::la_partage},
    {"en-prison-lost", Rule::en_prison_lost},
    {"en-prison-held", Rule::en_prison_held},
    {"en-prison-halved", Rule::en_prison_halved},
}};

std::optional<Rule> rule_named(std::string_view name);
std::string rule_names();
bool en_prison(Rule rule) noexcept;
// Whether a stake can come back by halves under the rule.
bool halves(Rule rule) noexcept;

// What the house keeps of each unit staked on the bet under the wheel and rule, a held
// stake followed to its end (NaN where the layout has no such bet).
double edge(Kind kind, Wheel wheel, Rule rule);

}  // namespace odds::steps
