// A sum of many doubles with its rounding errors carried (Neumaier's compensated sum): the
// expected spins and stakes add up millions of small terms.
#pragma once

#include <cmath>

namespace odds {

class Sum {
public:
    Sum& operator+=(double x) noexcept {
        const double t = sum_ + x;
        carry_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
        sum_ = t;
        return *this;
    }
    double value() const noexcept { return sum_ + carry_; }

private:
    double sum_ = 0;
    double carry_ = 0;
};

}  // namespace odds
