#include "drifting_lanterns_odds/sparse_lu.hpp"

#include <Eigen/OrderingMethods>
#include <algorithm>
#include <limits>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <stdexcept>

namespace odds {

namespace {

// Factors counted only up to a bound are not known: they cannot be made.
void must_be_whole(bool whole) {
    if (!whole) throw std::logic_error("factors counted only up to a bound cannot be made");
}

// Between two ticks: about a quarter of a millisecond of multiply-adds.
constexpr std::uint64_t work_per_tick = std::uint64_t{1} << 18;

// `v` made `size` zeros in pieces, ticking between them: the factors' hundreds of MiB take
// a while to be written first.
template <class T>
void zeroed(std::vector<T>& v, std::size_t size, const Tick& tick) {
    constexpr std::size_t piece = std::size_t{1} << 20;
    v.clear();
    v.reserve(size);
    while (v.size() < size) {
        v.resize(std::min(size, v.size() + piece), T{});
        tick(0, 1);
    }
}

// The pattern of A + A^T without its diagonal, as lists of neighbours.
struct Graph {
    std::vector<std::int64_t> start;  // node v's neighbours at [start[v], start[v + 1])
    std::vector<int> next;
};

Graph symmetric_pattern(const ChainLU::Matrix& a, const Tick& tick) {
    const auto n = static_cast<std::size_t>(a.cols());
    Graph g;
    g.start.assign(n + 1, 0);
    for (int j = 0; j < a.outerSize(); ++j) {
        if ((j & 0xffff) == 0xffff) tick(0, 1);
        for (ChainLU::Matrix::InnerIterator it(a, j); it; ++it)
            if (it.row() != j) {
                ++g.start[static_cast<std::size_t>(it.row()) + 1];
                ++g.start[static_cast<std::size_t>(j) + 1];
            }
    }
    for (std::size_t v = 0; v < n; ++v) g.start[v + 1] += g.start[v];
    g.next.resize(static_cast<std::size_t>(g.start[n]));
    tick(0, 1);
    std::vector<std::int64_t> fill(g.start.begin(), g.start.end() - 1);
    for (int j = 0; j < a.outerSize(); ++j) {
        if ((j & 0xffff) == 0xffff) tick(0, 1);
        for (ChainLU::Matrix::InnerIterator it(a, j); it; ++it)
            if (it.row() != j) {
                g.next[static_cast<std::size_t>(fill[static_cast<std::size_t>(it.row())]++)] = j;
                g.next[static_cast<std::size_t>(fill[static_cast<std::size_t>(j)]++)] = static_cast<int>(it.row());
            }
    }
    // Both (i, j) and (j, i) give the edge twice: kept once, in place.
    std::vector<int> seen(n, -1);
    std::int64_t kept = 0;
    for (std::size_t v = 0; v < n; ++v) {
        if ((v & 0xffff) == 0xffff) tick(0, 1);
        const std::int64_t from = g.start[v], to = g.start[v + 1];
        g.start[v] = kept;
        for (std::int64_t p = from; p < to; ++p) {
            const int w = g.next[static_cast<std::size_t>(p)];
            if (seen[static_cast<std::size_t>(w)] == static_cast<int>(v)) continue;
            seen[static_cast<std::size_t>(w)] = static_cast<int>(v);
            g.next[static_cast<std::size_t>(kept++)] = w;
        }
    }
    tick(0, 1);
    g.start[n] = kept;
    g.next.resize(static_cast<std::size_t>(kept));
    g.next.shrink_to_fit();
    return g;
}

// An approximate minimum-degree ordering of the graph (Eigen's, which wants the full
// pattern with its diagonal). Its output lists the nodes in the order they are eliminated.
std::vector<int> minimum_degree(const Graph& g) {
    const auto n = static_cast<Eigen::Index>(g.start.size() - 1);
    if (n == 0) return {};
    Eigen::SparseMatrix<double, Eigen::ColMajor, int> pattern(n, n);
    Eigen::VectorXi sizes(n);
    for (Eigen::Index v = 0; v < n; ++v)
        sizes[v] = static_cast<int>(g.start[static_cast<std::size_t>(v) + 1] - g.start[static_cast<std::size_t>(v)] + 1);
    pattern.reserve(sizes);
    for (Eigen::Index v = 0; v < n; ++v) {
        pattern.insert(v, v) = 1.0;
        for (std::int64_t p = g.start[static_cast<std::size_t>(v)]; p < g.start[static_cast<std::size_t>(v) + 1]; ++p)
            pattern.insert(g.next[static_cast<std::size_t>(p)], v) = 1.0;
    }
    pattern.makeCompressed();
    Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> perm;
    Eigen::internal::minimum_degree_ordering(pattern, perm);
    return {perm.indices().data(), perm.indices().data() + n};
}

// COLAMD's column order of A, used here for rows and columns alike: on chains whose moves
// go far one way and near the other (a straight up's win, a loss's one step back) it leaves
// far less fill than the minimum degree of A + A^T.
std::vector<int> column_order(const ChainLU::Matrix& a) {
    Eigen::COLAMDOrdering<int>::PermutationType perm;
    Eigen::COLAMDOrdering<int>()(a, perm);
    return {perm.indices().data(), perm.indices().data() + a.cols()};
}

// The candidate orders: the minimum degree's, COLAMD's, and (empty) the matrix's own,
// which the callers' numbering often keeps banded. The first two have no tick of their own
// (a tenth of a second or more on a large chain), so they run on a thread of their own while
// this one ticks every millisecond. A tick that throws leaves it to finish alone: what it
// reads and what it makes are shared with it, freed by whichever of the two ends last.
std::vector<std::vector<int>> orders(const std::shared_ptr<const Graph>& graph, const ChainLU::Matrix& a,
                                     const Tick& tick) {
    // A small graph's orderings take about a millisecond: no thread for them.
    constexpr std::size_t small = std::size_t{1} << 15;
    if (graph->next.size() + graph->start.size() < small) return {minimum_degree(*graph), column_order(a), {}};
    const auto matrix = std::make_shared<const ChainLU::Matrix>(a);
    std::packaged_task<std::vector<std::vector<int>>()> task(
        [graph, matrix] { return std::vector<std::vector<int>>{minimum_degree(*graph), column_order(*matrix), {}}; });
    auto made = task.get_future();
    std::thread(std::move(task)).detach();
    while (made.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) tick(0, 1);
    return made.get();
}

// An order's elimination tree and its exact count of L's entries per column, and the work
// of the factorisation; given up (false) once that work passes `most`, or the entries
// `most_entries`.
struct Symbolic {
    std::vector<int> order, place, parent;
    std::vector<std::int64_t> count;
    std::uint64_t work = 0;
};

bool symbolic(const Graph& g, Symbolic& s, std::uint64_t most, std::uint64_t most_entries, const Tick& tick) {
    const std::size_t n = s.order.size();
    s.place.resize(n);
    for (std::size_t k = 0; k < n; ++k) s.place[static_cast<std::size_t>(s.order[k])] = static_cast<int>(k);
    // The elimination tree of the permuted pattern (with path compression), row by row:
    // the parent of j is the first row below j in which column j of L has an entry.
    s.parent.assign(n, -1);
    {
        std::vector<int> ancestor(n, -1);
        for (std::size_t k = 0; k < n; ++k) {
            if ((k & 0xffff) == 0xffff) tick(0, 1);
            const auto v = static_cast<std::size_t>(s.order[k]);
            for (std::int64_t p = g.start[v]; p < g.start[v + 1]; ++p) {
                int i = s.place[static_cast<std::size_t>(g.next[static_cast<std::size_t>(p)])];
                while (i != -1 && i < static_cast<int>(k)) {
                    const int up = ancestor[static_cast<std::size_t>(i)];
                    ancestor[static_cast<std::size_t>(i)] = static_cast<int>(k);
                    if (up == -1) s.parent[static_cast<std::size_t>(i)] = static_cast<int>(k);
                    i = up;
                }
            }
        }
    }
    tick(0, 1);
    // Row k of L has an entry in column j exactly when j is on a path of the tree from a
    // neighbour i < k of k up to k: each such path walked once counts every entry. Row k's
    // entry in column j reads column j of L and row j of U as far as they are filled: the
    // c-th entry of a column costs c steps (of two multiply-adds each).
    s.count.assign(n, 0);
    std::vector<int> mark(n, -1);
    std::uint64_t walked = 0;
    for (std::size_t k = 0; k < n; ++k) {
        mark[k] = static_cast<int>(k);
        const auto v = static_cast<std::size_t>(s.order[k]);
        for (std::int64_t p = g.start[v]; p < g.start[v + 1]; ++p) {
            for (int i = s.place[static_cast<std::size_t>(g.next[static_cast<std::size_t>(p)])];
                 i < static_cast<int>(k) && mark[static_cast<std::size_t>(i)] != static_cast<int>(k);
                 i = s.parent[static_cast<std::size_t>(i)]) {
                mark[static_cast<std::size_t>(i)] = static_cast<int>(k);
                s.work += static_cast<std::uint64_t>(++s.count[static_cast<std::size_t>(i)]);
                if (++walked % work_per_tick == 0) tick(0, 1);
            }
        }
        if (s.work > most || walked > most_entries) return false;
    }
    return true;
}

}  // namespace

ChainLU::ChainLU(const Matrix& a, const Tick& tick, std::uint64_t most_bytes)
    : n_(static_cast<std::size_t>(a.cols())), matrix_entries_(static_cast<std::uint64_t>(a.nonZeros())) {
    tick(0, 1);
    const std::size_t n = n_;
    const auto graph = std::make_shared<const Graph>(symmetric_pattern(a, tick));
    // The analysis holds the graph (a start per node, an index per edge), the minimum
    // degree's copy of it with the diagonal and a fifth more room (an index and a value
    // each) and its ten arrays per node, COLAMD's copy of A and its work space (about three
    // indices per entry and ten per node), the candidate orders, and per order counted its
    // place, tree, count and marks.
    const std::uint64_t edges = graph->next.size(), nodes = n + 1;
    analysis_bytes_ = nodes * sizeof(std::int64_t) + edges * sizeof(int) +
                      (edges + nodes) * 6 / 5 * (sizeof(int) + sizeof(double)) + 10 * nodes * sizeof(int) +
                      matrix_entries_ * (sizeof(int) + sizeof(double)) + (3 * matrix_entries_ + 10 * nodes) * sizeof(int) +
                      2 * nodes * (4 * sizeof(int) + sizeof(std::int64_t));
    // The fewest steps of work of the candidates', each count cut short once past the best.
    Symbolic best;
    bool found = false;
    // Past this many entries the factors alone would pass `most_bytes`: counted no further.
    const std::uint64_t most_entries = most_bytes / (sizeof(int) + 2 * sizeof(double));
    std::vector<std::int64_t> cut;  // a count given up past most_entries, when none fits
    for (std::vector<int>& order : orders(graph, a, tick)) {
        Symbolic s;
        s.order = std::move(order);
        if (s.order.empty())
            for (std::size_t k = 0; k < n; ++k) s.order.push_back(static_cast<int>(k));
        const bool whole =
            symbolic(*graph, s, found ? best.work : std::numeric_limits<std::uint64_t>::max(), most_entries, tick);
        if (!whole && !found && cut.empty()) cut = std::move(s.count);
        if (whole && (!found || s.work < best.work)) {
            best = std::move(s);
            found = true;
        }
    }
    if (!found) {  // every order's factors pass most_bytes: their entries, as far as counted
        whole_ = false;
        best.count = std::move(cut);
        best.work = std::numeric_limits<std::uint64_t>::max() - n;
    }
    order_ = std::move(best.order);
    place_ = std::move(best.place);
    parent_ = std::move(best.parent);
    work_ = best.work + n;  // and a step per row, for its own overhead
    start_.assign(n + 1, 0);
    for (std::size_t j = 0; j < n; ++j) start_[j + 1] = start_[j] + best.count[j];
}

std::uint64_t ChainLU::bytes(std::uint64_t n, std::uint64_t matrix_entries, std::uint64_t entries) noexcept {
    // The factors: per entry its index and the values of L and U; per unknown the pivot,
    // the start and fill of its column, its place in the order both ways, its parent; while
    // factorising, the permuted matrix by columns and by rows (index and value per entry,
    // a start per unknown), two dense vectors, a mark and the path's stack.
    const std::uint64_t factors = entries * (sizeof(int) + 2 * sizeof(double)) +
                                  n * (sizeof(double) + 2 * sizeof(std::int64_t) + 3 * sizeof(int));
    const std::uint64_t working = 2 * (matrix_entries * (sizeof(int) + sizeof(double)) + n * sizeof(std::int64_t)) +
                                  n * (2 * sizeof(double) + 2 * sizeof(int));
    return factors + working;
}

std::uint64_t ChainLU::bytes() const noexcept {
    return std::max(analysis_bytes_, bytes(n_, matrix_entries_, entries()));
}

void ChainLU::factorise(const Matrix& a, const Tick& tick) {
    must_be_whole(whole_);
    const std::size_t n = n_;
    // The permuted matrix P A P^T by columns (the part above the diagonal feeds U's column
    // k) and by rows (the part left of it feeds L's row k).
    std::vector<std::int64_t> col_start(n + 1, 0), row_start(n + 1, 0);
    tick(0, work_);
    for (int j = 0; j < a.outerSize(); ++j) {
        if ((j & 0xffff) == 0xffff) tick(0, work_);
        for (Matrix::InnerIterator it(a, j); it; ++it) {
            ++col_start[static_cast<std::size_t>(place_[static_cast<std::size_t>(j)]) + 1];
            ++row_start[static_cast<std::size_t>(place_[static_cast<std::size_t>(it.row())]) + 1];
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        col_start[k + 1] += col_start[k];
        row_start[k + 1] += row_start[k];
    }
    const auto m = static_cast<std::size_t>(col_start[n]);
    std::vector<int> col_index(m), row_index(m);
    std::vector<double> col_value(m), row_value(m);
    {
        std::vector<std::int64_t> cf(col_start.begin(), col_start.end() - 1), rf(row_start.begin(), row_start.end() - 1);
        for (int j = 0; j < a.outerSize(); ++j) {
            if ((j & 0xffff) == 0xffff) tick(0, work_);
            for (Matrix::InnerIterator it(a, j); it; ++it) {
                const int r = place_[static_cast<std::size_t>(it.row())], c = place_[static_cast<std::size_t>(j)];
                const auto pc = static_cast<std::size_t>(cf[static_cast<std::size_t>(c)]++);
                col_index[pc] = r;
                col_value[pc] = it.value();
                const auto pr = static_cast<std::size_t>(rf[static_cast<std::size_t>(r)]++);
                row_index[pr] = c;
                row_value[pr] = it.value();
            }
        }
    }

    const auto factor_entries = static_cast<std::size_t>(entries());
    zeroed(index_, factor_entries, tick);
    zeroed(lower_, factor_entries, tick);
    zeroed(upper_, factor_entries, tick);
    pivot_.assign(n, 0.0);
    std::vector<std::int64_t> filled(start_.begin(), start_.end() - 1);
    std::vector<double> u(n, 0.0), l(n, 0.0);  // column k of U and row k of L, scattered
    std::vector<int> mark(n, -1), stack(n);
    std::uint64_t done = 0, next_tick = work_per_tick;
    tick(0, work_);
    for (std::size_t k = 0; k < n; ++k) {
        const int kk = static_cast<int>(k);
        // Scatter, and find the pattern of row k: the tree's paths from the neighbours up to
        // k, each stacked so that a column comes before the columns it updates.
        std::size_t top = n;
        mark[k] = kk;
        double pivot = 0;
        const auto reach = [&](int i) {
            std::size_t length = 0;
            for (; mark[static_cast<std::size_t>(i)] != kk; i = parent_[static_cast<std::size_t>(i)]) {
                stack[length++] = i;  // the path, bottom up, at the stack's free start
                mark[static_cast<std::size_t>(i)] = kk;
            }
            while (length > 0) stack[--top] = stack[--length];
        };
        for (std::int64_t p = col_start[k]; p < col_start[k + 1]; ++p) {
            const int i = col_index[static_cast<std::size_t>(p)];
            if (i == kk) pivot += col_value[static_cast<std::size_t>(p)];
            if (i >= kk) continue;
            u[static_cast<std::size_t>(i)] += col_value[static_cast<std::size_t>(p)];  // += sums duplicates
            reach(i);
        }
        for (std::int64_t p = row_start[k]; p < row_start[k + 1]; ++p) {
            const int j = row_index[static_cast<std::size_t>(p)];
            if (j >= kk) continue;
            l[static_cast<std::size_t>(j)] += row_value[static_cast<std::size_t>(p)];
            reach(j);
        }
        // L (unit lower, k x k so far) u = A's column k, and l U = A's row k, both sparse
        // solves in the stack's order; then the pivot, less l . u.
        for (std::size_t s = top; s < n; ++s) {
            const auto j = static_cast<std::size_t>(stack[s]);
            const double uj = u[j];
            const double lj = l[j] / pivot_[j];
            u[j] = 0;
            l[j] = 0;
            const auto from = static_cast<std::size_t>(start_[j]), to = static_cast<std::size_t>(filled[j]);
            for (std::size_t p = from; p < to; ++p) {
                const auto i = static_cast<std::size_t>(index_[p]);
                u[i] -= lower_[p] * uj;
                l[i] -= upper_[p] * lj;
            }
            pivot -= lj * uj;
            index_[to] = kk;
            lower_[to] = lj;
            upper_[to] = uj;
            ++filled[j];
            done += to - from + 1;
        }
        // Positive for every M-matrix: anything else is not one of the chains' systems.
        if (!(pivot > 0)) throw std::runtime_error("the system is singular or not an M-matrix: a pivot is not positive");
        pivot_[k] = pivot;
        if (++done >= next_tick) {
            next_tick = done + work_per_tick;
            tick(done, work_);
        }
    }
    tick(work_, work_);
}

void ChainLU::solve(std::vector<double>& b, const Tick& tick) const {
    const std::size_t n = n_;
    std::vector<double> x(n);
    for (std::size_t k = 0; k < n; ++k) x[k] = b[static_cast<std::size_t>(order_[k])];
    // L y = P b, by columns of L.
    for (std::size_t j = 0; j < n; ++j) {
        if ((j & 0xffff) == 0xffff) tick(0, 1);
        const double xj = x[j];
        if (xj == 0) continue;
        for (auto p = static_cast<std::size_t>(start_[j]); p < static_cast<std::size_t>(start_[j + 1]); ++p)
            x[static_cast<std::size_t>(index_[p])] -= lower_[p] * xj;
    }
    // U z = y, by rows of U.
    for (std::size_t j = n; j-- > 0;) {
        if ((j & 0xffff) == 0) tick(0, 1);
        double s = x[j];
        for (auto p = static_cast<std::size_t>(start_[j]); p < static_cast<std::size_t>(start_[j + 1]); ++p)
            s -= upper_[p] * x[static_cast<std::size_t>(index_[p])];
        x[j] = s / pivot_[j];
    }
    for (std::size_t k = 0; k < n; ++k) b[static_cast<std::size_t>(order_[k])] = x[k];
}

}  // namespace odds
