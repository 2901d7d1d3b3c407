// Eigen's sparse LU behind a small interface of our own. Its templates are by far the
// slowest code of the engine to compile (about 25 s a file, five times that sanitized): here
// they are instantiated once, not in every file that factorises a chain.
#pragma once

#include <Eigen/SparseCore>
#include <cstdint>
#include <memory>

namespace odds {

class EigenLU {
public:
    // natural: the columns in the order given (a level's states are numbered for it);
    // otherwise COLAMD picks the order.
    enum class Order { natural, colamd };

    explicit EigenLU(Order order = Order::colamd);
    ~EigenLU();
    EigenLU(EigenLU&&) noexcept;
    EigenLU& operator=(EigenLU&&) noexcept;
    EigenLU(const EigenLU&) = delete;
    EigenLU& operator=(const EigenLU&) = delete;

    // Factorises `a`; false where Eigen cannot (a singular matrix). The same as the order
    // of its pattern (analyse) and then its factors (factorise), which the benchmarks time
    // apart.
    [[nodiscard]] bool factor(const Eigen::SparseMatrix<double>& a);
    void analyse(const Eigen::SparseMatrix<double>& a);
    [[nodiscard]] bool factorise(const Eigen::SparseMatrix<double>& a);
    // The entries of the last factors, L's and U's, their diagonals counted once each.
    [[nodiscard]] std::uint64_t entries() const;
    // x with A x = b, and with Aᵀ x = b, by the last factorisation (Eigen's view of the
    // transposed factors is taken from a mutable solver).
    [[nodiscard]] Eigen::VectorXd solve(const Eigen::VectorXd& b) const;
    [[nodiscard]] Eigen::VectorXd solve_transposed(const Eigen::VectorXd& b);

    struct Factors;

private:
    std::unique_ptr<Factors> factors_;
};

}  // namespace odds
