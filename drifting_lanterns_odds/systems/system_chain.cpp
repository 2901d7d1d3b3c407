#include "drifting_lanterns_odds/systems/system_chain.hpp"

#include <Eigen/SparseCore>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "drifting_lanterns_odds/sparse_lu.hpp"
#include "drifting_lanterns_odds/systems/levels.hpp"
#include "drifting_lanterns_odds/systems/oscars_grind.hpp"
#include "drifting_lanterns_odds/systems/size.hpp"
#include "drifting_lanterns_odds/systems/state_table.hpp"
#include "drifting_lanterns_odds/systems/sweeps.hpp"
#include "drifting_lanterns_odds/systems/tail.hpp"

namespace odds::systems {

// Each system's structure, and why its route:
// - oscars-grind: series with a fixed start, entered at their root (oscars_grind.hpp): by
//   levels, one series at a time.
// - dalembert: f = balance + k(k - 1) / 2 is kept by a loss (k + 1) and raised by one by a
//   placed win (k - 1): with "stop" no state recurs, every component is a lone state. A cut
//   stake (cap) or a restart moves f back and closes one large component, swept in the
//   order of (f, k).
// - fibonacci: g = balance + F(i + 1) - 1 is kept by a loss and by a win from i >= 2 and
//   raised by one by a win from i < 2 (a series won): levels like Oscar's Grind's, but of
//   a few states each (the index passes the limits within a few losses), left to the
//   components.
// - martingale, grand-martingale: a loss doubles the stake, a win ends the series one unit
//   up: with "stop" no state recurs; a cut or restarted stake closes small cycles.
// - flat, bold, paroli, 1-3-2-6: a few places per balance, the balance a random walk: one
//   component, banded in the order of the keys, factorised whole.

namespace {

constexpr std::uint32_t tick_every = 1U << 14;
using Chain = FoundChain;

// A state packed in 64 bits: the balance above the floor plus one (so that no key is 0) in
// the high bits, the two counts of the progression's place below.
class Packer {
public:
    static constexpr int balance_bits = 22;
    static constexpr int count_bits = 21;

    explicit Packer(const Terms& terms) : floor_(terms.floor) {
        static_assert(widest_system_range < (std::int64_t{1} << balance_bits) - 1);
        if (terms.target - terms.floor > widest_system_range) throw TooWide(widest_system_range);
    }

    std::uint64_t pack(std::int64_t balance, const Position& p) const {
        constexpr std::int64_t widest = (std::int64_t{1} << count_bits) - 1;
        if (p.a > widest || p.b > widest)
            throw TooLarge(std::string("the progression climbs too far for its key at this base unit: ") + what_to_change, 0,
                           0, static_cast<std::uint64_t>(widest));
        return (static_cast<std::uint64_t>(balance - floor_ + 1) << (2 * count_bits)) |
               (static_cast<std::uint64_t>(p.a) << count_bits) | static_cast<std::uint64_t>(p.b);
    }
    std::int64_t balance(std::uint64_t key) const noexcept {
        return static_cast<std::int64_t>(key >> (2 * count_bits)) + floor_ - 1;
    }
    static Position position(std::uint64_t key) noexcept {
        constexpr std::uint64_t mask = (std::uint64_t{1} << count_bits) - 1;
        return {static_cast<std::int64_t>((key >> count_bits) & mask), static_cast<std::int64_t>(key & mask)};
    }

private:
    std::int64_t floor_;
};

class Explorer {
public:
    Explorer(const Rule& rule, const Packer& packer, Chain& chain, std::uint64_t max_states, const Tick& tick)
        : rule_(rule), packer_(packer), c_(chain), max_states_(max_states), tick_(tick), runaway_(rule.runaway_index()),
          bound_(system_size(rule).states) {}

    // Every state reachable from `start`, which goes on.
    void from(const Placement& start) {
        add(0, start);
        std::uint32_t until_tick = tick_every;
        std::size_t walked = 0;
        while (walked < pending_.size()) {  // it grows while it is walked
            if (--until_tick == 0) {
                until_tick = tick_every;
                tick_(c_.table.size(), 2 * std::max<std::uint64_t>(c_.table.size(), std::min(max_states_, bound_)));
            }
            const std::uint32_t v = pending_[walked++];
            const std::uint64_t key = c_.table.key(v);
            const std::int64_t balance = packer_.balance(key);
            const Placement here = rule_.place(balance, packer_.position(key));
            for (const bool won : {true, false}) {
                const std::int64_t to = won ? balance + here.stake * rule_.terms().pays : balance - here.stake;
                const Position p = rule_.after(here.position, won, here.wanted, here.stake);
                c_.next[v][won ? 0 : 1] = target(to, p);
            }
        }
        std::vector<std::uint32_t>().swap(pending_);
    }

private:
    std::uint32_t target(std::int64_t balance, const Position& p) {
        if (balance >= rule_.terms().target) return end(balance, End::goal);
        const Placement placed = rule_.place(balance, p);
        if (placed.end != End::none) return end(balance, placed.end);
        return add(balance, placed);
    }

    std::uint32_t end(std::int64_t balance, End how) {
        const auto [at, added] = end_numbers_.try_emplace({balance, how}, static_cast<std::uint32_t>(c_.ends.size()));
        if (added) c_.ends.emplace_back(balance, how);
        return ends_flag | at->second;
    }

    std::uint32_t add(std::int64_t balance, const Placement& placed) {
        bool added = false;
        const std::uint32_t id = c_.table.insert(packer_.pack(balance, placed.position), added);
        if (added) {
            if (c_.table.size() > max_states_) throw TooManyStates(max_states_);
            if (placed.position.a > runaway_) throw Endless(rule_.endless());
            c_.stake.push_back(static_cast<std::uint32_t>(placed.stake));
            c_.next.push_back({0, 0});
            pending_.push_back(id);
        }
        return id;
    }

    const Rule& rule_;
    const Packer& packer_;
    Chain& c_;
    std::uint64_t max_states_;
    const Tick& tick_;
    std::int64_t runaway_;
    std::uint64_t bound_;  // on the states, for the progress told
    std::vector<std::uint32_t> pending_;
    std::map<std::pair<std::int64_t, End>, std::uint32_t> end_numbers_;
};

// Tarjan's strongly connected components, without recursion. Returns the states component
// by component, successors first, and sets component[v].
std::vector<std::uint32_t> components_of(const Chain& c, std::vector<std::uint32_t>& component,
                                         const std::function<void()>& tick) {
    std::uint32_t until_tick = tick_every;
    const std::size_t n = c.next.size();
    constexpr std::uint32_t unseen = StateTable::absent;
    std::vector<std::uint32_t> index(n, unseen), low(n, 0), order, open;
    component.assign(n, unseen);
    order.reserve(n);
    struct Frame {
        std::uint32_t v;
        std::uint32_t edge;
    };
    std::vector<Frame> path;
    std::uint32_t counter = 0, components = 0;
    index[0] = low[0] = counter++;
    open.push_back(0);
    path.push_back({0, 0});
    while (!path.empty()) {
        if (--until_tick == 0) {
            until_tick = tick_every;
            tick();
        }
        Frame& f = path.back();
        const std::uint32_t v = f.v;
        if (f.edge < 2) {
            const std::uint32_t w = c.next[v][f.edge++];
            if ((w & ends_flag) != 0) continue;
            if (index[w] == unseen) {
                index[w] = low[w] = counter++;
                open.push_back(w);
                path.push_back({w, 0});  // invalidates `f`
            } else if (component[w] == unseen) {
                low[v] = std::min(low[v], index[w]);
            }
            continue;
        }
        path.pop_back();
        if (!path.empty()) low[path.back().v] = std::min(low[path.back().v], low[v]);
        if (low[v] == index[v]) {
            std::uint32_t w = 0;
            do {
                w = open.back();
                open.pop_back();
                component[w] = components;
                order.push_back(w);
            } while (w != v);
            ++components;
        }
    }
    return order;
}

class Flow {
public:
    Flow(const Chain& c, const std::vector<std::uint32_t>& component, double win, bool sweep,
         std::function<void()> tick)
        : c_(c), component_(component), chance_{win, 1.0 - win}, visits_(c.next.size(), 0.0), ends_(c.ends.size(), 0.0),
          sweep_(sweep), tick_(std::move(tick)) {
        visits_[0] = 1.0;
    }

    // The states order[begin, end) of one component, whose inflow is known.
    void through(const std::vector<std::uint32_t>& order, std::size_t begin, std::size_t end) {
        if (end - begin == 1) {  // every spin moves the balance: a lone state has no loop
            spread(order[begin], visits_[order[begin]]);
            return;
        }
        // Numbered by key, balance first; the LU orders its factorisation itself (measured
        // with Eigen's: the natural order is faster on oscars-grind's series but hundreds of
        // times slower on dalembert with a capped stake).
        // Sorted by a rank computed once per state (a look-up per comparison would miss the
        // cache at every step of a large component's sort).
        const auto sorted = [&](auto rank) {
            std::vector<std::pair<decltype(rank(0U)), std::uint32_t>> ranked;
            ranked.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i) {
                if (((i - begin) & 4095) == 4095) tick_();
                ranked.emplace_back(rank(order[i]), order[i]);
            }
            std::sort(ranked.begin(), ranked.end());
            std::vector<std::uint32_t> out;
            out.reserve(ranked.size());
            for (const auto& [r, v] : ranked) out.push_back(v);
            return out;
        };
        std::vector<std::uint32_t> states =
            sweep_ ? sorted([this](std::uint32_t v) {
                // Swept in the order of d'Alembert's invariant f = balance + k(k - 1) / 2, then
                // of k: a loss keeps f and raises k, a placed win raises f by one, so only a
                // cut or a restarted stake moves back.
                const std::uint64_t key = c_.table.key(v);
                const auto k = static_cast<std::uint64_t>(Packer::position(key).a);
                return std::pair{(key >> (2 * Packer::count_bits)) + k * (k - 1) / 2, k};
            })
                   : sorted([this](std::uint32_t v) { return c_.table.key(v); });
        const auto size = static_cast<int>(states.size());
        if (sweep_) {
            sweep_through(states);
            return;
        }
        std::unordered_map<std::uint32_t, int> local;
        local.reserve(states.size());
        for (int i = 0; i < size; ++i) {
            if ((i & 4095) == 4095) tick_();
            local.emplace(states[static_cast<std::size_t>(i)], i);
        }
        // visits = inflow + Q^T visits within the component: (I - Q^T) visits = inflow.
        std::vector<Eigen::Triplet<double>> entries;
        entries.reserve(3 * states.size());
        std::vector<double> x(states.size());  // the inflow, then the visits
        const std::uint32_t here = component_[states[0]];
        for (int from = 0; from < size; ++from) {
            if ((from & 4095) == 4095) tick_();
            const std::uint32_t v = states[static_cast<std::size_t>(from)];
            x[static_cast<std::size_t>(from)] = visits_[v];
            entries.emplace_back(from, from, 1.0);
            for (std::size_t k = 0; k < 2; ++k) {
                const std::uint32_t w = c_.next[v][k];
                if ((w & ends_flag) == 0 && component_[w] == here) entries.emplace_back(local.at(w), from, -chance_[k]);
            }
        }
        ChainLU::Matrix a(size, size);
        a.setFromTriplets(entries.begin(), entries.end());
        std::vector<Eigen::Triplet<double>>().swap(entries);
        const Tick tick = [this](std::uint64_t, std::uint64_t) { tick_(); };
        ChainLU lu(a, tick);
        lu.factorise(a, tick);
        lu.solve(x, tick);
        for (std::size_t i = 0; i < states.size(); ++i) visits_[states[i]] = x[i];
        for (std::size_t i = 0; i < states.size(); ++i) spread(states[i], x[i]);
    }

    const std::vector<double>& ends() const noexcept { return ends_; }
    double spins() const noexcept { return spins_; }
    double staked_units() const noexcept { return staked_; }

private:
    // The same by sweeps (see sweeps.hpp), in the order of the states' keys.
    void sweep_through(const std::vector<std::uint32_t>& states) {
        const std::size_t n = states.size();
        // Each state's number within the component, in an array over the chain's states.
        local_.resize(c_.next.size());
        for (std::size_t i = 0; i < n; ++i) local_[states[i]] = static_cast<std::uint32_t>(i);
        const std::uint32_t here = component_[states[0]];
        InMoves moves;
        moves.build(n, [&](std::size_t i, auto add) {
            if ((i & 4095) == 4095) tick_();
            for (std::size_t k = 0; k < 2; ++k) {
                const std::uint32_t w = c_.next[states[i]][k];
                const bool inside = (w & ends_flag) == 0 && component_[w] == here;
                add(inside ? local_[w] : InMoves::none, chance_[k]);
            }
        });
        std::vector<double> f(n), weight(n), x;
        for (std::size_t i = 0; i < n; ++i) {
            f[i] = visits_[states[i]];
            weight[i] = static_cast<double>(c_.stake[states[i]]);
        }
        visits_of(moves, f, weight, x, tick_);
        for (std::size_t i = 0; i < n; ++i) visits_[states[i]] = x[i];
        for (std::size_t i = 0; i < n; ++i) spread(states[i], x[i]);
    }

    // The visits x of v pass on to the states of later components and out of the chain.
    void spread(std::uint32_t v, double x) {
        spins_ += x;
        staked_ += x * static_cast<double>(c_.stake[v]);
        for (std::size_t k = 0; k < 2; ++k) {
            const std::uint32_t w = c_.next[v][k];
            if ((w & ends_flag) != 0)
                ends_[w & ~ends_flag] += x * chance_[k];
            else if (component_[w] != component_[v])
                visits_[w] += x * chance_[k];
        }
    }

    const Chain& c_;
    const std::vector<std::uint32_t>& component_;
    std::array<double, 2> chance_;
    std::vector<double> visits_;
    std::vector<double> ends_;
    double spins_ = 0;
    double staked_ = 0;
    bool sweep_;
    std::function<void()> tick_;
    std::vector<std::uint32_t> local_;
};

double in_money(const Money& money, std::int64_t units) {
    return static_cast<double>(money.initial_cents + units * money.unit_cents) / 100.0;
}

// The figures from what flowed out of the chain, per end.
Figures figures_of(const Money& money, const std::vector<std::pair<std::int64_t, End>>& ends,
                   const std::vector<double>& mass, double spins, double staked_units, std::uint64_t states) {
    Figures f;
    f.states = states;
    f.expected_spins = spins;
    double total = 0;
    for (const double p : mass) total += p;
    std::map<std::int64_t, double> by_balance;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        // The flow loses no mass but its rounding; the probabilities are scaled to sum to 1.
        const double p = mass[i] / total;
        by_balance[ends[i].first] += p;
        if (ends[i].second == End::goal) f.chance += p;
        if (ends[i].second == End::loss_limit) f.loss_limit_chance += p;
        if (ends[i].second == End::table_limit) f.table_limit_chance += p;
    }
    for (const auto& [units, p] : by_balance) {
        f.final_balances.emplace_back(in_money(money, units), p);
        f.expected_final_balance += p * in_money(money, units);
    }
    f.expected_staked = staked_units * static_cast<double>(money.unit_cents) / 100.0;
    f.median_final_balance = median_of(f.final_balances);
    return f;
}

// The figures of a found chain by its components, each factorised or (`sweep`) swept.
Figures solve_chain(FoundChain& chain, double win, bool sweep, const Money& money, const Tick& tick);

}  // namespace

Figures solve_system(const Rule& rule, const Money& money, std::uint64_t max_states, bool count_first,
                     const Tick& tick) {
    const Terms& terms = rule.terms();
    const Placement start = rule.place(0, rule.first());
    if (terms.target <= 0 || start.end != End::none) return ended_at_start(terms.target <= 0 ? End::goal : start.end, money);
    const Packer packer(terms);
    if (rule.system() == System::oscars_grind) {
        const LevelledFigures solved = solve_levels(OscarsGrindLevels(rule), max_states, count_first, tick);
        Figures out = figures_of(money, solved.ends, solved.mass, solved.spins, solved.staked_units, solved.states);
        out.largest_stake = static_cast<double>(solved.largest_stake * money.unit_cents) / 100.0;
        return out;
    }
    Chain chain;
    bool endless = false;
    try {
        Explorer(rule, packer, chain, max_states, tick).from(start);
    } catch (const Endless&) {
        if (!may_run_away(rule)) throw;
        endless = true;
    }
    if (endless) {  // past the runaway place the levels repeat: solved as such (tail.hpp)
        chain = Chain();
        const LevelledFigures solved = solve_tail(rule, max_states, tick);
        Figures out = figures_of(money, solved.ends, solved.mass, solved.spins, solved.staked_units, solved.states);
        out.largest_stake = static_cast<double>(solved.largest_stake * money.unit_cents) / 100.0;
        return out;
    }
    // D'Alembert's cut or restarted stake closes its chain into one large component whose
    // factors fill in about as n^1.5 (measured); it is swept instead, in linear memory.
    const bool sweep = rule.system() == System::dalembert && terms.when_short != WhenShort::stop;
    return solve_chain(chain, terms.win_chance(), sweep, money, tick);
}

Figures ended_at_start(End how, const Money& money) { return figures_of(money, {{0, how}}, {1.0}, 0.0, 0.0, 0); }

Figures solve_found(FoundChain& chain, double win, const Money& money, const Tick& tick) {
    return solve_chain(chain, win, false, money, tick);
}

namespace {

Figures solve_chain(FoundChain& chain, double win, bool sweep, const Money& money, const Tick& tick) {
    const std::size_t n = chain.next.size();
    chain.table.drop_index();

    std::vector<std::uint32_t> component;
    const std::vector<std::uint32_t> order = components_of(chain, component, [&tick, n] { tick(n, 2 * n); });
    Flow flow(chain, component, win, sweep, [&tick, n] { tick(n, 2 * n); });
    std::uint32_t until_tick = tick_every;
    for (std::size_t end = n; end > 0;) {  // the start's component first
        std::size_t begin = end - 1;
        while (begin > 0 && component[order[begin - 1]] == component[order[end - 1]]) --begin;
        if (until_tick <= end - begin) {
            until_tick = tick_every;
            tick(2 * n - end, 2 * n);
        } else {
            until_tick -= static_cast<std::uint32_t>(end - begin);
        }
        flow.through(order, begin, end);
        end = begin;
    }
    Figures out = figures_of(money, chain.ends, flow.ends(), flow.spins(), flow.staked_units(), n);
    const std::uint32_t largest = *std::max_element(chain.stake.begin(), chain.stake.end());
    out.largest_stake = static_cast<double>(static_cast<std::int64_t>(largest) * money.unit_cents) / 100.0;
    return out;
}

}  // namespace

}  // namespace odds::systems
