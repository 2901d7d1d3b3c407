/*
 * Does arithmetic and comparison with Python's results while avoiding Python objects where it can.
 * An exact int that fits 64 bits and an exact float are held as C values, anything else as the
 * object itself. The operators and `compare` work directly on C values when both sides have one,
 * and otherwise rebuild objects with `to_object` and ask the interpreter. Results come back
 * through `take`, which returns them to the C form when they fit. The interpreter paths run Python
 * code, so the caller must hold the GIL.
 */
#include "strategy/number.hpp"

#include "frame/kept.hpp"
#include "frame/objects.hpp"
#include "strategy/cents.hpp"
#include "strategy/checked_int.hpp"

#include <cmath>
#include <limits>

namespace strategy {
namespace {

using frame::check;
using frame::PyError;

// `op` returns a new reference, which Num::take consumes; 2**63 plus -1 thus ends as a machine
// integer again.
Num binary(const Num& a, const Num& b, PyObject* (*op)(PyObject*, PyObject*)) {
    Ref x = a.to_object();
    Ref y = b.to_object();
    return Num::take(op(x.get(), y.get()));
}

// Python's rich comparison taken as a truth value, without the identity shortcut.
bool compare_objects(const Num& a, const Num& b, int op) {
    Ref x = a.to_object();
    Ref y = b.to_object();
    Ref r = Ref::take(PyObject_RichCompare(x.get(), y.get(), op));
    return frame::truth(r.get());
}

// With a NaN on either side c is 2, which makes every test false except `!=`, as in Python.
bool compare(const Num& a, const Num& b, int op) {
    using K = Num::Kind;
    int c = 0;  // -1, 0, 1, or 2 for unordered
    if (a.kind() == K::Int && b.kind() == K::Int) {
        c = a.int_value() < b.int_value() ? -1 : a.int_value() > b.int_value() ? 1 : 0;
    } else if (a.kind() == K::Float && b.kind() == K::Float) {
        const double x = a.float_value(), y = b.float_value();
        c = x < y ? -1 : x > y ? 1 : x == y ? 0 : 2;
    } else if (a.kind() == K::Int && b.kind() == K::Float) {
        c = compare_int_float(a.int_value(), b.float_value());
    } else if (a.kind() == K::Float && b.kind() == K::Int) {
        c = compare_int_float(b.int_value(), a.float_value());
        // The operands went in swapped, so the sign is turned back; unordered has no sign and
        // stays 2.
        if (c != 2) c = -c;
    } else {
        return compare_objects(a, b, op);
    }
    switch (op) {
        case Py_LT: return c == -1;
        case Py_LE: return c == -1 || c == 0;
        case Py_GT: return c == 1;
        case Py_GE: return c == 1 || c == 0;
        case Py_EQ: return c == 0;
        default: return c != 0;
    }
}

// Returns a pointer borrowed from `kept`. It is looked up in builtins, so a global named `round`
// in the module has no effect here.
PyObject* builtin_round() {
    static frame::Kept kept;
    PyObject* round = kept.get();
    if (round == nullptr) {
        Ref builtins = Ref::take(PyImport_ImportModule("builtins"));
        round = check(PyObject_GetAttrString(builtins.get(), "round"));
        kept.keep(round);
    }
    return round;
}

}  // namespace

// The exact checks leave bool and subclasses as objects, so their own operators still apply. An
// int beyond 64 bits sets `overflow` without raising and also stays an object.
Num Num::from(PyObject* o) {
    if (PyLong_CheckExact(o)) {
        int overflow = 0;
        const long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (overflow == 0) {
            // -1 is a valid value too; the pending exception tells an error from it.
            if (v == -1 && PyErr_Occurred()) throw PyError{};
            return Num(static_cast<std::int64_t>(v));
        }
    } else if (PyFloat_CheckExact(o)) {
        return Num(PyFloat_AS_DOUBLE(o));
    }
    return Num(Ref::borrow(o));
}

// Takes over the caller's reference. Ownership comes first, so a null from a failed call is dealt
// with before the type checks read the object.
Num Num::take(PyObject* o) {
    Ref owned = Ref::take(o);
    if (PyLong_CheckExact(o) || PyFloat_CheckExact(o)) return from(o);
    return Num(std::move(owned));
}

Ref Num::to_object() const {
    switch (kind_) {
        case Kind::Int: return Ref::take(PyLong_FromLongLong(i_));
        case Kind::Float: return Ref::take(PyFloat_FromDouble(d_));
        default: return o_;
    }
}

Num operator+(const Num& a, const Num& b) {
    using K = Num::Kind;
    if (a.kind_ == K::Int && b.kind_ == K::Int) {
        std::int64_t r = 0;
        // On overflow control falls through to `binary`: 9223372036854775807 + 1 becomes a Python
        // int instead of wrapping.
        if (!add_overflows(a.i_, b.i_, &r)) return Num(r);
    } else if (a.kind_ == K::Float && b.kind_ == K::Float) {
        return Num(a.d_ + b.d_);
    } else if (a.kind_ == K::Int && b.kind_ == K::Float) {
        // Python also converts the int to a double before adding, so large ints round the same
        // way.
        return Num(static_cast<double>(a.i_) + b.d_);
    } else if (a.kind_ == K::Float && b.kind_ == K::Int) {
        return Num(a.d_ + static_cast<double>(b.i_));
    }
    return binary(a, b, PyNumber_Add);
}

Num operator-(const Num& a, const Num& b) {
    using K = Num::Kind;
    if (a.kind_ == K::Int && b.kind_ == K::Int) {
        std::int64_t r = 0;
        if (!sub_overflows(a.i_, b.i_, &r)) return Num(r);
    } else if (a.kind_ == K::Float && b.kind_ == K::Float) {
        return Num(a.d_ - b.d_);
    } else if (a.kind_ == K::Int && b.kind_ == K::Float) {
        return Num(static_cast<double>(a.i_) - b.d_);
    } else if (a.kind_ == K::Float && b.kind_ == K::Int) {
        return Num(a.d_ - static_cast<double>(b.i_));
    }
    return binary(a, b, PyNumber_Subtract);
}

Num operator*(const Num& a, const Num& b) {
    using K = Num::Kind;
    if (a.kind_ == K::Int && b.kind_ == K::Int) {
        std::int64_t r = 0;
        if (!mul_overflows(a.i_, b.i_, &r)) return Num(r);
    } else if (a.kind_ == K::Float && b.kind_ == K::Float) {
        return Num(a.d_ * b.d_);
    } else if (a.kind_ == K::Int && b.kind_ == K::Float) {
        return Num(static_cast<double>(a.i_) * b.d_);
    } else if (a.kind_ == K::Float && b.kind_ == K::Int) {
        return Num(a.d_ * static_cast<double>(b.i_));
    }
    return binary(a, b, PyNumber_Multiply);
}

bool lt(const Num& a, const Num& b) { return compare(a, b, Py_LT); }
bool le(const Num& a, const Num& b) { return compare(a, b, Py_LE); }
bool gt(const Num& a, const Num& b) { return compare(a, b, Py_GT); }
bool ge(const Num& a, const Num& b) { return compare(a, b, Py_GE); }
bool eq(const Num& a, const Num& b) { return compare(a, b, Py_EQ); }
bool ne(const Num& a, const Num& b) { return compare(a, b, Py_NE); }

// An int has no cents to round and is returned as it is; an object goes to Python's round(x, 2),
// which lets its type decide the result.
Num Num::round2() const {
    switch (kind_) {
        case Kind::Int: return *this;
        case Kind::Float: return Num(round_cents(d_));
        default: {
            Ref two = Ref::take(PyLong_FromLong(2));
            PyObject* args[] = {o_.get(), two.get()};
            return take(PyObject_Vectorcall(builtin_round(), args, 2, nullptr));
        }
    }
}

Num Num::two_to_the() const {
    // 62 is the last exponent whose power fits a signed 64-bit integer. Others go to Python, where
    // -1 gives 0.5 and 63 a big int.
    if (kind_ == Kind::Int && i_ >= 0 && i_ <= 62) return Num(std::int64_t{1} << i_);
    Ref two = Ref::take(PyLong_FromLong(2));
    Ref exponent = to_object();
    return take(PyNumber_Power(two.get(), exponent.get(), Py_None));
}

// Compares exactly, since turning `i` into a double could round it: 9007199254740993 against
// 9007199254740992.0 would look equal, but gives 1 here.
int compare_int_float(std::int64_t i, double d) noexcept {
    if (std::isnan(d)) return 2;
    // These bounds also catch the infinities and keep the cast below defined; -2**63 itself fits,
    // hence the strict test.
    if (d >= 9223372036854775808.0) return -1;
    if (d < -9223372036854775808.0) return 1;
    const double whole = std::trunc(d);
    const auto w = static_cast<std::int64_t>(whole);
    if (i != w) return i < w ? -1 : 1;
    // With equal whole parts the fraction decides: 3 against 3.5 gives -1, -3 against -3.5 gives
    // 1.
    const double fraction = d - whole;
    return fraction > 0 ? -1 : fraction < 0 ? 1 : 0;
}

}  // namespace strategy
