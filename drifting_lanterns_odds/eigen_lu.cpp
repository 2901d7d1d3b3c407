/*
 * Wraps Eigen's SparseLU for double matrices behind a virtual base, so that the column ordering, a
 * template argument in Eigen, becomes a choice made at run time. The constructor builds one of two
 * Ordered instances and the public methods forward to it. A pattern must be analysed before its
 * values are factorised, and a factorisation must have succeeded before a solve reads its factors.
 */
#include "drifting_lanterns_odds/eigen_lu.hpp"

#include <Eigen/SparseLU>

namespace odds {

struct EigenLU::Factors {
    Factors() = default;
    virtual ~Factors() = default;
    Factors(const Factors&) = delete;
    Factors& operator=(const Factors&) = delete;
    Factors(Factors&&) = delete;
    Factors& operator=(Factors&&) = delete;
    // The analysis depends on the pattern alone, so matrices that differ just in their values can
    // share one analyse and repeat factorise.
    virtual void analyse(const Eigen::SparseMatrix<double>& a) = 0;
    virtual bool factorise(const Eigen::SparseMatrix<double>& a) = 0;
    [[nodiscard]] virtual std::uint64_t entries() const = 0;
    [[nodiscard]] virtual Eigen::VectorXd solve(const Eigen::VectorXd& b) const = 0;
    [[nodiscard]] virtual Eigen::VectorXd solve_transposed(const Eigen::VectorXd& b) = 0;
};

namespace {

template <class Ordering>
struct Ordered final : EigenLU::Factors {
    Eigen::SparseLU<Eigen::SparseMatrix<double>, Ordering> lu;

    void analyse(const Eigen::SparseMatrix<double>& a) override { lu.analyzePattern(a); }
    bool factorise(const Eigen::SparseMatrix<double>& a) override {
        lu.factorize(a);
        return lu.info() == Eigen::Success;
    }
    [[nodiscard]] std::uint64_t entries() const override { return static_cast<std::uint64_t>(lu.nnzL() + lu.nnzU()); }
    [[nodiscard]] Eigen::VectorXd solve(const Eigen::VectorXd& b) const override { return lu.solve(b); }
    [[nodiscard]] Eigen::VectorXd solve_transposed(const Eigen::VectorXd& b) override {
        return lu.transpose().solve(b);
    }
};

}  // namespace

// Both branches are converted to the base pointer because the conditional needs one common type.
EigenLU::EigenLU(Order order)
    : factors_(order == Order::natural
                   ? std::unique_ptr<Factors>(std::make_unique<Ordered<Eigen::NaturalOrdering<int>>>())
                   : std::unique_ptr<Factors>(std::make_unique<Ordered<Eigen::COLAMDOrdering<int>>>())) {}

// Defaulted here, where Factors is complete: unique_ptr cannot delete an incomplete type.
EigenLU::~EigenLU() = default;
// A moved-from object holds a null pointer: it may be destroyed or assigned to, but not asked to
// factor or solve.
EigenLU::EigenLU(EigenLU&&) noexcept = default;
EigenLU& EigenLU::operator=(EigenLU&&) noexcept = default;

bool EigenLU::factor(const Eigen::SparseMatrix<double>& a) {
    factors_->analyse(a);
    return factors_->factorise(a);
}

void EigenLU::analyse(const Eigen::SparseMatrix<double>& a) { factors_->analyse(a); }

bool EigenLU::factorise(const Eigen::SparseMatrix<double>& a) { return factors_->factorise(a); }

std::uint64_t EigenLU::entries() const { return factors_->entries(); }

Eigen::VectorXd EigenLU::solve(const Eigen::VectorXd& b) const { return factors_->solve(b); }

Eigen::VectorXd EigenLU::solve_transposed(const Eigen::VectorXd& b) { return factors_->solve_transposed(b); }

}  // namespace odds
