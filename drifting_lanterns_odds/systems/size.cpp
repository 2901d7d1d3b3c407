#include "drifting_lanterns_odds/systems/size.hpp"

#include <algorithm>

#include "drifting_lanterns_odds/systems/tail.hpp"

namespace odds::systems {

namespace {

// Bytes a solve holds per state, measured as peak resident memory less the import's on
// games of 0.4 to 7.7 million states: a chain found by hashing and factorised by
// components (560 to 740 bytes a state for flat, Paroli and 1-3-2-6, 645 for a restarted
// martingale), the same chain without cycles (85), or swept (d'Alembert cut or
// restarted: 80 to 150); a level's walk and sweeps (Oscar's Grind: its largest level's
// states, 100 to 200 bytes each) and each level's record.
constexpr std::uint64_t factorised_state = 800;
constexpr std::uint64_t acyclic_state = 128;
constexpr std::uint64_t swept_state = 200;
constexpr std::uint64_t level_state = 256;
constexpr std::uint64_t level_record = 64;
constexpr std::uint64_t record_exit = 24;
constexpr std::uint64_t end_entry = 64;  // a node of the ends' map, per end balance and way

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > ~b ? ~std::uint64_t{0} : a + b; }
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > ~std::uint64_t{0} / b ? ~std::uint64_t{0} : a * b;
}

// Sum over m = 1..n of min(ceil(m / p), t).
std::uint64_t ceil_steps(std::uint64_t n, std::uint64_t p, std::uint64_t t) {
    const std::uint64_t flat_from = saturating_mul(p, t);  // ceil(m / p) >= t from here on
    const std::uint64_t k = std::min(n, flat_from);
    const std::uint64_t q = k / p, s = k % p;
    const std::uint64_t rising = p * q * (q + 1) / 2 + s * (q + 1);
    return rising + (n > k ? (n - k) * t : 0);
}

// Sum over j = 1..n of min(j, t).
std::uint64_t up_to(std::uint64_t n, std::uint64_t t) {
    return n <= t ? n * (n + 1) / 2 : t * (t + 1) / 2 + (n - t) * t;
}

// The states of Oscar's Grind's level with `rows` depths: stakes a <= ceil((d + 1) / pays)
// at depth d, and a <= min(room, table) when the stake must fit (stop, restart).
std::uint64_t grind_level(std::uint64_t rows, std::uint64_t pays, std::uint64_t table, bool must_fit) {
    if (!must_fit) return ceil_steps(rows, pays, ~std::uint64_t{0} / (pays + 1));
    // With m = d + 1, the room is rows + 1 - m: ceil(m / p) rises, the room falls; they
    // cross at the least m with ceil(m / p) >= rows + 1 - m, within (p rows / (p + 1), ...].
    std::uint64_t m = pays * rows / (pays + 1);
    while (m > 1 && (m - 1 + pays - 1) / pays >= rows + 2 - m) --m;
    while (m <= rows && (m + pays - 1) / pays < rows + 1 - m) ++m;
    return ceil_steps(m - 1, pays, table) + up_to(rows + 1 - m, table);
}

}  // namespace

Size system_size(const Rule& rule) {
    const Terms& t = rule.terms();
    Size size;
    if (t.target <= 0 || rule.place(0, rule.first()).end != End::none) return size;
    if (t.target - t.floor > widest_system_range) throw TooWide(widest_system_range);
    const auto range = static_cast<std::uint64_t>(t.target - t.floor - 1);  // balances where it goes on
    const auto table = static_cast<std::uint64_t>(std::min<std::int64_t>(t.table_max, t.target - t.floor));
    const auto pays = static_cast<std::uint64_t>(t.pays);
    const bool must_fit = t.when_short != WhenShort::cap;
    const std::uint64_t ends = 3 * (range + static_cast<std::uint64_t>(t.pays) * table + 1) * end_entry;
    if (rule.system() == System::oscars_grind) {
        const std::int64_t lowest = t.when_short == WhenShort::restart ? t.floor + 1 : 0;
        for (std::int64_t level = lowest; level < t.target; ++level) {
            const std::uint64_t states = grind_level(static_cast<std::uint64_t>(level - t.floor), pays, table, must_fit);
            size.states = saturating_add(size.states, states);
            size.largest_level = std::max(size.largest_level, states);
            ++size.levels;
        }
        const std::uint64_t rows = range + 1, box = rows * ((rows + pays - 1) / pays);
        size.bytes = saturating_add(saturating_mul(size.largest_level, level_state),
                                    std::min<std::uint64_t>(box, std::uint64_t{1} << 22) * 4 +
                                        size.levels * (level_record + record_exit * rows) + ends);
        return size;
    }
    // Per balance (its room r above the floor, 1..range), the places in the progression a
    // state there can hold.
    const auto runaway = static_cast<std::uint64_t>(std::max<std::int64_t>(rule.runaway_index(), 0)) + 1;
    std::uint64_t per_state = factorised_state;
    for (std::uint64_t r = 1; r <= range; ++r) {
        const std::uint64_t most = must_fit ? std::min(r, table) : range + 1;  // the largest stake a state holds
        std::uint64_t places = 1;
        switch (rule.system()) {
            case System::flat:
            case System::bold:
            case System::oscars_grind:
                break;
            case System::paroli:
                places = 3;
                break;
            case System::one_three_two_six:
                places = 4;
                break;
            case System::martingale:
            case System::grand_martingale: {
                places = 0;
                for (std::uint64_t k = 1; k <= most; k = rule.system() == System::martingale ? 2 * k : 2 * k + 1) ++places;
                if (!must_fit) ++places;  // the doubling's stop past every limit
                break;
            }
            case System::fibonacci: {
                places = 0;
                for (std::uint64_t f = 1, next = 1; f <= most; ++places) {  // F(i), F(i + 1)
                    const std::uint64_t after = f + next;
                    f = next;
                    next = after;
                }
                if (!must_fit) places = runaway;
                break;
            }
            case System::dalembert:
                places = must_fit ? most : runaway;
                break;
        }
        size.states = saturating_add(size.states, places);
    }
    switch (rule.system()) {
        case System::martingale:
        case System::grand_martingale:
        case System::fibonacci:
            if (t.when_short == WhenShort::stop) per_state = acyclic_state;
            break;
        case System::dalembert:
            per_state = t.when_short == WhenShort::stop ? acyclic_state : swept_state;
            break;
        default:
            break;
    }
    size.levels = 1;
    size.largest_level = size.states;
    size.bytes = saturating_add(saturating_mul(size.states, per_state), ends);
    if (!must_fit) size.bytes = saturating_add(size.bytes, tail_bytes(rule));  // levels past a runaway (tail.hpp)
    return size;
}

}  // namespace odds::systems
