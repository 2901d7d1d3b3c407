// Rounding to cents as the interpreter's round(x, 2) does it, bit for bit, for doubles.
#pragma once

#include <charconv>
#include <cmath>

namespace strategy {

// Correctly rounded from the exact binary value, ties to even, through the shortest exact
// decimal writing: slow, but right for every double.
inline double round2_by_text(double x) noexcept {
    if (!std::isfinite(x)) return x;
    // 309 integer digits at most, a sign, a point and two decimals.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
    double rounded = x;
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

// The same, fast. The exact value of x * 100 is p + e, where p is the rounded product and e
// its error (|e| <= half an ulp of p). The nearest integer to p is then the nearest integer
// to x * 100 except when p lies exactly halfway, where the sign of e decides; ties left by
// e == 0 go to even, as the interpreter does. Dividing that integer by 100 rounds once, to
// the double nearest the decimal.
inline double round_cents(double x) noexcept {
    constexpr double limit = 17592186044416.0;         // 2^44: |x * 100| stays below 2^51
    constexpr double to_integer = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
    if (!(std::fabs(x) < limit)) return round2_by_text(x);  // large, infinite or nan
    const double p = x * 100.0;
    double n = (p + to_integer) - to_integer;  // nearest integer, ties to even
    const double off = p - n;                  // exact
    if (off == 0.5 || off == -0.5) {
        const double e = std::fma(x, 100.0, -p);  // the product's exact error
        if (off == 0.5 && e > 0) n += 1;
        else if (off == -0.5 && e < 0) n -= 1;
    }
    return std::copysign(n / 100.0, x);  // the interpreter keeps the sign of a zero
}

}  // namespace strategy
