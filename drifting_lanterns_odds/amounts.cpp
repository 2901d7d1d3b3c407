/*
 * Turns the Python objects of a call into whole cents and gathers them in one Setting. setting()
 * first passes the four money arguments through amount(), which judges type, size and decimals but
 * not sign, then checks signs, the mode and the optional table limit. The first check that fails
 * raises, so a wrong type in max_loss is reported before a negative goal.
 */
#include "drifting_lanterns_odds/amounts.hpp"

#include <nanobind/stl/string.h>

#include <cmath>
#include <string>

#include "drifting_lanterns_odds/texts.hpp"
#include "strategy/cents.hpp"
#include "strategy/progression.hpp"

namespace nb = nanobind;

namespace odds {

Amount amount(nb::handle value, const char* name) {
    const std::string label(name);
    // Python's bool is a subclass of int, so True would pass PyLong_Check and count as 1 unless
    // refused first.
    if (PyBool_Check(value.ptr()) || (!PyLong_Check(value.ptr()) && !PyFloat_Check(value.ptr())))
        throw nb::type_error((label + " must be an amount (an int or a float), not " +
                              type_name_of(value))
                                 .c_str());
    if (PyLong_Check(value.ptr())) {
        int overflow = 0;
        const long long whole = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        // An int beyond long long sets overflow rather than raising, and whole is then -1, so the
        // flag has to be tested too. The bound keeps the product below at 1e14 or less, well
        // inside int64.
        if (overflow != 0 || std::fabs(static_cast<double>(whole)) > largest_amount)
            throw nb::value_error((label + " is too large (" + shown(value) + "): give at most 1e12").c_str());
        return Amount{static_cast<std::int64_t>(whole) * 100};
    }
    const double x = PyFloat_AS_DOUBLE(value.ptr());
    // Tested before the size: a NaN compares false with everything and would slip past the next
    // check.
    if (!std::isfinite(x))
        throw nb::value_error((label + " must be a finite amount, not " + shown(value)).c_str());
    if (std::fabs(x) > largest_amount)
        throw nb::value_error((label + " is too large (" + shown(value) + "): give at most 1e12").c_str());
    if (strategy::round_cents(x) != x)
        throw nb::value_error((label + " has more than 2 decimals (" + shown(value) +
                               "): give it in whole cents, for example round(" + label + ", 2)")
                                  .c_str());
    // Rounded, not truncated: 0.29 * 100.0 gives 28.999999999999996, which a cast would make 28
    // cents instead of 29.
    return Amount{std::llround(x * 100.0)};
}

Setting setting(nb::handle base_unit, nb::handle initial_balance, nb::handle goal, nb::handle max_loss,
                nb::handle mode, nb::handle table_max) {
    Setting s;
    s.base_unit = amount(base_unit, "base_unit");
    s.initial_balance = amount(initial_balance, "initial_balance");
    s.goal = amount(goal, "goal");
    s.max_loss = amount(max_loss, "max_loss");
    if (s.base_unit.cents <= 0)
        throw nb::value_error(("base_unit must be more than 0, not " + shown(base_unit)).c_str());
    if (s.goal.cents < 0)
        throw nb::value_error(("goal must be 0 or more, not " + shown(goal)).c_str());
    if (s.max_loss.cents < 0)
        throw nb::value_error(("max_loss must be 0 or more, not " + shown(max_loss)).c_str());
    // Compared without encoding the str: a lone surrogate has no UTF-8 form.
    const auto is = [&](const char* name) {
        // The type test comes first because the comparison needs a str; it is exact, so "normal"
        // in lower case is refused.
        return nb::isinstance<nb::str>(mode) && PyUnicode_CompareWithASCIIString(mode.ptr(), name) == 0;
    };
    const bool normal = is(strategy::modes::normal);
    const bool conservative = is(strategy::modes::conservative);
    if (!normal && !conservative)
        throw nb::value_error((R"(mode must be "Normal" or "Conservative", not )" + shown(mode)).c_str());
    s.conservative = conservative;
    // None leaves both table fields at Setting's defaults; a limit of 0 is refused rather than
    // read as no limit.
    if (!table_max.is_none()) {
        const Amount limit = amount(table_max, "table_max");
        if (limit.cents <= 0)
            throw nb::value_error(("table_max must be more than 0 (or None for no limit), not " + shown(table_max)).c_str());
        s.has_table_max = true;
        s.table_max_cents = limit.cents;
    }
    return s;
}

}  // namespace odds
