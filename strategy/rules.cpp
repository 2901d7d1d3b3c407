/*
 * Computes stakes, payouts and the step-down on Num values, reading integer steps 1 to 60 from the
 * progression's table and working out other steps with Python's arithmetic. The entry points at
 * the end turn Python arguments into Num, run the rule inside guarded and turn the answer back
 * into an object. The step-down search gets its payouts and stakes through the call_ wrappers,
 * which consult the late-bound name on each use, so a rebound function changes the search as well.
 */
#include "strategy/rules.hpp"

#include <cmath>

#include "frame/namespace.hpp"
#include "strategy/entry.hpp"
#include "strategy/progression.hpp"

namespace strategy::rules {
namespace {

using frame::PyError;

const Num one = Num::of(1), two = Num::of(2), three = Num::of(3);

Num call_by_name(Function f, const Num& argument) {
    // The Ref keeps the argument alive during the call, which gets only a borrowed pointer;
    // release() then hands the result's reference to take.
    Ref a = argument.to_object();
    return Num::take(late_bound(f).call({a.get()}).release());
}

Num call_by_name(Function f, const Num& first, const Num& second) {
    Ref a = first.to_object(), b = second.to_object();
    return Num::take(late_bound(f).call({a.get(), b.get()}).release());
}

// A shortfall that no step can cover: the search would never end.
bool is_positive_infinity(const Num& x) {
    switch (x.kind()) {
        case Num::Kind::Int: return false;
        case Num::Kind::Float: return std::isinf(x.float_value()) && x.float_value() > 0;
        default: break;
    }
    PyObject* o = x.object();
    // An int is finite however large, and converting a huge one to float would raise
    // OverflowError.
    if (PyLong_Check(o)) return false;
    if (PyFloat_Check(o)) return std::isinf(PyFloat_AS_DOUBLE(o)) && PyFloat_AS_DOUBLE(o) > 0;
    // Other types are judged by their float value: Decimal('Infinity') becomes inf and is caught
    // here.
    Ref as_float = Ref::steal(PyNumber_Float(o));
    if (!as_float) {
        PyErr_Clear();  // not convertible: an exact type, whose search ends
        return false;
    }
    const double d = PyFloat_AS_DOUBLE(as_float.get());
    return std::isinf(d) && d > 0;
}

// Integer steps within 64 bits take the table; any other step goes through the formulas
// with the interpreter's arithmetic, as the rules state them.
bool is_table_step(const Num& step) {
    return step.is_int() && step.int_value() >= 1 && step.int_value() <= progression::last_step;
}

}  // namespace

bool in_middle_column(const Num& result) {
    if (result.is_int()) return progression::in_middle_column(result.int_value());
    // Equality lets 17.0 match 17 while 17.5 matches nothing; a comparison that raises leaves as
    // PyError.
    for (std::int64_t m : progression::middle_column)
        if (eq(result, Num::of(m))) return true;
    return false;
}


Num bet_amount_per_step(const Num& step) {
    if (is_table_step(step)) return Num::of(progression::stake_units(step.int_value()));
    // Steps such as 2.0 miss the table but compare equal here, so they still give the integer 6.
    if (eq(step, one)) return Num::of(progression::stake_units(1));
    if (eq(step, two)) return Num::of(progression::stake_units(2));
    if (eq(step, three)) return Num::of(progression::stake_units(3));
    // Step 4.0 gives 18 * 2 ** 1.0 = 36.0; integer step 62 gives 18 * 2 ** 59, past 64 bits, so
    // the product becomes a Python int.
    return Num::of(progression::stake_units(3)) * (step - three).two_to_the();
}

Num profit_per_step(const Num& result, const Num& step) {
    // At steps 1 and 2 the result is not examined, since the payout does not depend on it.
    if (is_table_step(step))
        return Num::of(progression::payout_units(step.int_value(), step.int_value() >= 3 && in_middle_column(result)));
    if (eq(step, one)) return Num::of(progression::payout_units(1, false));
    if (eq(step, two)) return Num::of(progression::payout_units(2, false));
    if (eq(step, three)) return Num::of(progression::payout_units(3, in_middle_column(result)));
    const bool middle = in_middle_column(result);
    using progression::corner_return, progression::six_line_return;
    // Step 4.0 gives 4.0 * 6 + 4.0 * 9 = 60.0, or 4.0 * 6 + 4.0 * 18 = 96.0 in the middle column.
    const Num first = (step - two).two_to_the() * Num::of(six_line_return);
    const Num second = (step - two).two_to_the() * Num::of(middle ? 2 * corner_return : corner_return);
    return first + second;
}

// Climbs from step 1 until the rounded gain reaches the rounded shortfall. With a base unit of 1
// and a delta of 20, the gains 5, 6 and 12 fall short and 24 suffices, so the answer is 4.
Num step_after_conservative(const Num& delta, const Num& base_unit) {
    Num step = Num::of(1);
    for (;;) {
        // The result 1 lies outside the middle column, so the lower payout is the one tested.
        const Num payout = call_profit_per_step(one, step) * base_unit;
        const Num stake = call_bet_amount_per_step(step) * base_unit;
        const Num gain = (payout - stake).round2();
        const Num shortfall = delta.round2();
        // Negating "less than" accepts an exact match, and also a nan on either side, which ends
        // the search at once.
        if (!lt(gain, shortfall)) return step;
        // One check at the first step is enough, as neither argument changes; a shortfall already
        // covered returns before it, even with a base unit of 0.
        if (step.is_int() && step.int_value() == 1) {
            if (is_positive_infinity(shortfall)) {
                PyErr_SetString(PyExc_ValueError,
                                "step_after_conservative: an infinite shortfall cannot be covered by any step");
                throw PyError{};
            }
            // With a zero base unit the gain stays 0 at each step, and with a negative one it
            // falls, so climbing would not help.
            if (le(base_unit, Num::of(0))) {
                PyErr_SetString(PyExc_ValueError,
                                "step_after_conservative: the base unit must be positive to cover a "
                                "positive shortfall");
                throw PyError{};
            }
        }
        frame::print(payout.to_object().get());
        frame::print(stake.to_object().get());
        step = step + one;
    }
}

Num call_bet_amount_per_step(const Num& step) {
    constexpr Function f = Function::bet_amount_per_step;
    // While the name still holds the module's own function, the direct call avoids converting to
    // Python objects and back.
    if (late_bound(f).holds_own()) return bet_amount_per_step(step);
    return call_by_name(f, step);
}

Num call_profit_per_step(const Num& result, const Num& step) {
    constexpr Function f = Function::profit_per_step;
    if (late_bound(f).holds_own()) return profit_per_step(result, step);
    return call_by_name(f, result, step);
}

Num call_step_after_conservative(const Num& delta, const Num& base_unit) {
    constexpr Function f = Function::step_after_conservative;
    if (late_bound(f).holds_own()) return step_after_conservative(delta, base_unit);
    return call_by_name(f, delta, base_unit);
}

}  // namespace strategy::rules

namespace strategy {

using frame::guarded;

PyObject* bet_amount_per_step(PyObject*, PyObject* step) {
    // The rules:: prefix selects the Num version; the bare name would find this entry point.
    return guarded([&] { return rules::bet_amount_per_step(Num::from(step)).to_object(); });
}

PyObject* profit_per_step(PyObject*, PyObject* args, PyObject* kwargs) {
    return guarded([&] {
        const auto a = bind(Function::profit_per_step, args, kwargs);
        return rules::profit_per_step(Num::from(a[0]), Num::from(a[1])).to_object();
    });
}

PyObject* step_after_conservative(PyObject*, PyObject* args, PyObject* kwargs) {
    return guarded([&] {
        const auto a = bind(Function::step_after_conservative, args, kwargs);
        return rules::step_after_conservative(Num::from(a[0]), Num::from(a[1])).to_object();
    });
}

}  // namespace strategy
