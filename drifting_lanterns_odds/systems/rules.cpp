#include "drifting_lanterns_odds/systems/rules.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace odds::systems {

namespace {

constexpr std::array<std::int64_t, 4> one_three_two_six{1, 3, 2, 6};
constexpr std::int64_t paroli_wins = 3;  // the win that ends a run of doublings

// F(i) with F = 1, 1, 2, 3, 5, ..., or `beyond` once it reaches it.
std::int64_t fibonacci(std::int64_t i, std::int64_t beyond) noexcept {
    std::int64_t previous = 1, current = 1;  // F(0), F(1)
    for (std::int64_t n = 2; n <= i && current < beyond; ++n) {
        const std::int64_t next = previous + current;
        previous = current;
        current = next;
    }
    return std::min(current, beyond);
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) noexcept { return (a + b - 1) / b; }

}  // namespace

std::optional<System> system_named(std::string_view name) {
    for (const auto& [n, s] : system_table)
        if (n == name) return s;
    return std::nullopt;
}

std::string system_names() {
    std::string out;
    for (const auto& [n, s] : system_table) {
        if (!out.empty()) out += ", ";
        out += '"';
        out += n;
        out += '"';
    }
    return out;
}

std::string_view name_of(System system) noexcept {
    for (const auto& [n, s] : system_table)
        if (s == system) return n;
    return "";
}

Rule::Rule(System system, const Terms& terms) noexcept
    : system_(system), terms_(terms), beyond_(std::max<std::int64_t>(terms.largest_room(), 0) + 1) {}

Position Rule::first() const noexcept {
    switch (system_) {
        case System::martingale:
        case System::grand_martingale:
        case System::dalembert:
            return {1, 0};
        case System::oscars_grind:
            return {1, 1};
        default:
            return {0, 0};
    }
}

std::int64_t Rule::wanted(const Position& p, std::int64_t balance) const noexcept {
    switch (system_) {
        case System::flat:
            return 1;
        case System::martingale:
        case System::grand_martingale:
        case System::dalembert:
        case System::oscars_grind:
            return p.a;
        case System::fibonacci:
            return fibonacci(p.a, beyond_);
        case System::paroli:
            return std::int64_t{1} << p.a;
        case System::one_three_two_six:
            return one_three_two_six[static_cast<std::size_t>(p.a)];
        case System::bold:
            // The fewest units whose win reaches the target, never more than the floor allows.
            return std::min(ceil_div(terms_.target - balance, terms_.pays), terms_.room(balance));
    }
    return 1;
}

Position Rule::after(const Position& p, bool won, std::int64_t wanted, std::int64_t stake) const noexcept {
    switch (system_) {
        case System::flat:
        case System::bold:
            return p;
        case System::martingale:
            return won ? Position{1, 0} : Position{std::min(2 * wanted, beyond_), 0};
        case System::grand_martingale:
            return won ? Position{1, 0} : Position{std::min(2 * wanted + 1, beyond_), 0};
        case System::dalembert:
            return won ? Position{std::max<std::int64_t>(1, p.a - 1), 0} : Position{p.a + 1, 0};
        case System::fibonacci:
            return won ? Position{std::max<std::int64_t>(0, p.a - 2), 0} : Position{p.a + 1, 0};
        case System::oscars_grind: {
            // The series' profit moves by the stake placed; `b` is one unit less that profit.
            if (!won) return {p.a, p.b + stake};
            const std::int64_t needed = p.b - stake * terms_.pays;
            if (needed <= 0) return first();
            return {std::min(p.a + 1, ceil_div(needed, terms_.pays)), needed};
        }
        case System::paroli:
            return won && p.a + 1 < paroli_wins ? Position{p.a + 1, 0} : Position{0, 0};
        case System::one_three_two_six:
            return won ? Position{(p.a + 1) % 4, 0} : Position{0, 0};
    }
    return p;
}

Placement Rule::place(std::int64_t balance, const Position& position) const noexcept {
    const std::int64_t room = terms_.room(balance);
    const auto fits = [&](std::int64_t k) { return k >= 1 && k <= room && k <= terms_.table_max; };
    // When the floor and the table both block a stake, the end is the loss limit's.
    const auto end_for = [&](std::int64_t k) {
        return Placement{k > room || k < 1 ? End::loss_limit : End::table_limit, position, k, 0};
    };
    const std::int64_t k = wanted(position, balance);
    if (fits(k)) return {End::none, position, k, k};
    switch (terms_.when_short) {
        case WhenShort::stop:
            return end_for(k);
        case WhenShort::cap: {
            const std::int64_t most = std::min({k, room, terms_.table_max});
            if (most < 1) return {room < 1 || k < 1 ? End::loss_limit : End::table_limit, position, k, 0};
            return {End::none, position, k, most};
        }
        case WhenShort::restart: {
            const Position start = first();
            const std::int64_t k0 = wanted(start, balance);
            if (fits(k0)) return {End::none, start, k0, k0};
            return end_for(k0);
        }
    }
    return end_for(k);
}

// Past the largest stake that can be placed, T (the table's limit, or the most room any
// balance has), a d'Alembert stake or a Fibonacci number no longer changes what is
// placed: from such a place every spin stakes min(room, T), and the index only counts
// (one up per loss, one or two down per win). Say a path climbs from there to more than
// `range` (the balances where the game goes on) places above it while staying there: its
// balances repeat, and the path is a simple path (fewer than `range` moves, so less than
// `range` climbed) plus cycles of balances, one of which climbs. Repeated, that cycle
// places the same stakes and climbs without end: the chain is infinite. Conversely a
// finite chain never passes that place, and with "stop" or "restart" no index passes T.
std::int64_t Rule::runaway_index() const noexcept {
    constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
    if (terms_.when_short != WhenShort::cap) return never;
    const std::int64_t range = terms_.target - terms_.floor - 1;
    const std::int64_t most = std::min(terms_.table_max, terms_.largest_room());
    switch (system_) {
        case System::dalembert:
            return most + range + 1;
        case System::fibonacci: {
            std::int64_t i = 0;
            while (fibonacci(i, beyond_) < most) ++i;
            return i + range + 1;
        }
        default:
            return never;
    }
}

std::string Rule::endless() const {
    return std::string(name_of(system_)) + R"( with when_short="cap" has no end to its progression here: under a table limit of )" +
           std::to_string(terms_.table_max) + " base units its own stake can climb past the limit for good on a bet paying " +
           std::to_string(terms_.pays) +
           R"( to 1, and its chain has no bound to solve it within; choose when_short="stop" or "restart", a bet )" +
           "paying less, or no table limit below the loss limit plus the goal";
}

}  // namespace odds::systems
