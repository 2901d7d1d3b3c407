// The money arithmetic of a simulated game when every amount is a machine integer or a
// double: the same results as the number type (and so as the interpreter), without its
// object handling, inlined into the game loop. An integer result that would leave 64 bits
// marks the computation as overflowed; the caller then redoes it with the number type.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "strategy/cents.hpp"
#include "strategy/checked_int.hpp"
#include "strategy/number.hpp"

namespace strategy::evaluation {

// An amount of the fast path: an int that fits in 64 bits, or a double.
// Each factory sets the member of the union that `is_int` reads (clang-tidy 14 wants every
// member of an anonymous union set).
struct Amount {  // NOLINT(cppcoreguidelines-pro-type-member-init)
    union {
        std::int64_t i = 0;
        double d;
    };
    bool is_int = true;

    static Amount integer(std::int64_t v) noexcept {
        Amount a;
        a.i = v;
        return a;
    }
    static Amount real(double v) noexcept {
        Amount a;
        a.d = v;
        a.is_int = false;
        return a;
    }
    static bool fits(const Num& n) noexcept { return n.is_int() || n.is_float(); }
    static Amount of(const Num& n) noexcept {
        return n.is_int() ? integer(n.int_value()) : real(n.float_value());
    }
    Num num() const noexcept { return is_int ? Num::of(i) : Num::of_double(d); }
    // The interpreter converts an int operand of a float operation to the nearest double.
    double as_double() const noexcept { return is_int ? static_cast<double>(i) : d; }
};

// Ints of at most 53 bits convert to doubles exactly, so they compare as doubles.
inline bool exact_as_double(std::int64_t v) noexcept {
    constexpr std::int64_t bound = std::int64_t{1} << 53;
    return v >= -bound && v <= bound;
}

// -1, 0, 1, or 2 when unordered (a nan), as Python orders an int or a float against another.
inline int order(const Amount& a, const Amount& b) noexcept {
    if (a.is_int && b.is_int) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    if (a.is_int && !exact_as_double(a.i)) return compare_int_float(a.i, b.d);
    if (b.is_int && !exact_as_double(b.i)) {
        const int c = compare_int_float(b.i, a.d);
        return c == 2 ? 2 : -c;
    }
    const double x = a.as_double(), y = b.as_double();
    return x < y ? -1 : x > y ? 1 : x == y ? 0 : 2;
}

inline bool ge(const Amount& a, const Amount& b) noexcept {
    const int c = order(a, b);
    return c == 0 || c == 1;
}
inline bool lt(const Amount& a, const Amount& b) noexcept { return order(a, b) == -1; }
inline bool le(const Amount& a, const Amount& b) noexcept {
    const int c = order(a, b);
    return c == 0 || c == -1;
}

// Arithmetic that remembers whether an int result overflowed; the results computed after
// an overflow are meaningless and must be thrown away.
class Arithmetic {
public:
    bool overflowed() const noexcept { return overflowed_; }

    Amount add(const Amount& a, const Amount& b) noexcept {
        if (a.is_int && b.is_int) return integer_or_overflow(add_overflows(a.i, b.i, &r_));
        return Amount::real(a.as_double() + b.as_double());
    }
    Amount sub(const Amount& a, const Amount& b) noexcept {
        if (a.is_int && b.is_int) return integer_or_overflow(sub_overflows(a.i, b.i, &r_));
        return Amount::real(a.as_double() - b.as_double());
    }
    Amount mul(const Amount& a, const Amount& b) noexcept {
        if (a.is_int && b.is_int) return integer_or_overflow(mul_overflows(a.i, b.i, &r_));
        return Amount::real(a.as_double() * b.as_double());
    }
    static Amount round2(const Amount& a) noexcept {
        return a.is_int ? a : Amount::real(round_cents(a.d));
    }

private:
    Amount integer_or_overflow(bool overflow) noexcept {
        overflowed_ |= overflow;
        return Amount::integer(r_);
    }
    bool overflowed_ = false;
    std::int64_t r_ = 0;
};

}  // namespace strategy::evaluation
