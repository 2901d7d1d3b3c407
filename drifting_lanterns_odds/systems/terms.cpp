/*
 * Maps the names a caller passes to enumerators and converts a game given in cents into whole base
 * units. Lookups and quoted lists read the same header tables, so a name added there is both
 * accepted and listed. An unknown name gives an empty optional, which leaves the error to the
 * caller.
 */
#include "drifting_lanterns_odds/systems/terms.hpp"

#include "drifting_lanterns_odds/quoted.hpp"
#include "drifting_lanterns_odds/steps/layout.hpp"

namespace odds::systems {

namespace {

// The bet of the layout each system's bet is, whose pockets and payout it takes: an
// even-money bet covers 18 numbers and pays 1 to 1 whichever it is.
constexpr steps::Kind kind_of(Bet bet) noexcept {
    switch (bet) {
        case Bet::even:
            return steps::Kind::even;
        case Bet::dozen:
            return steps::Kind::dozen;
        case Bet::six_line:
            return steps::Kind::six_line;
        case Bet::straight:
            return steps::Kind::straight;
    }
    return steps::Kind::even;
}

template <class Table>
std::string quoted(const Table& table) {
    return odds::quoted(table, [](const auto& entry) { return entry.first; });
}

}  // namespace

std::optional<Bet> bet_named(std::string_view name) {
    for (const auto& [n, b] : bet_table)
        if (n == name) return b;
    return std::nullopt;
}

std::optional<Wheel> wheel_named(std::string_view name) {
    for (const auto& [n, w] : wheel_table)
        if (n == name) return w;
    return std::nullopt;
}

std::optional<WhenShort> when_short_named(std::string_view name) {
    for (const auto& [n, w] : when_short_table)
        if (n == name) return w;
    return std::nullopt;
}

std::string bet_names() { return quoted(bet_table); }
std::string wheel_names() { return quoted(wheel_table); }
std::string when_short_names() { return quoted(when_short_table); }

Terms terms_of(Bet bet, Wheel wheel, WhenShort when_short, std::int64_t unit_cents, std::int64_t goal_cents,
               std::int64_t max_loss_cents, std::int64_t table_max_cents) {
    Terms t;
    t.winning_pockets = steps::covers(kind_of(bet), wheel);
    t.pays = steps::pays(kind_of(bet), wheel);
    t.pockets = steps::pockets_on(wheel);
    // Adding the unit less one rounds up: with a unit of 500 and a goal of 1200, 1699 / 500 gives
    // 3. The unit must not be zero.
    t.target = (goal_cents + unit_cents - 1) / unit_cents;  // whole units at or above the goal
    // Division drops the remainder, so the floor stays within the loss limit: 1200 at a unit of
    // 500 gives -2.
    t.floor = -(max_loss_cents / unit_cents);
    // A limit of 0 keeps the member's default, no_table_limit.
    if (table_max_cents > 0) t.table_max = table_max_cents / unit_cents;
    t.when_short = when_short;
    return t;
}

}  // namespace odds::systems
