// Test- and bench-only: the chains' sparse LU (sparse_lu.hpp) and Eigen's SparseLU with
// COLAMD (through eigen_lu.hpp, where it is compiled once) on one matrix given by its entries (duplicates summed), for their agreement, the
// LU's ticks and refusals, and a side-by-side measure of both.
#include <nanobind/nanobind.h>
#include <nanobind/stl/tuple.h>
#include <nanobind/stl/vector.h>

#include <Eigen/SparseCore>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "drifting_lanterns_odds/eigen_lu.hpp"
#include "drifting_lanterns_odds/sparse_lu.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace {

using Matrix = Eigen::SparseMatrix<double>;

Matrix matrix_of(int n, const std::vector<int>& rows, const std::vector<int>& cols, const std::vector<double>& values) {
    if (rows.size() != cols.size() || rows.size() != values.size())
        throw std::invalid_argument("rows, cols and values differ in length");
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(rows.size());
    for (std::size_t e = 0; e < rows.size(); ++e) {
        if (rows[e] < 0 || rows[e] >= n || cols[e] < 0 || cols[e] >= n) throw std::invalid_argument("entry out of range");
        entries.emplace_back(rows[e], cols[e], values[e]);
    }
    Matrix a(n, n);
    a.setFromTriplets(entries.begin(), entries.end());
    return a;
}

// Solves A x = b with the chains' LU, calling `tick(done, total)` (a Python callable,
// which may raise) at each of its ticks; with `budget`, refuses past it after the count.
// Returns x, the factors' entries below the diagonal, their bytes, and the seconds of the
// analysis and of the factorisation.
nb::tuple chain_lu(int n, const std::vector<int>& rows, const std::vector<int>& cols, const std::vector<double>& values,
                   std::vector<double> b, nb::object tick, std::uint64_t budget) {
    const Matrix a = matrix_of(n, rows, cols, values);
    const odds::Tick told = [&tick](std::uint64_t done, std::uint64_t total) {
        if (!tick.is_none()) tick(done, total);
    };
    using clock = std::chrono::steady_clock;
    const auto began = clock::now();
    odds::ChainLU lu(a, told);
    const auto counted = clock::now();
    if (budget != 0 && lu.bytes() > budget) {
        PyErr_Format(PyExc_MemoryError, "over the budget: %llu bytes", static_cast<unsigned long long>(lu.bytes()));
        throw nb::python_error();
    }
    lu.factorise(a, told);
    const auto factorised = clock::now();
    lu.solve(b, told);
    return nb::make_tuple(b, lu.entries(), lu.bytes(), std::chrono::duration<double>(counted - began).count(),
                          std::chrono::duration<double>(factorised - counted).count());
}

// The same with Eigen's SparseLU (COLAMD): x, the entries of its L and U less the
// diagonal's, and the seconds of its analysis and of its factorisation.
nb::tuple eigen_lu(int n, const std::vector<int>& rows, const std::vector<int>& cols, const std::vector<double>& values,
                   const std::vector<double>& b) {
    const Matrix a = matrix_of(n, rows, cols, values);
    using clock = std::chrono::steady_clock;
    const auto began = clock::now();
    odds::EigenLU lu(odds::EigenLU::Order::colamd);
    lu.analyse(a);
    const auto counted = clock::now();
    const bool factorised_ok = lu.factorise(a);
    const auto factorised = clock::now();
    if (!factorised_ok) throw std::runtime_error("Eigen's SparseLU failed");
    const Eigen::VectorXd x = lu.solve(Eigen::Map<const Eigen::VectorXd>(b.data(), n));
    const auto entries = lu.entries() - 2 * static_cast<std::uint64_t>(n);
    return nb::make_tuple(std::vector<double>(x.data(), x.data() + n), entries,
                          std::chrono::duration<double>(counted - began).count(),
                          std::chrono::duration<double>(factorised - counted).count());
}

}  // namespace

NB_MODULE(_odds_lu_probe, m) {  // NOLINT(misc-use-anonymous-namespace): the binding library's statics
    m.def("chain_lu", &chain_lu, "n"_a, "rows"_a, "cols"_a, "values"_a, "b"_a, "tick"_a = nb::none(), "budget"_a = 0);
    m.def("eigen_lu", &eigen_lu, "n"_a, "rows"_a, "cols"_a, "values"_a, "b"_a);
}
