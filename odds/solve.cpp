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

namespace {

// The expected visits of each state, flowing from the start through the components in
// topological order, and what flows out of the chain.
class Flow {
public:
    Flow(const Game& game, const StateKey& packer, Components& c)
        : game_(game), packer_(packer), c_(c), visits_(c.table.size(), 0.0) {
        visits_[0] = 1.0;
    }

    // The component of order[begin, end), whose inflow is known.
    void through(std::size_t begin, std::size_t end) {
        const std::uint32_t component = c_.low[c_.order[begin]];
        if (end - begin == 1) {
            // A lone state has no move to itself: every spin changes the balance.
            const std::uint32_t v = c_.order[begin];
            spread(v, visits_[v], component);
            return;
        }
        // Numbered by key, that is by balance first: in that order the factors stay sparse
        // without a fill-reducing ordering, which on these components costs more than it
        // saves (measured: ascending keys in the natural order factor several times faster
        // than COLAMD or AMD; descending keys many times slower).
        const auto first = c_.order.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto last = c_.order.begin() + static_cast<std::ptrdiff_t>(end);
        std::sort(first, last, [this](std::uint32_t a, std::uint32_t b) { return c_.table.key(a) < c_.table.key(b); });
        const auto size = static_cast<int>(end - begin);
        local_.clear();
        for (std::size_t i = begin; i < end; ++i) local_.emplace(c_.order[i], static_cast<int>(i - begin));
        // visits = inflow + Q^T visits within the component: (I - Q^T) visits = inflow.
        entries_.clear();
        Eigen::VectorXd inflow(size);
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t v = c_.order[i];
            const auto from = static_cast<int>(i - begin);
            inflow[from] = visits_[v];
            entries_.emplace_back(from, from, 1.0);
            const int count = moves_from(game_, packer_.unpack(c_.table.key(v)), moves_);
            for (int k = 0; k < count; ++k) {
                const std::uint32_t w = c_.next[v][static_cast<std::size_t>(k)];
                if (moves_[static_cast<std::size_t>(k)].end == End::none && c_.low[w] == component)
                    entries_.emplace_back(local_.at(w), from, -moves_[static_cast<std::size_t>(k)].chance);
            }
        }
        Eigen::SparseMatrix<double> a(size, size);
        a.setFromTriplets(entries_.begin(), entries_.end());
        lu_.compute(a);
        if (lu_.info() != Eigen::Success) throw std::runtime_error("a component of the chain could not be solved");
        const Eigen::VectorXd x = lu_.solve(inflow);
        for (std::size_t i = begin; i < end; ++i) spread(c_.order[i], x[static_cast<int>(i - begin)], component);
    }

    const Ends& ends() const noexcept { return ends_; }
    double spins() const noexcept { return spins_; }

private:
    // The visits x of v pass on to the states of later components and out of the chain.
    void spread(std::uint32_t v, double x, std::uint32_t component) {
        spins_ += x;
        const int count = moves_from(game_, packer_.unpack(c_.table.key(v)), moves_);
        for (int i = 0; i < count; ++i) {
            const Move& m = moves_[static_cast<std::size_t>(i)];
            if (m.end != End::none) {
                ends_[m.to.balance][static_cast<std::size_t>(m.end)] += x * m.chance;
                continue;
            }
            const std::uint32_t w = c_.next[v][static_cast<std::size_t>(i)];
            if (c_.low[w] != component) visits_[w] += x * m.chance;
        }
    }

    const Game& game_;
    const StateKey& packer_;
    Components& c_;
    std::vector<double> visits_;
    Ends ends_;
    double spins_ = 0;
    std::array<Move, 3> moves_{};
    std::unordered_map<std::uint32_t, int> local_;
    std::vector<Eigen::Triplet<double>> entries_;
    Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::NaturalOrdering<int>> lu_;
};

}  // namespace

Figures solve(const Game& game, std::uint64_t max_states, std::uint64_t expected, const Tick& tick) {
    const End at_start = game.end_at(0, 1);
    if (at_start != End::none) {
        Ends ends;
        ends[0][static_cast<std::size_t>(at_start)] = 1.0;
        return figures_of(game, ends, 0.0, 0);
    }
    check_width(game);
    const StateKey packer(game.lowest());
    Components c(static_cast<std::size_t>(std::min(expected + expected / 8, max_states)));
    find_components(game, packer, c, max_states, expected, tick);
    const std::size_t n = c.table.size();
    c.table.drop_index();

    Flow flow(game, packer, c);
    std::uint32_t until_tick = tick_every;
    for (std::size_t end = n; end > 0;) {
        const std::uint32_t component = c.low[c.order[end - 1]];
        std::size_t begin = end - 1;
        while (begin > 0 && c.low[c.order[begin - 1]] == component) --begin;
        if (until_tick <= end - begin) {
            until_tick = tick_every;
            tick(2 * n - end, 2 * n);
        } else {
            until_tick -= static_cast<std::uint32_t>(end - begin);
        }
        flow.through(begin, end);
        end = begin;
    }
    return figures_of(game, flow.ends(), flow.spins(), n);
}

namespace {

// Visits every state the game can reach from its start once, depth first, calling
// `on_state` on each; false when more than `limit` states turn up (the walk stops there).
template <class OnState>
bool walk_states(const Game& game, std::uint64_t limit, const Tick& tick, StateTable& table, OnState on_state) {
    const StateKey packer(game.lowest());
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
        const State s = packer.unpack(table.key(pending.back()));
        pending.pop_back();
        on_state(s);
        const int count = moves_from(game, s, moves);
        for (int i = 0; i < count; ++i) {
            const Move& m = moves[static_cast<std::size_t>(i)];
            if (m.end != End::none) continue;
            const std::uint32_t w = table.insert(packer.pack(m.to), added);
            if (added) {
                if (table.size() > limit) return false;
                pending.push_back(w);
            }
        }
    }
    return true;
}

}  // namespace

std::uint64_t count_states(const Game& game, std::uint64_t limit, const Tick& tick) {
    if (game.end_at(0, 1) != End::none) return 0;
    check_width(game);
    StateTable table;
    return walk_states(game, limit, tick, table, [](const State&) {}) ? table.size() : limit + 1;
}

std::vector<std::pair<std::int64_t, std::int64_t>> step_downs_met(const Game& game, std::uint64_t max_states,
                                                                  const Tick& tick) {
    std::set<std::pair<std::int64_t, std::int64_t>> met;
    if (game.end_at(0, 1) != End::none) return {};
    check_width(game);
    StateTable table;
    // The wins from step 3 on that leave the balance short of the cycle's start.
    const auto note_step_downs = [&](const State& s) {
        if (s.step < 3) return;
        const std::int64_t after_stake = s.balance - strategy::progression::stake_units(s.step);
        for (const bool middle : {false, true}) {
            const std::int64_t shortfall = s.cycle_start - (after_stake + strategy::progression::payout_units(s.step, middle));
            if (shortfall > 0)
                met.emplace(shortfall, strategy::progression::step_covering(shortfall * game.unit_cents(), game.unit_cents()));
        }
    };
    if (!walk_states(game, max_states, tick, table, note_step_downs)) throw TooManyStates(table.size());
    return {met.begin(), met.end()};
}

}  // namespace odds
