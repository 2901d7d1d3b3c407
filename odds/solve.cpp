#include "odds/solve.hpp"

#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>

#include "odds/chain.hpp"
#include "odds/state_table.hpp"
#include "strategy/progression.hpp"

namespace odds {

namespace {

constexpr std::uint32_t tick_every = 1U << 14;
constexpr std::uint32_t done_flag = 1U << 31;  // in `low`: the state's component is known

void check_width(const Game& game) {
    if (game.highest() - game.lowest() > StateKey::widest)
        throw std::length_error("the range of balances is too wide for the base unit");
}

// The chain's states, found from the start, with Tarjan's numbering: a state's number is
// the order in which it was found; `low` ends up holding done_flag | its component, and
// `order` lists the states component by component, successors first.
// `next` holds, per state, the number of the state each of its moves leads to (absent for
// a move that ends the game), so that the solve needs no look-ups.
struct Components {
    StateTable table;
    std::vector<std::uint32_t> low;
    std::vector<std::uint32_t> order;
    std::vector<std::array<std::uint32_t, 3>> next;

    explicit Components(std::size_t expected) : table(expected) {
        low.reserve(expected);
        order.reserve(expected);
        next.reserve(expected);
    }
};

void find_components(const Game& game, const StateKey& packer, Components& c, std::uint64_t max_states,
                     std::uint64_t expected, const Tick& tick) {
    struct Frame {
        std::uint32_t id;
        std::uint32_t next;  // the next move to follow
    };
    std::vector<Frame> path;
    std::vector<std::uint32_t> open;  // Tarjan's stack: found, component not yet known
    std::uint32_t components = 0;
    std::uint32_t until_tick = tick_every;
    std::array<Move, 3> moves{};

    const auto enter = [&](std::uint32_t id) {
        if (c.table.size() > max_states) throw TooManyStates(c.table.size());
        c.low.push_back(id);
        c.next.push_back({StateTable::absent, StateTable::absent, StateTable::absent});
        open.push_back(id);
        path.push_back({id, 0});
    };
    bool added = false;
    enter(c.table.insert(packer.pack(State{}), added));

    while (!path.empty()) {
        if (--until_tick == 0) {
            until_tick = tick_every;
            tick(c.table.size(), 2 * std::max<std::uint64_t>(expected, c.table.size()));
        }
        Frame& frame = path.back();
        const std::uint32_t v = frame.id;
        const int count = moves_from(game, packer.unpack(c.table.key(v)), moves);
        bool descended = false;
        while (frame.next < static_cast<std::uint32_t>(count)) {
            const std::uint32_t k = frame.next++;
            const Move& move = moves[k];
            if (move.end != End::none) continue;
            const std::uint32_t w = c.table.insert(packer.pack(move.to), added);
            c.next[v][k] = w;
            if (added) {
                enter(w);  // invalidates `frame`
                descended = true;
                break;
            }
            if ((c.low[w] & done_flag) == 0) c.low[v] = std::min(c.low[v], w);
        }
        if (descended) continue;
        path.pop_back();
        if (c.low[v] == v) {  // v roots a component: it is all of `open` from v up
            std::uint32_t w = 0;
            do {
                w = open.back();
                open.pop_back();
                c.low[w] = done_flag | components;
                c.order.push_back(w);
            } while (w != v);
            ++components;
        } else if (!path.empty()) {
            std::uint32_t& parent = c.low[path.back().id];
            parent = std::min(parent, c.low[v]);
        }
    }
}

// What flows out of the chain, per end balance (in units) and way of ending.
using Ends = std::map<std::int64_t, std::array<double, 3>>;

Figures figures_of(const Game& game, const Ends& ends, double spins, std::uint64_t states) {
    Figures f;
    f.states = states;
    f.expected_spins = spins;
    double total = 0;
    for (const auto& [units, by_end] : ends) {
        const double p = by_end[0] + by_end[1] + by_end[2];
        total += p;
    }
    for (const auto& [units, by_end] : ends) {
        const double balance =
            static_cast<double>(game.initial_cents() + units * game.unit_cents()) / 100.0;
        // The flow loses no mass but its rounding; the probabilities are scaled to sum to 1.
        const double p = (by_end[0] + by_end[1] + by_end[2]) / total;
        f.chance += by_end[0] / total;
        f.loss_limit_chance += by_end[1] / total;
        f.table_limit_chance += by_end[2] / total;
        f.expected_final_balance += p * balance;
        f.final_balances.emplace_back(balance, p);
    }
    return f;
}

}  // namespace

Figures solve(const Game& game, std::uint64_t max_states, std::uint64_t expected, const Tick& tick) {
    Ends ends;
    const End at_start = game.end_at(0, 1);
    if (at_start != End::none) {
        ends[0][static_cast<std::size_t>(at_start)] = 1.0;
        return figures_of(game, ends, 0.0, 0);
    }
    check_width(game);
    const StateKey packer(game.lowest());
    Components c(static_cast<std::size_t>(std::min(expected + expected / 8, max_states)));
    find_components(game, packer, c, max_states, expected, tick);
    const std::size_t n = c.table.size();
    c.table.drop_index();

    // Expected visits of each state, flowing from the start in topological order.
    std::vector<double> visits(n, 0.0);
    visits[0] = 1.0;
    double spins = 0;
    std::array<Move, 3> moves{};
    std::unordered_map<std::uint32_t, int> local;
    std::vector<Eigen::Triplet<double>> entries;
    Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::COLAMDOrdering<int>> lu;
    std::uint32_t until_tick = tick_every;

    const auto spread = [&](std::uint32_t v, double x, std::uint32_t component) {
        spins += x;
        const int count = moves_from(game, packer.unpack(c.table.key(v)), moves);
        for (int i = 0; i < count; ++i) {
            const Move& m = moves[static_cast<std::size_t>(i)];
            if (m.end != End::none) {
                ends[m.to.balance][static_cast<std::size_t>(m.end)] += x * m.chance;
                continue;
            }
            const std::uint32_t w = c.next[v][static_cast<std::size_t>(i)];
            if (c.low[w] != component) visits[w] += x * m.chance;
        }
    };

    std::size_t end = n;
    while (end > 0) {
        const std::uint32_t component = c.low[c.order[end - 1]];
        std::size_t begin = end - 1;
        while (begin > 0 && c.low[c.order[begin - 1]] == component) --begin;
        if (until_tick <= end - begin) {
            until_tick = tick_every;
            tick(2 * n - end, 2 * n);
        } else {
            until_tick -= static_cast<std::uint32_t>(end - begin);
        }
        if (end - begin == 1) {
            // A lone state has no move to itself: every spin changes the balance.
            const std::uint32_t v = c.order[begin];
            spread(v, visits[v], component);
        } else {
            // visits = inflow + Q^T visits within the component: (I - Q^T) visits = inflow.
            const auto size = static_cast<int>(end - begin);
            local.clear();
            for (std::size_t i = begin; i < end; ++i) local.emplace(c.order[i], static_cast<int>(i - begin));
            entries.clear();
            Eigen::VectorXd inflow(size);
            for (std::size_t i = begin; i < end; ++i) {
                const std::uint32_t v = c.order[i];
                const auto from = static_cast<int>(i - begin);
                inflow[from] = visits[v];
                entries.emplace_back(from, from, 1.0);
                const int count = moves_from(game, packer.unpack(c.table.key(v)), moves);
                for (int k = 0; k < count; ++k) {
                    const Move& m = moves[static_cast<std::size_t>(k)];
                    if (m.end != End::none) continue;
                    const std::uint32_t w = c.next[v][static_cast<std::size_t>(k)];
                    if (c.low[w] == component) entries.emplace_back(local.at(w), from, -m.chance);
                }
            }
            Eigen::SparseMatrix<double> a(size, size);
            a.setFromTriplets(entries.begin(), entries.end());
            lu.compute(a);
            if (lu.info() != Eigen::Success) throw std::runtime_error("a component of the chain could not be solved");
            const Eigen::VectorXd x = lu.solve(inflow);
            for (std::size_t i = begin; i < end; ++i) spread(c.order[i], x[static_cast<int>(i - begin)], component);
        }
        end = begin;
    }
    return figures_of(game, ends, spins, n);
}

std::uint64_t count_states(const Game& game, std::uint64_t limit, const Tick& tick) {
    if (game.end_at(0, 1) != End::none) return 0;
    check_width(game);
    const StateKey packer(game.lowest());
    StateTable table;
    std::vector<std::uint32_t> pending;
    bool added = false;
    pending.push_back(table.insert(packer.pack(State{}), added));
    std::array<Move, 3> moves{};
    std::uint32_t until_tick = tick_every;
    while (!pending.empty()) {
        if (--until_tick == 0) {
            until_tick = tick_every;
            tick(table.size(), limit);
        }
        const std::uint32_t v = pending.back();
        pending.pop_back();
        const int count = moves_from(game, packer.unpack(table.key(v)), moves);
        for (int i = 0; i < count; ++i) {
            const Move& m = moves[static_cast<std::size_t>(i)];
            if (m.end != End::none) continue;
            const std::uint32_t w = table.insert(packer.pack(m.to), added);
            if (added) {
                if (table.size() > limit) return limit + 1;
                pending.push_back(w);
            }
        }
    }
    return table.size();
}

std::vector<std::pair<std::int64_t, std::int64_t>> step_downs_met(const Game& game, std::uint64_t max_states,
                                                                  const Tick& tick) {
    std::set<std::pair<std::int64_t, std::int64_t>> met;
    if (game.end_at(0, 1) != End::none) return {};
    check_width(game);
    const StateKey packer(game.lowest());
    StateTable table;
    std::vector<std::uint32_t> pending;
    bool added = false;
    pending.push_back(table.insert(packer.pack(State{}), added));
    std::uint32_t until_tick = tick_every;
    while (!pending.empty()) {
        if (--until_tick == 0) {
            until_tick = tick_every;
            tick(table.size(), max_states);
        }
        const State s = packer.unpack(table.key(pending.back()));
        pending.pop_back();
        // The wins from step 3 on that leave the balance short of the cycle's start.
        if (s.step >= 3) {
            const std::int64_t after_stake = s.balance - strategy::progression::stake_units(s.step);
            for (const bool middle : {false, true}) {
                const std::int64_t shortfall =
                    s.cycle_start - (after_stake + strategy::progression::payout_units(s.step, middle));
                if (shortfall > 0)
                    met.emplace(shortfall,
                                strategy::progression::step_covering(shortfall * game.unit_cents(), game.unit_cents()));
            }
        }
        std::array<Move, 3> moves{};
        const int count = moves_from(game, s, moves);
        for (int i = 0; i < count; ++i) {
            const Move& m = moves[static_cast<std::size_t>(i)];
            if (m.end != End::none) continue;
            const std::uint32_t w = table.insert(packer.pack(m.to), added);
            if (added) {
                if (table.size() > max_states) throw TooManyStates(table.size());
                pending.push_back(w);
            }
        }
    }
    return {met.begin(), met.end()};
}

}  // namespace odds
