// A sparse LU of the chains' systems A = I - Q (or I - Q^T), Q substochastic over the
// transient states: A is a nonsingular M-matrix, and so is every symmetric permutation of
// it and every Schur complement met while eliminating. LU without pivoting therefore
// exists, its pivots are positive, and it is stable (a column or row diagonally dominant
// matrix keeps that dominance under elimination: no entry grows past twice the largest).
// That lets the ordering be chosen for sparsity alone, and on a symmetric pattern:
//   - of three candidate orders, the one whose factorisation takes the least work: the
//     minimum degree of the pattern of A + A^T (on Oscar's Grind's components it left
//     about 7 times A's entries against COLAMD's 50), COLAMD's column order of A, and the
//     matrix's own order (banded where the callers number the states by balance);
//   - its elimination tree and an exact count of the factors' entries before any
//     arithmetic, so the bytes the factorisation holds are known (and checked against a
//     budget) before it starts;
//   - an up-looking numeric pass, row by row, that calls the tick every fraction of a
//     millisecond of work, so that Ctrl-C and a cancellation stop it midway.
// L (unit lower) and U (upper) share one pattern, U = pattern(L)^T: one index array
// serves both, L held by columns and U by rows.
#pragma once

#include <Eigen/SparseCore>
#include <cstdint>
#include <limits>
#include <vector>

#include "drifting_lanterns_odds/solve.hpp"

namespace odds {

class ChainLU {
public:
    using Matrix = Eigen::SparseMatrix<double>;  // column-major, int indices

    // Orders `a` (square, with every diagonal entry present) and counts its factors: no
    // arithmetic on its values. `tick(0, total)` now and then. A count that passes what
    // `most_bytes` holds stops there: when every order's does, bytes() passes most_bytes
    // (by how much is not known) and the factors cannot be made.
    ChainLU(const Matrix& a, const Tick& tick,
            std::uint64_t most_bytes = std::numeric_limits<std::uint64_t>::max());

    // The entries of L below the diagonal (as many as U has above it).
    std::uint64_t entries() const noexcept { return static_cast<std::uint64_t>(start_.back()); }
    // The steps of the factorisation (two multiply-adds each, and one per row).
    std::uint64_t work() const noexcept { return work_; }
    // The most that the analysis, or the factorisation and its solves, hold: counted before
    // the factorisation starts.
    std::uint64_t bytes() const noexcept;
    // What the factorisation and its solves hold for `n` unknowns, `matrix_entries` in A and
    // `entries` below L's diagonal.
    static std::uint64_t bytes(std::uint64_t n, std::uint64_t matrix_entries, std::uint64_t entries) noexcept;

    // Factorises `a` (the matrix given to the constructor), calling `tick(done, total)` in
    // units of work (multiply-adds) every quarter of a million or so. Throws
    // std::runtime_error on a pivot that is not positive (not an M-matrix).
    void factorise(const Matrix& a, const Tick& tick);

    // Solves A x = b in place (`tick(0, 1)` now and then on a large system).
    void solve(std::vector<double>& b, const Tick& tick) const;

private:
    std::size_t n_;
    std::vector<int> order_;     // order_[k]: the unknown eliminated k-th
    std::vector<int> place_;     // its inverse
    std::vector<int> parent_;    // the elimination tree, -1 at a root
    std::vector<std::int64_t> start_;  // column k of L (row k of U) at [start_[k], start_[k + 1])
    std::vector<int> index_;     // their rows of L (columns of U), ascending within each
    std::vector<double> lower_, upper_, pivot_;
    std::uint64_t work_ = 0;     // the multiply-adds of the factorisation
    std::uint64_t matrix_entries_ = 0;
    std::uint64_t analysis_bytes_ = 0;
    bool whole_ = true;  // false: the factors' count was cut short past the bound
};

}  // namespace odds
