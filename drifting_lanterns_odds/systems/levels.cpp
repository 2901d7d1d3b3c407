#include "drifting_lanterns_odds/systems/levels.hpp"

#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <unordered_map>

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
    // The levels the last walk leaves to, each once.
    const std::vector<std::int64_t>& exits_to() const noexcept { return exit_levels_; }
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

    // What one move of a state does, before the states are ordered: an inner move to a
    // walk number, or an exit (to a level's root, or an end).
    struct Move {
        std::uint32_t to = absent;  // walk number, or absent for an exit
        std::uint32_t exit = 0;     // exit: end's number, or the level's slot with ends_flag clear
        bool to_level = false;
        std::int64_t level = 0;
        double chance = 0;
    };

    const Levels& levels_;
    const Tick& tick_;
    std::uint32_t until_tick_ = 0;
    std::int64_t level_ = 0;
    std::vector<std::uint32_t> dense_;     // cell -> walk number, for boxes up to densest_box
    std::unique_ptr<StateTable> hashed_;  // the same for larger boxes
    std::vector<std::uint64_t> cells_;
    std::vector<std::int64_t> stakes_;
    std::vector<std::array<Move, 2>> moves_;
    std::vector<std::int64_t> exit_levels_;
    std::unordered_map<std::int64_t, std::uint32_t> end_numbers_;  // by 4 * balance + how
    std::int64_t largest_ = 0;
    // The level in sweep order.
    std::vector<std::uint32_t> order_;
    InMoves in_;
};

std::uint32_t Walker::end_number(std::int64_t balance, End how) {
    const auto [at, added] =
        end_numbers_.try_emplace(4 * balance + static_cast<std::int64_t>(how), static_cast<std::uint32_t>(ends_.size()));
    if (added) ends_.emplace_back(balance, how);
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
    level_ = level;
    const std::uint64_t box = levels_.cells(level);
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
            m.chance = k == 0 ? levels_.win_chance() : 1.0 - levels_.win_chance();
            if (t.end != End::none) {
                m.exit = end_number(t.balance, t.end);
            } else if (t.level != level) {
                if (t.cell != levels_.root(t.level))
                    throw BrokenLevel("the move from " + levels_.describe(level, cell) + " to " +
                                      levels_.describe(t.level, t.cell) +
                                      " enters another level other than at its root: the level-by-level solve "
                                      "does not hold for these rules");
                m.to_level = true;
                m.level = t.level;
                exit_levels_.push_back(t.level);
            } else {
                m.to = local(t.cell);  // may grow cells_; `cell` is a copy
            }
        }
        moves_.push_back(moves);
    }
    std::sort(exit_levels_.begin(), exit_levels_.end());
    exit_levels_.erase(std::unique(exit_levels_.begin(), exit_levels_.end()), exit_levels_.end());
}

Record Walker::solve() {
    const std::size_t n = size();
    // The sweep order: by cell.
    order_.resize(n);
    std::iota(order_.begin(), order_.end(), 0U);
    std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) { return cells_[a] < cells_[b]; });
    std::vector<std::uint32_t> position(n);
    for (std::size_t i = 0; i < n; ++i) position[order_[i]] = static_cast<std::uint32_t>(i);
    in_.build(n, [&](std::size_t w, auto add) {
        for (const Move& m : moves_[order_[w]]) add(m.to == absent ? InMoves::none : position[m.to], m.chance);
    });
    std::vector<double> f(n, 0.0), weight(n);
    f[position[0]] = 1.0;
    for (std::size_t w = 0; w < n; ++w) weight[w] = static_cast<double>(stakes_[order_[w]]);
    std::vector<double> x;
    visits_of(in_, f, weight, x, [this] { tick_(done_, total_); });

    Record r;
    r.level = level_;
    Sum spins, staked;
    std::unordered_map<std::int64_t, double> to_roots;
    std::unordered_map<std::uint32_t, double> ends_met;
    for (std::size_t w = 0; w < n; ++w) {
        const std::uint32_t v = order_[w];
        spins += x[w];
        staked += x[w] * static_cast<double>(stakes_[v]);
        for (const Move& m : moves_[v]) {
            if (m.to != absent) continue;
            if (m.to_level) to_roots[m.level] += x[w] * m.chance;
            else ends_met[m.exit] += x[w] * m.chance;
        }
    }
    r.spins = spins.value();
    r.staked = staked.value();
    r.to_roots.assign(to_roots.begin(), to_roots.end());
    r.ends.assign(ends_met.begin(), ends_met.end());
    std::sort(r.to_roots.begin(), r.to_roots.end());
    std::sort(r.ends.begin(), r.ends.end());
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
    Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::COLAMDOrdering<int>> lu;
    lu.compute(a);
    if (lu.info() != Eigen::Success) throw std::runtime_error("the chain of the levels' roots could not be solved");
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
