#include "drifting_lanterns_odds/systems/terms.hpp"

#include <array>
#include <tuple>
#include <utility>

#include "drifting_lanterns_odds/quoted.hpp"

namespace odds::systems {

namespace {

constexpr std::array<std::pair<std::string_view, Bet>, 4> bets{
    {{"even", Bet::even}, {"dozen", Bet::dozen}, {"six-line", Bet::six_line}, {"straight", Bet::straight}}};

// Pockets that win and what they pay to 1: every bet returns 36 units per unit staked over
// all numbers, so the house keeps the zeros' share.
std::pair<std::int64_t, std::int64_t> shape_of(Bet bet) noexcept {
    switch (bet) {
        case Bet::even:
            return {18, 1};
        case Bet::dozen:
            return {12, 2};
        case Bet::six_line:
            return {6, 5};
        case Bet::straight:
            return {1, 35};
    }
    return {18, 1};
}

constexpr std::array<std::pair<std::string_view, Wheel>, 3> wheels{
    {{"single", Wheel::single}, {"double", Wheel::double_zero}, {"triple", Wheel::triple_zero}}};
constexpr std::array<std::pair<std::string_view, WhenShort>, 3> shortfalls{
    {{"stop", WhenShort::stop}, {"cap", WhenShort::cap}, {"restart", WhenShort::restart}}};

template <class Table>
std::string quoted(const Table& table) {
    return odds::quoted(table, [](const auto& entry) { return entry.first; });
}

}  // namespace

std::optional<Bet> bet_named(std::string_view name) {
    for (const auto& [n, b] : bets)
        if (n == name) return b;
    return std::nullopt;
}

std::optional<Wheel> wheel_named(std::string_view name) {
    for (const auto& [n, w] : wheels)
        if (n == name) return w;
    return std::nullopt;
}

std::optional<WhenShort> when_short_named(std::string_view name) {
    for (const auto& [n, w] : shortfalls)
        if (n == name) return w;
    return std::nullopt;
}

std::string bet_names() { return quoted(bets); }
std::string wheel_names() { return quoted(wheels); }
std::string when_short_names() { return quoted(shortfalls); }

Terms terms_of(Bet bet, Wheel wheel, WhenShort when_short, std::int64_t unit_cents, std::int64_t goal_cents,
               std::int64_t max_loss_cents, std::int64_t table_max_cents) {
    Terms t;
    std::tie(t.winning_pockets, t.pays) = shape_of(bet);
    t.pockets = wheel == Wheel::single ? 37 : wheel == Wheel::double_zero ? 38 : 39;
    t.target = (goal_cents + unit_cents - 1) / unit_cents;  // whole units at or above the goal
    t.floor = -(max_loss_cents / unit_cents);
    if (table_max_cents > 0) t.table_max = table_max_cents / unit_cents;
    t.when_short = when_short;
    return t;
}

}  // namespace odds::systems
