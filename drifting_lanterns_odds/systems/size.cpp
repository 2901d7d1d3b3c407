#include "drifting_lanterns_odds/systems/size.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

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

// The capped places' relaxation holds 20 bytes per balance: no more balances than this
// (5 MiB); it stops past this many (balance, place) pairs, a few tenths of a second of
// work, and a game beyond either keeps the closed form's bound.
constexpr std::uint64_t widest_relaxed = std::uint64_t{1} << 18;
constexpr std::uint64_t most_relaxed = std::uint64_t{1} << 20;

// With "cap", a bound on the (balance, place) pairs of d'Alembert or Fibonacci, whose place
// is one number moved by one rule at every balance: per balance b, every place from L(b) up
// to H(b). The interval starts as the first place at balance 0 and is widened until, for
// every b and every place a in [L(b), H(b)], both moves of (b, a) land in the interval of
// their balance (or end the game). The reachable pairs then all lie in the intervals: by
// induction on a path's length, the start does, and a pair in them moves to a pair in them.
// Places past runaway_index() are dropped, as a finite chain never reaches them
// (rules.cpp). The places reached at a balance are found to be a run with few gaps, so the
// bound is close to the count. Each pair is moved once, when its balance's interval first
// takes it in: the work is the bound itself, and past `most_relaxed` pairs (or balances
// past `widest_relaxed`) it gives up (nullopt) for the closed form.
std::optional<std::uint64_t> capped_places(const Rule& rule) {
    const Terms& t = rule.terms();
    const auto range = static_cast<std::uint64_t>(t.target - t.floor - 1);
    if (range > widest_relaxed) return std::nullopt;
    const auto runaway = static_cast<std::uint64_t>(std::max<std::int64_t>(rule.runaway_index(), 0));
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    // Per balance (b - floor - 1), side by side so that a move touches one cache line: the
    // places in the bound, [low, high], and those whose moves have been followed,
    // [moved_low, moved_high] (low none: no place yet).
    struct Places {
        std::uint32_t low = none, high = 0, moved_low = none, moved_high = 0;
        bool queued = false;
    };
    std::vector<Places> at(range);
    std::vector<std::uint32_t> pending;
    const auto widen = [&](std::int64_t balance, std::uint64_t place) {
        if (balance >= t.target || balance <= t.floor || place > runaway) return;
        const auto b = static_cast<std::size_t>(balance - t.floor - 1);
        const auto a = static_cast<std::uint32_t>(place);
        Places& p = at[b];
        if (p.low != none && a >= p.low && a <= p.high) return;
        p.low = std::min(p.low, a);
        p.high = std::max(p.high, a);
        if (!p.queued) {
            p.queued = true;
            pending.push_back(static_cast<std::uint32_t>(b));
        }
    };
    std::uint64_t work = 0;
    const auto follow = [&](std::int64_t balance, std::uint32_t place) {
        const Placement p = rule.place(balance, Position{place, 0});
        if (p.end != End::none) return;
        widen(balance + p.stake * t.pays, static_cast<std::uint64_t>(rule.after(p.position, true, p.wanted, p.stake).a));
        widen(balance - p.stake, static_cast<std::uint64_t>(rule.after(p.position, false, p.wanted, p.stake).a));
    };
    widen(0, static_cast<std::uint64_t>(rule.first().a));
    while (!pending.empty()) {
        const std::uint32_t b = pending.back();
        pending.pop_back();
        Places& p = at[b];
        p.queued = false;
        const std::int64_t balance = t.floor + 1 + static_cast<std::int64_t>(b);
        // The places new since the last visit: below the followed run, and above it.
        const std::uint32_t low = p.low, high = p.high;
        const bool first_time = p.moved_low == none;
        const std::uint32_t below = first_time ? high + 1 : p.moved_low, above = first_time ? high + 1 : p.moved_high + 1;
        work += (below - low) + (high + 1 - above);
        if (work > most_relaxed) return std::nullopt;
        p.moved_low = low;
        p.moved_high = high;
        for (std::uint32_t a = low; a < below; ++a) follow(balance, a);
        for (std::uint32_t a = above; a <= high; ++a) follow(balance, a);
    }
    std::uint64_t states = 0;
    for (const Places& p : at)
        if (p.low != none) states += p.high - p.low + 1;
    return states;
}

// The places in the progression a state at a balance can hold, `most` the largest stake
// a state there holds and `runaway` the place past which a capped chain is endless.
std::uint64_t places_at(const Rule& rule, std::uint64_t most, bool must_fit, std::uint64_t runaway) {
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
    return places;
}

// The bytes a solve holds per state: by walk order when it is acyclic, by sweeps, or by LU.
std::uint64_t per_state_bytes(const Rule& rule) {
    const WhenShort when_short = rule.terms().when_short;
    switch (rule.system()) {
        case System::martingale:
        case System::grand_martingale:
        case System::fibonacci:
            return when_short == WhenShort::stop ? acyclic_state : factorised_state;
        case System::dalembert:
            return when_short == WhenShort::stop ? acyclic_state : swept_state;
        default:
            return factorised_state;
    }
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
    for (std::uint64_t r = 1; r <= range; ++r) {
        const std::uint64_t most = must_fit ? std::min(r, table) : range + 1;  // the largest stake a state holds
        const std::uint64_t places = places_at(rule, most, must_fit, runaway);
        size.states = saturating_add(size.states, places);
    }
    if (!must_fit && (rule.system() == System::dalembert || rule.system() == System::fibonacci)) {
        // The closed form above counts every place up to the runaway at every balance, six
        // to ten times the pairs reached; the relaxation's bound is within a few percent.
        if (const std::optional<std::uint64_t> relaxed = capped_places(rule)) size.states = *relaxed;
    }
    size.levels = 1;
    size.largest_level = size.states;
    size.bytes = saturating_add(saturating_mul(size.states, per_state_bytes(rule)), ends);
    if (!must_fit) size.bytes = saturating_add(size.bytes, tail_bytes(rule));  // levels past a runaway (tail.hpp)
    return size;
}

}  // namespace odds::systems
