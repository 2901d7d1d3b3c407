/*
 * Turns typed C++ calls into Python calls on the host's modules. Most functions go through `call`,
 * which resolves a module and one of its attributes by name, while those that take a graph go
 * through `method`, which looks the operation up on that object. The simulated wheel instead uses
 * a late-bound handle, because it is needed for every spin of every simulated game. Arguments
 * travel as raw pointers, so an object made here stays in a local Ref until its call returns.
 */
#include "strategy/host/host.hpp"

#include <initializer_list>

#include "frame/late_bound.hpp"
#include "frame/namespace.hpp"
#include "frame/objects.hpp"

namespace strategy::host {
namespace {

using frame::Name;

const Name Rotaplay("Rotaplay"), Live_Graph("Live_Graph");

// module.operation(*args), both names resolved now.
Ref call(const Name& module, const char* operation, std::initializer_list<PyObject*> args,
         PyObject* kwnames = nullptr) {
    // Both Refs are held across the call, so the module and the function stay alive even if the
    // host rebinds either name while it runs.
    Ref host_module = frame::global(module);
    Ref function = Ref::take(PyObject_GetAttrString(host_module.get(), operation));
    // Vectorcall takes the keyword values at the end of the same array but counts only the
    // positional ones. `send_email` passes 12 values and one keyword name, so the count is 12 - 1
    // = 11. The null test is needed because the size macro reads the tuple without checking it.
    const std::size_t positional = args.size() - (kwnames ? PyTuple_GET_SIZE(kwnames) : 0);
    return Ref::take(PyObject_Vectorcall(function.get(), args.begin(), positional, kwnames));
}

using frame::integer;
using frame::text;

Ref method(PyObject* object, const char* name, std::initializer_list<PyObject*> args) {
    Ref function = Ref::take(PyObject_GetAttrString(object, name));
    return frame::call(function.get(), args);
}

}  // namespace

Ref max_bets(PyObject* casino, PyObject* table) { return call(Rotaplay, "max_bets", {casino, table}); }
Ref is_light(PyObject* casino, PyObject* table) { return call(Rotaplay, "is_light", {casino, table}); }
Ref mute(PyObject* casino, PyObject* table) { return call(Rotaplay, "mute", {casino, table}); }
Ref speak_message() { return call(Rotaplay, "speak_message", {}); }
Ref can_I_bet(PyObject* casino, PyObject* table) { return call(Rotaplay, "can_I_bet", {casino, table}); }
Ref bet_time_closed(PyObject* casino, PyObject* table) {
    return call(Rotaplay, "bet_time_closed", {casino, table});
}
Ref result_check(PyObject* casino, PyObject* table) {
    // The named Ref keeps the integer alive during the call; the argument list itself owns
    // nothing.
    Ref one = integer(1);
    return call(Rotaplay, "result_check", {casino, table, one.get()});
}

Ref find_best_combination(PyObject* casino, PyObject* table, PyObject* currency,
                          PyObject* base_unit_rounded, PyObject* version) {
    return call(Rotaplay, "find_best_combination", {casino, table, currency, base_unit_rounded, version});
}
Ref click_at_base_unit(PyObject* casino, PyObject* table, PyObject* currency, PyObject* base_unit_1,
                       PyObject* balance, PyObject* initial_balance, PyObject* version) {
    return call(Rotaplay, "click_at_base_unit",
                {casino, table, currency, base_unit_1, balance, initial_balance, version});
}
Ref click_on_six(PyObject* casino, PyObject* table, long k) {
    Ref spot = integer(k);
    return call(Rotaplay, "click_on_six", {casino, table, spot.get()});
}
Ref click_on_square(PyObject* casino, PyObject* table, long a, long b) {
    Ref low = integer(a), high = integer(b);
    return call(Rotaplay, "click_on_square", {casino, table, low.get(), high.get()});
}
Ref click_at_double(PyObject* casino, PyObject* table, PyObject* initial_balance, PyObject* x) {
    return call(Rotaplay, "click_at_double", {casino, table, initial_balance, x});
}

Ref format_time(PyObject* whole_seconds) { return call(Rotaplay, "format_time", {whole_seconds}); }
Ref save_balance(PyObject* list) { return call(Rotaplay, "save_balance", {list}); }
Ref save_data(PyObject* row) { return call(Rotaplay, "save_data", {row}); }
// Taking the array by reference fixes its length at compile time: an array of another size does
// not compile, so the indexes 0 to 10 are in range.
Ref send_email(PyObject* const (&report)[11], PyObject* from_addr) {
    // The parentheses in the format make a tuple of one name. A plain "s" would give a bare
    // string, which Vectorcall does not accept as keyword names.
    Ref kwnames = Ref::take(Py_BuildValue("(s)", "from_addr"));
    const auto& r = report;
    return call(Rotaplay, "send_email",
                {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], from_addr},
                kwnames.get());
}
Ref get_base_units(PyObject* casino, PyObject* table, PyObject* currency) {
    return call(Rotaplay, "get_base_units", {casino, table, currency});
}

// The object returned is the `graph` that the three functions below expect.
Ref new_live_graph(PyObject* initial_balance) {
    Ref title = text("Live Stats"), name = text("Drifting Lanterns"), icon = text("assets/Rotaplay_logo.ico");
    return call(Live_Graph, "LiveGraph", {title.get(), name.get(), icon.get(), initial_balance});
}
Ref update_graph(PyObject* graph, PyObject* spins, PyObject* balances, PyObject* stake) {
    Ref name = text("Drifting Lanterns");
    return method(graph, "update_graph", {name.get(), spins, balances, stake});
}
Ref keep_alive(PyObject* graph) { return method(graph, "keep_alive", {}); }
Ref run(PyObject* graph) { return method(graph, "run", {}); }

namespace {

// Both functions below share this binding, so they follow the same rebinding of the wheel.
const frame::LateBound percentages_spin_wheel("Percentages", "spin_wheel");

}  // namespace

// Returns the callable alone so that the fast loop can call it without arguments itself. The Ref
// keeps it alive through that call, even if the name is rebound meanwhile.
Ref current_spin_wheel() { return percentages_spin_wheel.current(); }

Ref spin_wheel() { return percentages_spin_wheel.call({}); }

}  // namespace strategy::host
