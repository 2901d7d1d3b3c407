#include "drifting_lanterns_odds/systems/levels.hpp"

#include <Eigen/SparseCore>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "drifting_lanterns_odds/eigen_lu.hpp"
#include "drifting_lanterns_odds/sum.hpp"
#include "drifting_lanterns_odds/systems/state_table.hpp"
#include "drifting_lanterns_odds/systems/sweeps.hpp"

namespace odds::systems {

namespace {

constexpr std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();
// The tick is reached after at most this many states' work (walked, swept or counted).
constexpr std::uint32_t tick_every = 1U << 12;
// A level's box is indexed densely up to this many cells (4 bytes each: 16 MiB), hashed beyond.
constexpr std::uint64_t densest_box = std::uint64_t{1} << 22;

struct Record {
    std::int64_t level = 0;
    double spins = 0, staked = 0;                               // per unit of inflow at the root
    std::vector<std::pair<std::int64_t, double>> to_roots;      // (level, chance)
    std::vector<std::pair<std::uint32_t, double>> ends;         // (end's number, chance)
};

class Walker {
public:
    Walker(const Levels& levels, const Tick& tick) : levels_(levels), tick_(tick) {}

    // The states of `level` reached from its root, in the order of their cells.
    void walk(std::int64_t level);
    std::size_t size() const noexcept { return cells_.size(); }
    std::int64_t largest_stake() const noexcept { return largest_; }
    // The levels the last walk leaves to, each once, in order.
    const std::vector<std::int64_t>& exits_to() const noexcept { return sorted_exits_; }
    Record solve();

    // Every end met, numbered in order.
    const std::vector<std::pair<std::int64_t, End>>& ends() const noexcept { return ends_; }
    void count_tick() {
        if (++until_tick_ >= tick_every) {
            until_tick_ = 0;
            tick_(done_, total_);
        }
    }
    // The progress reported: levels walked, out of a bound on the levels to walk.
    void level_done() noexcept { ++done_; }
    std::uint64_t total() const noexcept { return total_; }
    void set_total(std::uint64_t total) noexcept { total_ = total; }

private:
    std::vector<std::pair<std::int64_t, End>> ends_;
    std::uint64_t done_ = 0, total_ = 0;
    std::uint32_t local(std::uint64_t cell);
    std::uint32_t end_number(std::int64_t balance, End how);

    // What one move of a state does (a win's, then a loss's), before the states are
    // ordered: an inner move to a walk number, or an exit (to a level's root, or an end).
    struct Move {
        std::uint32_t to = absent;  // walk number, or absent for an exit
        std::uint32_t exit = 0;     // exit: the level's slot in exit_levels_, or the end's number
        bool to_level = false;
    };
    std::uint32_t exit_slot(std::int64_t level);
    void pair_states();
    // The sweep order and each state's place in it, then the moves into each state in that order.
    void order_states(std::size_t n);
    void gather_moves(std::size_t n);
    // The level's record from the visits solved.
    Record record_of(std::size_t n);

    const Levels& levels_;
    const Tick& tick_;
    std::uint32_t until_tick_ = 0;
    std::int64_t level_ = 0;
    std::vector<std::uint32_t> dense_;     // cell -> walk number, for boxes up to densest_box
    std::unique_ptr<StateTable> hashed_;  // the same for larger boxes
    std::vector<std::uint64_t> cells_;
    std::vector<std::int64_t> stakes_;
    std::vector<std::array<Move, 2>> moves_;
    std::vector<std::int64_t> exit_levels_, sorted_exits_;  // by slot; sorted
    std::unordered_map<std::int64_t, std::uint32_t> exit_slots_;
    std::uint64_t box_ = 0;
    std::unordered_map<std::int64_t, std::uint32_t> end_numbers_;  // by 4 * balance + how
    std::int64_t largest_ = 0;
    // The level in sweep order, each walk number's place in it, and the solve's arrays
    // (kept from level to level).
    std::vector<std::uint32_t> order_, position_;
    SpinMoves in_;
    std::vector<double> f_, weight_, x_, to_roots_, ends_met_;
    std::vector<std::uint8_t> end_met_;
};

std::uint32_t Walker::end_number(std::int64_t balance, End how) {
    const auto [at, added] =
        end_numbers_.try_emplace(4 * balance + static_cast<std::int64_t>(how), static_cast<std::uint32_t>(ends_.size()));
    if (added) ends_.emplace_back(balance, how);
    return at->second;
}

std::uint32_t Walker::exit_slot(std::int64_t level) {
    const auto [at, added] = exit_slots_.try_emplace(level, static_cast<std::uint32_t>(exit_levels_.size()));
    if (added) exit_levels_.push_back(level);
    return at->second;
}

std::uint32_t Walker::local(std::uint64_t cell) {
    if (hashed_) {
        bool added = false;
        const std::uint32_t id = hashed_->insert(cell + 1, added);
        if (added) cells_.push_back(cell);
        return id;
    }
    std::uint32_t& slot = dense_[cell];
    if (slot == absent) {
        slot = static_cast<std::uint32_t>(cells_.size());
        cells_.push_back(cell);
    }
    return slot;
}

void Walker::walk(std::int64_t level) {
    for (const std::uint64_t cell : cells_)
        if (!hashed_) dense_[cell] = absent;
    cells_.clear();
    stakes_.clear();
    moves_.clear();
    exit_levels_.clear();
    exit_slots_.clear();
    level_ = level;
    const std::uint64_t box = levels_.cells(level);
    box_ = box;
    if (box <= densest_box) {
        hashed_.reset();
        if (dense_.size() < box) dense_.resize(box, absent);
    } else {
        hashed_ = std::make_unique<StateTable>();
    }
    local(levels_.root(level));
    // NOLINTNEXTLINE(modernize-loop-convert): cells_ grows while it is walked (local appends)
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        count_tick();
        const std::uint64_t cell = cells_[i];
        const Spin spin = levels_.spin(level, cell);
        stakes_.push_back(spin.stake);
        largest_ = std::max(largest_, spin.stake);
        std::array<Move, 2> moves{};
        for (int k = 0; k < 2; ++k) {
            const Target& t = k == 0 ? spin.won : spin.lost;
            Move& m = moves[static_cast<std::size_t>(k)];
            if (t.end != End::none) {
                m.exit = end_number(t.balance, t.end);
            } else if (t.level != level) {
                if (t.cell != levels_.root(t.level))
                    throw BrokenLevel("the move from " + levels_.describe(level, cell) + " to " +
                                      levels_.describe(t.level, t.cell) +
                                      " enters another level other than at its root: the level-by-level solve "
                                      "does not hold for these rules");
                m.to_level = true;
                m.exit = exit_slot(t.level);
            } else {
                m.to = local(t.cell);  // may grow cells_; `cell` is a copy
            }
        }
        moves_.push_back(moves);
    }
    sorted_exits_ = exit_levels_;
    std::sort(sorted_exits_.begin(), sorted_exits_.end());
}

// Pairs a state with an earlier one when each moves into the other once (Oscar's Grind:
// a loss from a series' last stake and the win that brings it back), so that a sweep
// solves the two together (see SpinMoves): a pair's move back no longer waits a sweep.
void Walker::pair_states() {
    const std::size_t n = size();
    in_.pair.assign(n, 0);
    const auto moves_into = [this](std::size_t from, std::size_t to) {
        int count = 0;
        for (const Move& m : moves_[order_[from]]) count += m.to != absent && position_[m.to] == to ? 1 : 0;
        return count;
    };
    // Puts the move into `w` from `from` last among w's moves in.
    const auto last_from = [this](std::size_t w, std::size_t from) {
        for (std::uint32_t e = in_.first[w]; e < in_.first[w + 1]; ++e)
            if ((in_.in[e] >> 1) == from) std::swap(in_.in[e], in_.in[in_.first[w + 1] - 1]);
    };
    for (std::size_t w = 0; w < n; ++w) {
        if (in_.self[w] != 0) continue;
        for (const Move& m : moves_[order_[w]]) {
            if (m.to == absent) continue;
            const std::size_t u = position_[m.to];
            if (u >= w || in_.pair[u] != 0 || in_.self[u] != 0 || moves_into(w, u) != 1 || moves_into(u, w) != 1)
                continue;
            in_.pair[u] = 1;
            in_.pair[w] = 2;
            last_from(u, w);
            last_from(w, u);
            break;
        }
    }
}

Record Walker::solve() {
    const std::size_t n = size();
    if (n >= SpinMoves::most_states) throw std::runtime_error("a level has too many states to be swept");
    order_states(n);
    gather_moves(n);
    pair_states();
    f_.assign(n, 0.0);
    f_[position_[0]] = 1.0;
    weight_.resize(n);
    for (std::size_t w = 0; w < n; ++w) weight_[w] = static_cast<double>(stakes_[order_[w]]);
    visits_of(in_, f_, weight_, x_, [this] { tick_(done_, total_); });
    return record_of(n);
}

void Walker::order_states(std::size_t n) {
    // The sweep order: by cell (a dense box is read in order; a hashed one is sorted).
    order_.clear();
    if (hashed_) {
        order_.resize(n);
        std::iota(order_.begin(), order_.end(), 0U);
        std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) { return cells_[a] < cells_[b]; });
    } else {
        for (std::uint64_t cell = 0; cell < box_; ++cell)
            if (dense_[cell] != absent) order_.push_back(dense_[cell]);
    }
    position_.resize(n);
    for (std::size_t i = 0; i < n; ++i) position_[order_[i]] = static_cast<std::uint32_t>(i);
}

void Walker::gather_moves(std::size_t n) {
    // The moves into each state, in sweep order (see SpinMoves): a win is move 0, a loss move 1.
    const double win = levels_.win_chance();
    in_.chance = {1.0 - win, win};
    in_.first.assign(n + 1, 0);
    in_.self.assign(n, 0.0);
    in_.out.assign(n, 0.0);
    for (std::size_t w = 0; w < n; ++w) {
        const std::array<Move, 2>& moves = moves_[order_[w]];
        for (std::size_t k = 0; k < 2; ++k) {
            const double chance = in_.chance[k == 0 ? 1 : 0];
            if (moves[k].to == absent) in_.out[w] += chance;
            else if (position_[moves[k].to] == w) in_.self[w] += chance;
            else ++in_.first[position_[moves[k].to] + 1];
        }
    }
    for (std::size_t w = 0; w < n; ++w) in_.first[w + 1] += in_.first[w];
    in_.in.resize(in_.first[n]);
    std::vector<std::uint32_t> fill(in_.first.begin(), in_.first.end() - 1);
    for (std::size_t w = 0; w < n; ++w) {
        const std::array<Move, 2>& moves = moves_[order_[w]];
        for (std::size_t k = 0; k < 2; ++k) {
            if (moves[k].to == absent) continue;
            const std::uint32_t to = position_[moves[k].to];
            if (to != w) in_.in[fill[to]++] = (static_cast<std::uint32_t>(w) << 1) | (k == 0 ? 1U : 0U);
        }
    }
}

Record Walker::record_of(std::size_t n) {
    Record r;
    r.level = level_;
    Sum spins, staked;
    to_roots_.assign(exit_levels_.size(), 0.0);
    ends_met_.resize(ends_.size());
    end_met_.resize(ends_.size());
    std::fill(ends_met_.begin(), ends_met_.end(), 0.0);
    std::fill(end_met_.begin(), end_met_.end(), std::uint8_t{0});
    for (std::size_t w = 0; w < n; ++w) {
        const std::uint32_t v = order_[w];
        const double x = x_[w];
        spins += x;
        staked += x * static_cast<double>(stakes_[v]);
        for (std::size_t k = 0; k < 2; ++k) {
            const Move& m = moves_[v][k];
            if (m.to != absent) continue;
            const double c = x * in_.chance[k == 0 ? 1 : 0];
            if (m.to_level) {
                to_roots_[m.exit] += c;
            } else {
                ends_met_[m.exit] += c;
                end_met_[m.exit] = 1;
            }
        }
    }
    r.spins = spins.value();
    r.staked = staked.value();
    for (std::size_t slot = 0; slot < exit_levels_.size(); ++slot) r.to_roots.emplace_back(exit_levels_[slot], to_roots_[slot]);
    for (std::size_t end = 0; end < ends_.size(); ++end)
        if (end_met_[end] != 0) r.ends.emplace_back(static_cast<std::uint32_t>(end), ends_met_[end]);
    std::sort(r.to_roots.begin(), r.to_roots.end());
    return r;
}

// The chance of entering each level's root: one pass upward when every move between
// levels climbs, else (I - M) y = e_start for the matrix M of the moves between roots.
std::map<std::int64_t, double> inflows(const std::vector<Record>& records, std::int64_t start) {
    std::map<std::int64_t, double> y;
    bool climbs = true;
    for (const Record& r : records)
        for (const auto& [to, c] : r.to_roots) climbs = climbs && to > r.level;
    if (climbs) {
        std::vector<const Record*> ordered;
        ordered.reserve(records.size());
        for (const Record& r : records) ordered.push_back(&r);
        std::sort(ordered.begin(), ordered.end(), [](const Record* a, const Record* b) { return a->level < b->level; });
        y[start] = 1.0;
        for (const Record* r : ordered)
            for (const auto& [to, c] : r->to_roots) y[to] += y[r->level] * c;
        return y;
    }
    std::map<std::int64_t, int> number;
    for (const Record& r : records) number.emplace(r.level, static_cast<int>(number.size()));
    const auto n = static_cast<int>(records.size());
    std::vector<Eigen::Triplet<double>> entries;
    for (const Record& r : records) {
        const int from = number.at(r.level);
        entries.emplace_back(from, from, 1.0);
        for (const auto& [to, c] : r.to_roots) entries.emplace_back(number.at(to), from, -c);
    }
    Eigen::SparseMatrix<double> a(n, n);
    a.setFromTriplets(entries.begin(), entries.end());
    EigenLU lu;
    if (!lu.factor(a)) throw std::runtime_error("the chain of the levels' roots could not be solved");
    Eigen::VectorXd e = Eigen::VectorXd::Zero(n);
    e[number.at(start)] = 1.0;
    const Eigen::VectorXd solved = lu.solve(e);
    for (const auto& [level, i] : number) y[level] = solved[i];
    return y;
}

}  // namespace

LevelledFigures solve_levels(const Levels& levels, std::uint64_t max_states, bool count_first, const Tick& tick) {
    Walker walker(levels, tick);
    const std::int64_t start = levels.start_level();
    // Every level reached, each walked once: by a worklist from the start's level.
    const auto each_level = [&](auto on_walked) {
        std::deque<std::int64_t> pending{start};
        std::map<std::int64_t, bool> seen{{start, true}};
        std::uint64_t states = 0;
        while (!pending.empty()) {
            const std::int64_t level = pending.front();
            pending.pop_front();
            walker.walk(level);
            states += walker.size();
            if (states > max_states) throw TooManyStates(max_states);
            on_walked(level);
            walker.level_done();
            for (const std::int64_t to : walker.exits_to())
                if (seen.emplace(to, true).second) pending.push_back(to);
        }
        return states;
    };
    walker.set_total((count_first ? 2 : 1) * levels.level_bound());
    tick(0, walker.total());
    if (count_first) each_level([](std::int64_t) {});
    std::vector<Record> records;
    LevelledFigures out;
    out.states = each_level([&](std::int64_t) { records.push_back(walker.solve()); });
    const std::map<std::int64_t, double> y = inflows(records, start);
    Sum spins, staked;
    out.ends = walker.ends();
    std::vector<Sum> mass(out.ends.size());
    for (const Record& r : records) {
        const double m = y.at(r.level);
        spins += m * r.spins;
        staked += m * r.staked;
        for (const auto& [end, c] : r.ends) mass[end] += m * c;
    }
    out.spins = spins.value();
    out.staked_units = staked.value();
    out.mass.reserve(mass.size());
    for (const Sum& s : mass) out.mass.push_back(s.value());
    out.largest_stake = walker.largest_stake();
    tick(walker.total(), walker.total());
    return out;
}

}  // namespace odds::systems
