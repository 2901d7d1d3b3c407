#include "odds/systems/levels.hpp"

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

#include "odds/sum.hpp"
#include "odds/systems/state_table.hpp"

namespace odds::systems {

namespace {

constexpr std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();
// The tick is reached after at most this many states' work (walked, swept or counted).
constexpr std::uint32_t tick_every = 1U << 12;
// A level's box is indexed densely up to this many cells (4 bytes each: 16 MiB), hashed beyond.
constexpr std::uint64_t densest_box = std::uint64_t{1} << 22;

// The stopping rule of the sweeps. Gauss-Seidel from x = 0 on (I - Q^T) x = e_root, Q
// sub-stochastic and non-negative, raises every x monotonically towards the visits, so
// the residual r = e_root + Q^T x - x is non-negative, and summing the equations gives
// exactly  sum(r) = 1 - sum_v x_v out_v  (out_v: v's chance of leaving the level). The
// error x* - x = (I - Q^T)^-1 r is the visits that r's mass has still to make, and every
// unit of it leaves the level once: each chance of leaving (to an end or a root) is short
// of its exact value by at most sum(r), the mass not yet out. So stopping at sum(r) <=
// mass_tolerance bounds the error of every chance by it. Rounding leaves a floor: at the
// sweep's floating-point fixed point sum(r) comes out near 1e-15 on levels of 10^4 to
// 10^5 states (measured), an order below the tolerance.
// The expected spins and stakes (sums of x) are short by the visits r still makes; once
// the slowest mode of the sweep dominates, their increments shrink by a steady ratio
// rho < 1 per sweep and what remains is increment * rho / (1 - rho): the sweeps stop
// when that is within relative_tolerance of the sum and rho held steady for two sweeps,
// or when a sweep adds nothing more (the rounding's fixed point).
// Over a game, a level's errors are scaled by the chance of reaching its root, so the
// figures stay well within 1e-13 of the exact solve's.
constexpr double mass_tolerance = 1e-14;
constexpr double relative_tolerance = 1e-15;
// Past this many sweeps a level is factorised instead, when it is small enough to be
// factorised within a tick's interval (the factorisation cannot be interrupted); a larger
// one sweeps on until the rounding floor.
constexpr int sweeps_before_lu = 300;
constexpr std::uint64_t largest_lu = 60'000;
constexpr int most_sweeps = 200'000;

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

    std::vector<std::pair<std::int64_t, End>> ends;  // every end met, numbered in order
    void count_tick() {
        if (++until_tick_ >= tick_every) {
            until_tick_ = 0;
            tick_(done, total);
        }
    }
    std::uint64_t done = 0, total = 0;

private:
    std::uint32_t local(std::uint64_t cell);
    std::uint32_t end_number(std::int64_t balance, End how);
    bool sweep_to_tolerance(std::vector<double>& x, std::size_t root);
    void factorise(std::vector<double>& x, std::size_t root);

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
    std::map<std::pair<std::int64_t, End>, std::uint32_t> end_numbers_;
    std::int64_t largest_ = 0;
    // The level in sweep order: in-moves per state (CSR), its chance of staying put and
    // of leaving.
    std::vector<std::uint32_t> order_, first_in_;
    std::vector<std::pair<std::uint32_t, double>> in_;
    std::vector<double> self_, out_;
};

std::uint32_t Walker::end_number(std::int64_t balance, End how) {
    const auto [at, added] = end_numbers_.try_emplace({balance, how}, static_cast<std::uint32_t>(ends.size()));
    if (added) ends.emplace_back(balance, how);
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
    for (std::size_t i = 0; i < cells_.size(); ++i) {  // grows while it is walked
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

// One sweep after another until the stopping rule above holds; false when they converge
// too slowly for a level small enough to factorise.
bool Walker::sweep_to_tolerance(std::vector<double>& x, std::size_t root) {
    const std::size_t n = size();
    x.assign(n, 0.0);
    // Per sum (spins, stakes): its value, its last increment and the ratio of the last two.
    struct Tail {
        double total = 0, step = -1, ratio = -1;
        bool done = false;
        void next(double now) {
            const double inc = now - total;
            const double r = step > 0 ? inc / step : -1;
            // A sweep that adds nothing is at the rounding's fixed point.
            const bool steady = r >= 0 && ratio >= 0 && std::fabs(r - ratio) <= 0.05 * ratio;
            done = inc <= 0 || (steady && r < 1 && inc * r / (1 - r) <= relative_tolerance * now);
            total = now;
            step = inc;
            ratio = r;
        }
    } spins_tail, staked_tail;
    for (int sweep = 1; sweep <= most_sweeps; ++sweep) {
        Sum out, spins, staked;
        for (std::size_t w = 0; w < n; ++w) {
            count_tick();
            double s = w == root ? 1.0 : 0.0;
            for (std::uint32_t e = first_in_[w]; e < first_in_[w + 1]; ++e) s += in_[e].second * x[in_[e].first];
            const double xw = s / (1.0 - self_[w]);
            x[w] = xw;
            out += xw * out_[w];
            spins += xw;
            staked += xw * static_cast<double>(stakes_[order_[w]]);
        }
        const double missing = 1.0 - out.value();
        spins_tail.next(spins.value());
        staked_tail.next(staked.value());
        if (missing <= mass_tolerance && spins_tail.done && staked_tail.done) return true;
        if (sweep >= sweeps_before_lu && n <= largest_lu) return false;
    }
    throw std::runtime_error("a level of the chain did not converge: the figures cannot be bounded");
}

void Walker::factorise(std::vector<double>& x, std::size_t root) {
    // In sweep order the factors of these levels stay sparse (the moves reach a few cells
    // ahead and behind), as for the strategy's own levels.
    const auto n = static_cast<int>(size());
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(in_.size() + size());
    for (int w = 0; w < n; ++w) {
        entries.emplace_back(w, w, 1.0 - self_[static_cast<std::size_t>(w)]);
        for (std::uint32_t e = first_in_[static_cast<std::size_t>(w)]; e < first_in_[static_cast<std::size_t>(w) + 1]; ++e)
            entries.emplace_back(w, static_cast<int>(in_[e].first), -in_[e].second);
    }
    Eigen::SparseMatrix<double> a(n, n);
    a.setFromTriplets(entries.begin(), entries.end());
    Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::NaturalOrdering<int>> lu;
    lu.compute(a);
    if (lu.info() != Eigen::Success) throw std::runtime_error("a level of the chain could not be solved");
    Eigen::VectorXd inflow = Eigen::VectorXd::Zero(n);
    inflow[static_cast<Eigen::Index>(root)] = 1.0;
    const Eigen::VectorXd solved = lu.solve(inflow);
    x.assign(solved.data(), solved.data() + n);
}

Record Walker::solve() {
    const std::size_t n = size();
    // The sweep order: by cell.
    order_.resize(n);
    std::iota(order_.begin(), order_.end(), 0U);
    std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) { return cells_[a] < cells_[b]; });
    std::vector<std::uint32_t> position(n);
    for (std::size_t i = 0; i < n; ++i) position[order_[i]] = static_cast<std::uint32_t>(i);
    first_in_.assign(n + 1, 0);
    self_.assign(n, 0.0);
    out_.assign(n, 0.0);
    for (std::size_t v = 0; v < n; ++v)
        for (const Move& m : moves_[v]) {
            if (m.to == absent) out_[position[v]] += m.chance;
            else if (m.to == v) self_[position[v]] += m.chance;
            else ++first_in_[position[m.to] + 1];
        }
    std::partial_sum(first_in_.begin(), first_in_.end(), first_in_.begin());
    in_.resize(first_in_[n]);
    std::vector<std::uint32_t> fill(first_in_.begin(), first_in_.end() - 1);
    for (std::size_t v = 0; v < n; ++v)
        for (const Move& m : moves_[v])
            if (m.to != absent && m.to != v) in_[fill[position[m.to]]++] = {position[v], m.chance};

    std::vector<double> x;
    const std::size_t root = position[0];
    if (!sweep_to_tolerance(x, root)) factorise(x, root);

    Record r;
    r.level = level_;
    Sum spins, staked;
    std::map<std::int64_t, double> to_roots;
    std::map<std::uint32_t, double> ends_met;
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
            ++walker.done;
            for (const std::int64_t to : walker.exits_to())
                if (seen.emplace(to, true).second) pending.push_back(to);
        }
        return states;
    };
    walker.total = (count_first ? 2 : 1) * levels.level_bound();
    tick(0, walker.total);
    if (count_first) each_level([](std::int64_t) {});
    std::vector<Record> records;
    LevelledFigures out;
    out.states = each_level([&](std::int64_t) { records.push_back(walker.solve()); });
    const std::map<std::int64_t, double> y = inflows(records, start);
    Sum spins, staked;
    out.ends = walker.ends;
    std::vector<Sum> mass(out.ends.size());
    for (const Record& r : records) {
        const double m = y.at(r.level);
        spins += m * r.spins;
        staked += m * r.staked;
        for (const auto& [end, c] : r.ends) mass[end] += m * c;
    }
    out.spins = spins.value();
    out.staked_units = staked.value();
    for (const Sum& s : mass) out.mass.push_back(s.value());
    out.largest_stake = walker.largest_stake();
    tick(walker.total, walker.total);
    return out;
}

}  // namespace odds::systems
