// A banded linear system solved by Gaussian elimination without pivoting, for (I - Q^T)
// of an absorbing chain with its states in balance order: a column's entries are its own
// 1 - q and the chances -q of its moves, which sum to at most that 1 - q, so the matrix is
// diagonally dominant by columns and elimination without pivoting is stable (the growth of
// its entries is at most 2). The factors stay inside the band: the memory is known before
// any work, and the work is ticked column by column.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "drifting_lanterns_odds/solve.hpp"

namespace odds::steps {

class Band {
public:
    // n unknowns; entries (i, j) with j - above <= i <= j + below.
    Band(std::size_t n, std::size_t below, std::size_t above)
        : n_(n), below_(below), above_(above), width_(below + above + 1), a_(n * width_, 0.0) {}

    static std::uint64_t bytes(std::size_t n, std::size_t below, std::size_t above) {
        return static_cast<std::uint64_t>(n) * (below + above + 1) * sizeof(double);
    }
    // About the multiplications of the factorisation.
    static double work(std::size_t n, std::size_t below, std::size_t above) {
        return static_cast<double>(n) * static_cast<double>(below) * static_cast<double>(above);
    }

    double& at(std::size_t i, std::size_t j) { return a_[j * width_ + above_ + i - j]; }

    // Factorises in place (L below the diagonal, unit diagonal left out; U on and above).
    void factorise(const Tick& tick) {
        for (std::size_t k = 0; k < n_; ++k) {
            if (k % 1024 == 0) tick(k, n_);
            const std::size_t last = std::min(n_ - 1, k + below_);
            double* column = &at(k, k);
            const double pivot = column[0];
            for (std::size_t i = 1; i <= last - k; ++i) column[i] /= pivot;
            for (std::size_t j = k + 1; j <= std::min(n_ - 1, k + above_); ++j) {
                const double u = at(k, j);
                if (u == 0) continue;
                double* target = &at(k, j);  // rows k.. of column j, contiguous
                for (std::size_t i = 1; i <= last - k; ++i) target[i] -= column[i] * u;
            }
        }
    }

    // Solves with the factors, `b` becoming the solution.
    void solve(std::vector<double>& b) {
        for (std::size_t k = 0; k < n_; ++k) {
            const std::size_t last = std::min(n_ - 1, k + below_);
            const double* column = &at(k, k);
            for (std::size_t i = 1; i <= last - k; ++i) b[k + i] -= column[i] * b[k];
        }
        for (std::size_t k = n_; k-- > 0;) {
            b[k] /= at(k, k);
            const std::size_t first = k >= above_ ? k - above_ : 0;
            for (std::size_t i = first; i < k; ++i) b[i] -= at(i, k) * b[k];
        }
    }

private:
    std::size_t n_, below_, above_, width_;
    std::vector<double> a_;
};

}  // namespace odds::steps
