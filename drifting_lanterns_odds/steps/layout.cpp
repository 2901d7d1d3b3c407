/*
 * Turns roulette bets into 64-bit pocket masks and works out from them which bets a wheel allows
 * and what they cost the player. `forms` is the centre: it lists the masks that make up a kind of
 * bet on one wheel, taking the fixed ones from `fixed_pockets`. `problem` looks a caller's mask up
 * in that list, and `edge` needs only the size of its first entry. An empty list means that the
 * layout has no such bet, and both handle it before reading that entry. The tables are constant,
 * so calls share no changing state and need no order.
 */
#include "drifting_lanterns_odds/steps/layout.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "drifting_lanterns_odds/quoted.hpp"

namespace odds::steps {

namespace {

constexpr std::array<int, 18> reds{1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};

// The value a name stands for in a table of (name, value), and the names for messages.
template <class Table>
auto value_named(const Table& table, std::string_view name) -> std::optional<decltype(table[0].second)> {
    for (const auto& [n, v] : table)
        if (n == name) return v;
    return std::nullopt;
}

template <class Table>
std::string quoted(const Table& table) {
    return odds::quoted(table, [](const auto& entry) { return entry.first; });
}

// The 1 is widened to `Pockets` before the shift because pockets reach 38, past the width of a
// 32-bit int.
constexpr Pockets bit(int pocket) noexcept { return Pockets{1} << pocket; }

template <class... P>
constexpr Pockets set_of(P... pockets) noexcept {
    return (bit(pockets) | ...);
}

// The numbers 1 to 36 for which `keep` holds.
template <class Keep>
Pockets numbers_where(Keep keep) {
    // Starting at 1 keeps every zero out of the set, whatever `keep` would say of it.
    Pockets out = 0;
    for (int n = 1; n <= 36; ++n)
        if (keep(n)) out |= bit(n);
    return out;
}

bool red(int n) { return std::find(reds.begin(), reds.end(), n) != reds.end(); }

// Every pocket set that forms the bet on the wheel's layout. The numbers lie in twelve rows
// of three (1-2-3 first); the zeros sit above the first row.
std::vector<Pockets> forms(Kind kind, Wheel wheel) {
    std::vector<Pockets> out;
    const bool single = wheel == Wheel::single, doubled = wheel == Wheel::double_zero;
    switch (kind) {
        case Kind::straight:
            for (int p = 0; p < pockets_on(wheel); ++p) out.push_back(bit(p));
            break;
        case Kind::split:
            for (int n = 1; n <= 36; ++n) {
                // A multiple of three ends its row, so 3 and 4 are consecutive but make no split.
                // With the 33 splits between rows this gives 24 + 33 = 57 before those that touch
                // a zero.
                if (n % 3 != 0) out.push_back(set_of(n, n + 1));
                if (n <= 33) out.push_back(set_of(n, n + 3));
            }
            if (single) {
                out.insert(out.end(), {set_of(0, 1), set_of(0, 2), set_of(0, 3)});
            } else if (doubled) {
                out.insert(out.end(), {set_of(0, 1), set_of(0, 2), set_of(double_zero, 2), set_of(double_zero, 3),
                                       set_of(0, double_zero)});
            } else {
                out.insert(out.end(), {set_of(0, 1), set_of(double_zero, 2), set_of(triple_zero, 3),
                                       set_of(0, double_zero), set_of(double_zero, triple_zero)});
            }
            break;
        case Kind::street:
            for (int n = 1; n <= 34; n += 3) out.push_back(set_of(n, n + 1, n + 2));
            if (single) {
                out.insert(out.end(), {set_of(0, 1, 2), set_of(0, 2, 3)});
            } else if (doubled) {
                out.insert(out.end(), {set_of(0, 1, 2), set_of(0, double_zero, 2), set_of(double_zero, 2, 3)});
            } else {
                out.push_back(set_of(0, double_zero, triple_zero));
            }
            break;
        case Kind::corner:
            // `n` is the lowest number of the square and cannot end a row; the last one, 32, gives
            // 32-33-35-36.
            for (int n = 1; n <= 32; ++n)
                if (n % 3 != 0) out.push_back(set_of(n, n + 1, n + 3, n + 4));
            break;
        case Kind::six_line:
            for (int n = 1; n <= 31; n += 3) out.push_back(set_of(n, n + 1, n + 2, n + 3, n + 4, n + 5));
            break;
        case Kind::dozen:
            // Subtracting 1 first puts 12 in the first dozen (11 / 12 = 0) and 13 in the second
            // (12 / 12 = 1).
            for (int d = 0; d < 3; ++d) out.push_back(numbers_where([d](int n) { return (n - 1) / 12 == d; }));
            break;
        case Kind::column:
            for (int c = 0; c < 3; ++c) out.push_back(numbers_where([c](int n) { return (n - 1) % 3 == c; }));
            break;
        default:
            // Where the wheel has no such bet nothing is added, and the empty result tells the
            // callers so.
            if (const auto fixed = fixed_pockets(kind, wheel)) out.push_back(*fixed);
            break;
    }
    return out;
}

std::string_view wheel_word(Wheel wheel) noexcept {
    switch (wheel) {
        case Wheel::single:
            return "single-zero";
        case Wheel::double_zero:
            return "double-zero";
        case Wheel::triple_zero:
            return "triple-zero";
    }
    return "";
}

}  // namespace

int pockets_on(Wheel wheel) noexcept {
    switch (wheel) {
        case Wheel::single:
            return 37;
        case Wheel::double_zero:
            return 38;
        case Wheel::triple_zero:
            return 39;
    }
    return 37;
}

std::vector<int> zeros_of(Wheel wheel) {
    std::vector<int> out{0};
    // The zeros after 0 are numbered from 37 up to the wheel's pocket count, so on a single-zero
    // wheel (37 pockets) the loop does not run.
    for (int p = double_zero; p < pockets_on(wheel); ++p) out.push_back(p);
    return out;
}

bool is_zero(int pocket) noexcept { return pocket == 0 || pocket >= double_zero; }

std::string pocket_name(int pocket) {
    if (pocket == double_zero) return "00";
    if (pocket == triple_zero) return "000";
    return std::to_string(pocket);
}

std::optional<Kind> kind_named(std::string_view name) {
    for (const Shape& s : shapes)
        if (s.name == name) return s.kind;
    return std::nullopt;
}

std::string kind_names() {
    return odds::quoted(shapes, [](const Shape& s) { return s.name; });
}

// Relies on the even-money kinds standing together in `Kind`, from red to high.
bool even_money(Kind kind) noexcept { return kind >= Kind::red && kind <= Kind::high; }

std::optional<Pockets> fixed_pockets(Kind kind, Wheel wheel) {
    switch (kind) {
        case Kind::red:
            return numbers_where(red);
        case Kind::black:
            // "Not red" is enough for black only because `numbers_where` never offers a zero.
            return numbers_where([](int n) { return !red(n); });
        case Kind::odd:
            return numbers_where([](int n) { return n % 2 == 1; });
        case Kind::even:
            return numbers_where([](int n) { return n % 2 == 0; });
        case Kind::low:
            return numbers_where([](int n) { return n <= 18; });
        case Kind::high:
            return numbers_where([](int n) { return n > 18; });
        case Kind::top_line:
            if (wheel == Wheel::single) return set_of(0, 1, 2, 3);
            if (wheel == Wheel::double_zero) return set_of(0, double_zero, 1, 2, 3);
            return std::nullopt;  // a triple-zero layout has no top line
        default:
            return std::nullopt;
    }
}

std::string problem(Kind kind, Pockets pockets, Wheel wheel) {
    const std::vector<Pockets> valid = forms(kind, wheel);
    // Whole masks are compared, so a pocket missing or one too many fails.
    if (std::find(valid.begin(), valid.end(), pockets) != valid.end()) return {};
    const std::string layout = std::string(wheel_word(wheel)) + " layout";
    if (valid.empty()) return "there is no " + std::string(name_of(kind)) + " on a " + layout;
    std::string named;
    for (int i = 0; i < most_pockets; ++i) {
        // Maps i = 0, 1, 2 to pockets 0, 37, 38 and i = 3 to 38 to pockets 1 to 36.
        const int p = i < 3 ? (i == 0 ? 0 : double_zero + i - 1) : i - 2;  // the zeros first
        if ((pockets & bit(p)) == 0) continue;
        if (!named.empty()) named += ", ";
        named += pocket_name(p);
    }
    // Every form of a kind covers the same number of pockets, so the first speaks for all.
    const auto size = std::popcount(valid.front());
    if (named.empty()) named = "no pockets";
    return "pockets " + named + " do not form a " + std::string(name_of(kind)) + " on a " + layout + " (a " +
           std::string(name_of(kind)) + " covers " + std::to_string(size) + (size == 1 ? " pocket)" : " pockets)");
}

double edge(Kind kind, Wheel wheel, Rule rule) {
    const std::vector<Pockets> valid = forms(kind, wheel);
    if (valid.empty()) return std::numeric_limits<double>::quiet_NaN();
    const auto n = static_cast<double>(pockets_on(wheel));
    const double zeros = n - 36;
    // The expected return per unit staked, the stake included: a straight bet on a single zero
    // gives 1 * 36 / 37, an edge of 1/37.
    double back = std::popcount(valid.front()) * static_cast<double>(pays(kind, wheel) + 1) / n;
    if (even_money(kind)) {
        // A held stake comes back on a win (18 pockets), then per the variant on a zero.
        double held = 0;
        switch (rule) {
            case Rule::none:
                break;
            case Rule::la_partage:
                held = 0.5;
                break;
            case Rule::en_prison_lost:
                // Only a win on the next spin frees the stake: on a single zero the edge is 1/37 *
                // (1 - 18/37), about 1.39%.
                held = 18 / n;
                break;
            case Rule::en_prison_halved:
                // With n = 36 + zeros this comes to one half on every wheel, the same as la
                // partage.
                held = 18 / n + zeros / n / 2;
                break;
            case Rule::en_prison_held:
                // The held value h solves h = 18/n + zeros/n * h, as a further zero only repeats
                // the wait; n - zeros is 36, so h is one half here too.
                held = 18 / (n - zeros);
                break;
        }
        back += zeros / n * held;
    }
    return 1 - back;
}

std::optional<Rule> rule_named(std::string_view name) { return value_named(rule_table, name); }

std::string rule_names() { return quoted(rule_table); }

// Relies on the three en prison variants coming last in `Rule`; a new rule placed after them would
// count as one.
bool en_prison(Rule rule) noexcept { return rule >= Rule::en_prison_lost; }
bool halves(Rule rule) noexcept { return rule == Rule::la_partage || rule == Rule::en_prison_halved; }

}  // namespace odds::steps
