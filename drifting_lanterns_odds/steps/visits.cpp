#include "drifting_lanterns_odds/steps/visits.hpp"

#include <Eigen/SparseCore>
#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "drifting_lanterns_odds/sparse_lu.hpp"

namespace odds::steps {

namespace {

constexpr std::uint32_t tick_every = 1U << 12;
// Between two ticks of the band's elimination: about a quarter of a millisecond of
// multiply-adds.
constexpr std::uint64_t work_per_tick = std::uint64_t{1} << 19;
// A band of at most this many multiply-adds (about a second) is taken without asking the
// sparse LU's analysis what it would cost.
constexpr double band_first_work = 2e9;
// A step of the sparse LU (two multiply-adds through an index) costs about as much as this
// many of the band's contiguous ones (measured on straight-up chains).
constexpr double lu_step_cost = 10;
constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// The system left once the states of one predecessor are eliminated: its unknowns (the
// states kept) in balance order, by columns (a column's rows unsorted, twins summed).
struct Reduced {
    std::vector<std::uint32_t> state;  // per unknown, its state
    std::vector<std::uint64_t> start;  // column j at [start[j], start[j + 1])
    std::vector<std::uint32_t> row;
    std::vector<double> value;
    // Per state: its unknown if kept; else its kept ancestor's, and the share of that one's
    // visits it makes.
    std::vector<std::uint32_t> root;
    std::vector<double> share;
    std::uint64_t lower = 0, upper = 0;  // the band: column j's rows within [j - upper, j + lower]

    std::size_t size() const noexcept { return state.size(); }
    std::uint64_t bytes() const noexcept {
        return state.capacity() * sizeof(std::uint32_t) + start.capacity() * sizeof(std::uint64_t) +
               row.capacity() * sizeof(std::uint32_t) + value.capacity() * sizeof(double) +
               root.capacity() * sizeof(std::uint32_t) + share.capacity() * sizeof(double);
    }
};

// Which states are kept: the start, and every state with other than one predecessor (itself
// aside). The others form trees below the kept ones: a cycle of them could not be entered.
std::vector<bool> kept_states(const MovesView& m, std::uint32_t start, const Tick& tick) {
    const std::size_t n = m.first.size() - 1;
    std::vector<std::uint8_t> count(n, 0);  // 0, 1 or more
    for (std::size_t v = 0; v < n; ++v) {
        if (v % tick_every == 0) tick(0, 1);
        for (std::size_t e = m.first[v]; e < m.first[v + 1]; ++e) {
            const std::uint32_t w = m.to[e];
            if ((w & m.ends) == 0 && w != v && count[w] < 2) ++count[w];
        }
    }
    std::vector<bool> kept(n);
    for (std::size_t v = 0; v < n; ++v) kept[v] = v == start || count[v] != 1;
    return kept;
}

// A state's chance of a spin that leaves it where it is.
double self_chance(const MovesView& m, std::uint32_t v) {
    for (std::size_t e = m.first[v]; e < m.first[v + 1]; ++e)
        if (m.to[e] == v) return m.chance(e);
    return 0.0;
}

// The kept states numbered in the order of `position`, and their system: column j (the
// moves out of kept state j) gathers the moves of the trees below it, each taken with the
// share of j's visits its state makes.
Reduced reduce(const MovesView& m, const std::vector<bool>& kept, const std::vector<std::uint32_t>& position,
               const Tick& tick) {
    const std::size_t n = kept.size();
    Reduced r;
    r.root.assign(n, none);
    {
        std::vector<std::uint32_t> at(n);  // per place in balance order, its state
        for (std::size_t v = 0; v < n; ++v) at[position[v]] = static_cast<std::uint32_t>(v);
        tick(0, 1);
        for (const std::uint32_t v : at)
            if (kept[v]) {
                r.root[v] = static_cast<std::uint32_t>(r.state.size());
                r.state.push_back(v);
            }
    }
    r.state.shrink_to_fit();
    r.share.assign(n, 1.0);
    const std::size_t unknowns = r.state.size();
    constexpr std::uint64_t unset = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> slot(unknowns, unset);  // a row's entry in the column being made
    r.start.reserve(unknowns + 1);
    r.start.push_back(0);
    r.row.reserve(m.to.size() + unknowns);
    r.value.reserve(m.to.size() + unknowns);
    std::vector<std::uint32_t> stack;
    for (std::size_t j = 0; j < unknowns; ++j) {
        if (j % tick_every == 0) tick(0, 1);
        const std::uint32_t top = r.state[j];
        const std::uint64_t begin = r.row.size();
        const auto add = [&](std::uint32_t i, double entry) {
            if (slot[i] == unset || slot[i] < begin) {
                slot[i] = r.row.size();
                r.row.push_back(i);
                r.value.push_back(0.0);
            }
            r.value[slot[i]] += entry;
        };
        add(static_cast<std::uint32_t>(j), 1.0);
        stack.push_back(top);
        while (!stack.empty()) {
            const std::uint32_t v = stack.back();
            stack.pop_back();
            const double share = r.share[v];
            for (std::size_t e = m.first[v]; e < m.first[v + 1]; ++e) {
                const std::uint32_t w = m.to[e];
                // An eliminated state's spins back to itself are in its share.
                if ((w & m.ends) != 0 || (w == v && v != top)) continue;
                const double chance = share * m.chance(e);
                if (kept[w]) {
                    add(r.root[w], -chance);
                    continue;
                }
                r.root[w] = static_cast<std::uint32_t>(j);
                r.share[w] = chance / (1.0 - self_chance(m, w));
                stack.push_back(w);
            }
        }
        for (std::uint64_t p = begin; p < r.row.size(); ++p) {
            const std::uint64_t i = r.row[p];
            r.lower = std::max<std::uint64_t>(r.lower, i > j ? i - j : 0);
            r.upper = std::max<std::uint64_t>(r.upper, j > i ? j - i : 0);
        }
        r.start.push_back(r.row.size());
    }
    return r;
}

// Banded elimination of the reduced system for the one right-hand side `b` (becoming the
// solution), numbered backwards when `reversed` (so that the upper side, the one kept, is
// the narrow one). A column's rows are those of [j - q, j + p], held while the pivots
// k in [j - q, j) update it: q + 1 columns at a time, in a ring.
class Band {
public:
    Band(const Reduced& r, bool reversed)
        : r_(r), m_(r.size()), reversed_(reversed), p_(reversed ? r.upper : r.lower), q_(reversed ? r.lower : r.upper),
          height_(p_ + q_ + 1), slots_(q_ + 1) {}

    static std::uint64_t bytes(std::uint64_t m, std::uint64_t p, std::uint64_t q) {
        return m * (q + 1) * sizeof(double) + (q + 1) * (p + q + 1) * sizeof(double) + (q + 1) * sizeof(std::uint64_t);
    }
    std::uint64_t bytes() const { return bytes(m_, p_, q_); }
    // The multiply-adds, at most.
    double work() const { return static_cast<double>(m_) * static_cast<double>(p_) * static_cast<double>(q_); }

    void solve(std::vector<double>& b, const std::function<void(double)>& tick) {
        ring_ = std::make_unique_for_overwrite<double[]>(slots_ * height_);  // each column zeroed as it is loaded
        last_.assign(q_ + 1, 0);
        std::vector<double> upper;  // per column its rows [j - q, j], the factor kept
        upper.reserve(m_ * (q_ + 1));
        for (std::size_t j = 0; j < std::min<std::uint64_t>(m_, q_ + 1); ++j) load(j);
        std::uint64_t done = 0, next_tick = work_per_tick;
        const double total = work() + static_cast<double>(m_ * (height_ + q_));
        const auto account = [&](std::uint64_t work) {
            done += work;
            if (done < next_tick) return;
            next_tick = done + work_per_tick;
            tick(static_cast<double>(done) / std::max(total, 1.0));
        };
        for (std::size_t k = 0; k < m_; ++k) {
            double* const column = slot(k);
            const double pivot = column[q_];
            // Positive for every M-matrix: anything else is not a chain's system.
            if (!(pivot > 0)) throw std::runtime_error("the system is singular or not an M-matrix: a pivot is not positive");
            const std::uint64_t last = last_[k % slots_];  // the column's last row with an entry
            const std::size_t length = last - k;
            double* const l = column + q_ + 1;  // rows k + 1 .. last
            for (std::size_t i = 0; i < length; ++i) l[i] /= pivot;
            const double bk = b[at(k)];
            if (bk != 0)
                for (std::size_t i = 0; i < length; ++i) b[at(k + 1 + i)] -= l[i] * bk;
            for (std::size_t j = k + 1; j <= std::min<std::uint64_t>(k + q_, m_ - 1); ++j) {
                double* const target = slot(j) + (q_ + k - j);  // row k of column j
                const double u = target[0];
                if (u == 0) continue;
                for (std::size_t i = 0; i < length; ++i) target[1 + i] -= l[i] * u;
                std::uint64_t& last_j = last_[j % slots_];
                last_j = std::max(last_j, last);
                account(length);
            }
            upper.insert(upper.end(), column, column + q_ + 1);
            if (k + q_ + 1 < m_) load(k + q_ + 1);
            account(height_ + q_);  // the pass over the row, the column's load
        }
        // U x = y, by columns.
        for (std::size_t k = m_; k-- > 0;) {
            if (k % (std::size_t{1} << 16) == 0) tick(1.0);
            const double* const column = &upper[k * (q_ + 1)];
            const double xk = b[at(k)] / column[q_];
            b[at(k)] = xk;
            if (xk == 0) continue;
            for (std::size_t i = k >= q_ ? 0 : q_ - k; i < q_; ++i) b[at(k - q_ + i)] -= column[i] * xk;
        }
    }

private:
    // The unknown numbered `k` here.
    std::size_t at(std::size_t k) const { return reversed_ ? m_ - 1 - k : k; }
    double* slot(std::size_t j) { return ring_.get() + (j % slots_) * height_; }

    void load(std::size_t j) {
        double* const column = slot(j);
        std::fill(column, column + height_, 0.0);
        const std::size_t c = at(j);
        std::uint64_t last = j;
        for (std::uint64_t e = r_.start[c]; e < r_.start[c + 1]; ++e) {
            const std::size_t i = at(r_.row[e]);
            column[q_ + i - j] += r_.value[e];
            last = std::max<std::uint64_t>(last, i);
        }
        last_[j % slots_] = last;
    }

    const Reduced& r_;
    std::size_t m_;
    bool reversed_;
    std::uint64_t p_, q_, height_;
    std::uint64_t slots_;  // the ring's columns: q + 1, at least 1
    std::unique_ptr<double[]> ring_;
    std::vector<std::uint64_t> last_;
};

// The reduced system as a matrix for the sparse LU.
ChainLU::Matrix matrix_of(const Reduced& r, const Tick& tick) {
    const auto m = static_cast<int>(r.size());
    ChainLU::Matrix a(m, m);
    a.resizeNonZeros(static_cast<Eigen::Index>(r.row.size()));
    std::vector<std::pair<int, double>> column;
    for (int j = 0; j < m; ++j) {
        if (j % static_cast<int>(tick_every) == 0) tick(0, 1);
        const auto from = r.start[static_cast<std::size_t>(j)], to = r.start[static_cast<std::size_t>(j) + 1];
        column.clear();
        for (std::uint64_t e = from; e < to; ++e) column.emplace_back(static_cast<int>(r.row[e]), r.value[e]);
        std::sort(column.begin(), column.end());
        a.outerIndexPtr()[j] = static_cast<int>(from);
        for (std::size_t e = 0; e < column.size(); ++e) {
            a.innerIndexPtr()[from + e] = column[e].first;
            a.valuePtr()[from + e] = column[e].second;
        }
    }
    a.outerIndexPtr()[m] = static_cast<int>(r.row.size());
    return a;
}

}  // namespace

std::vector<double> visits_of(const MovesView& moves, const std::vector<std::uint32_t>& position, std::uint32_t start,
                              std::uint64_t held, std::uint64_t budget, std::uint64_t done_from, const Tick& tick) {
    const std::size_t n = moves.first.size() - 1;
    const Tick ticked = [&](std::uint64_t, std::uint64_t) { tick(done_from, 3 * done_from); };
    Reduced r = reduce(moves, kept_states(moves, start, ticked), position, ticked);
    const std::size_t m = r.size();
    held += r.bytes() + n * sizeof(double) + m * sizeof(double);  // and the solution and the right-hand side
    // The narrow side kept: the wide side's factor is applied to the right-hand side and dropped.
    Band band(r, r.upper > r.lower);
    const bool band_fits = held + band.bytes() <= budget;
    std::vector<double> x(m, 0.0);
    x[r.root[start]] = 1.0;
    bool banded = band_fits && band.work() <= band_first_work;
    if (!banded) {  // the LU's analysis asked; freed before the band if that wins
        const ChainLU::Matrix a = matrix_of(r, ticked);
        ChainLU lu(a, ticked, budget);
        const std::uint64_t lu_held =
            held + static_cast<std::uint64_t>(a.nonZeros()) * (sizeof(int) + sizeof(double)) + (m + 1) * sizeof(int) +
            lu.bytes();
        const bool lu_fits = lu_held <= budget;
        banded = band_fits && (!lu_fits || band.work() <= lu_step_cost * static_cast<double>(lu.work()));
        if (!banded && !lu_fits) throw TooMuchMemory(std::min(lu_held, held + band.bytes()), budget, n);
        if (!banded) {
            lu.factorise(a, [&](std::uint64_t done, std::uint64_t total) {
                tick(done_from + static_cast<std::uint64_t>(static_cast<double>(done_from) * static_cast<double>(done) /
                                                            static_cast<double>(std::max<std::uint64_t>(total, 1))),
                     3 * done_from);
            });
            lu.solve(x, [&](std::uint64_t, std::uint64_t) { tick(2 * done_from, 3 * done_from); });
        }
    }
    if (banded)
        band.solve(x, [&](double part) {
            tick(done_from + static_cast<std::uint64_t>(part * static_cast<double>(done_from)), 3 * done_from);
        });
    // Every state's visits: a kept one's solved, an eliminated one's its share of its root's.
    std::vector<double> visits(n);
    for (std::size_t v = 0; v < n; ++v) {
        if (v % tick_every == 0) tick(2 * done_from, 3 * done_from);
        visits[v] = r.share[v] * x[r.root[v]];
    }
    return visits;
}

}  // namespace odds::steps
