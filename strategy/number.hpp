// Money amounts, steps and results as the interpreter's numbers, with Python's own
// arithmetic: machine integers with exact promotion to Python ints on overflow, IEEE
// doubles for floats, and the number protocol for every other type.
#pragma once

#include <cstdint>

#include "frame/handle.hpp"

namespace strategy {

using frame::Ref;

class Num {
public:
    enum class Kind : std::uint8_t { Int, Float, Object };

    // Each constructor sets the one member of the union that its kind reads (clang-tidy 14
    // wants every member of an anonymous union set: NOLINT below).
    Num() noexcept : kind_(Kind::Int), i_(0) {}  // NOLINT(cppcoreguidelines-pro-type-member-init)
    static Num of(std::int64_t v) noexcept { return Num(v); }
    static Num of_double(double v) noexcept { return Num(v); }
    // The value of a Python object (borrowed). Exact ints and floats (and bools, which
    // compute as ints) take the fast paths; anything else is kept as the object.
    static Num from(PyObject* o);
    // Takes a new reference (throws PyError when it is NULL).
    static Num take(PyObject* o);

    Kind kind() const noexcept { return kind_; }
    bool is_int() const noexcept { return kind_ == Kind::Int; }
    bool is_float() const noexcept { return kind_ == Kind::Float; }
    std::int64_t int_value() const noexcept { return i_; }
    double float_value() const noexcept { return d_; }
    PyObject* object() const noexcept { return o_.get(); }

    // A new reference to the Python object for this value.
    Ref to_object() const;

    friend Num operator+(const Num& a, const Num& b);
    friend Num operator-(const Num& a, const Num& b);
    friend Num operator*(const Num& a, const Num& b);

    // Python's `a < b` (and so on) taken as a truth value; throws PyError.
    friend bool lt(const Num& a, const Num& b);
    friend bool le(const Num& a, const Num& b);
    friend bool gt(const Num& a, const Num& b);
    friend bool ge(const Num& a, const Num& b);
    friend bool eq(const Num& a, const Num& b);  // `a == b`, no identity shortcut
    friend bool ne(const Num& a, const Num& b);

    // round(self, 2)
    Num round2() const;
    // 2 ** self
    Num two_to_the() const;

private:
    // NOLINTBEGIN(cppcoreguidelines-pro-type-member-init)
    explicit Num(std::int64_t v) noexcept : kind_(Kind::Int), i_(v) {}
    explicit Num(double v) noexcept : kind_(Kind::Float), d_(v) {}
    explicit Num(Ref o) noexcept : kind_(Kind::Object), i_(0), o_(std::move(o)) {}
    // NOLINTEND(cppcoreguidelines-pro-type-member-init)

    Kind kind_;
    union {
        std::int64_t i_;
        double d_;
    };
    Ref o_;
};

Num operator+(const Num& a, const Num& b);
Num operator-(const Num& a, const Num& b);
Num operator*(const Num& a, const Num& b);
bool lt(const Num& a, const Num& b);
bool le(const Num& a, const Num& b);
bool gt(const Num& a, const Num& b);
bool ge(const Num& a, const Num& b);
bool eq(const Num& a, const Num& b);
bool ne(const Num& a, const Num& b);

// Python's `i < d` (and so on) of an int and a float, exact as Python compares them.
// Returns -1, 0 or 1, or 2 when d is nan (every ordering is false).
int compare_int_float(std::int64_t i, double d) noexcept;

}  // namespace strategy
