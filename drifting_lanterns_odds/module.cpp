// The engine of the package drifting_lanterns_odds: the exact figures of a game of the
// strategy, computed over its absorbing Markov chain rather than sampled. The package's
// Python functions (drifting_lanterns_odds/package/__init__.py) carry the signatures and docs; the
// functions here take the same arguments.
#include <nanobind/nanobind.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/tuple.h>
#include <nanobind/stl/unique_ptr.h>
#include <nanobind/stl/vector.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "drifting_lanterns_odds/amounts.hpp"
#include "drifting_lanterns_odds/duration.hpp"
#include "drifting_lanterns_odds/ceiling.hpp"
#include "drifting_lanterns_odds/level.hpp"
#include "drifting_lanterns_odds/positions.hpp"
#include "drifting_lanterns_odds/solve.hpp"
#include "drifting_lanterns_odds/refusals.hpp"
#include "drifting_lanterns_odds/systems/labouchere.hpp"
#include "drifting_lanterns_odds/systems/sample.hpp"
#include "drifting_lanterns_odds/systems/size.hpp"
#include "drifting_lanterns_odds/steps/step_chain.hpp"
#include "drifting_lanterns_odds/systems/system_chain.hpp"
#include "drifting_lanterns_odds/texts.hpp"
#include "strategy/progression.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace odds {

namespace {

// What a solve may hold: its largest level and what it keeps per level and per end.
constexpr std::uint64_t memory_budget = std::uint64_t{1} << 30;
constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();
// Labouchère's reachable lists grow about twentyfold for each 60 units of range, so most
// games past a few hundred units have billions: the walk that finds this stops here (about
// 0.6 s and 130 MiB measured), well inside the memory budget, rather than at what fits it.
// With cap or restart their series feed one another in cycles factorised whole, whose time
// grows far faster than their states (measured: 9,950 states 0.2 s, 75,731 states 14 s,
// 169,452 states past 4 min): there the cap is lower, so that a game is refused, not hung.
constexpr std::uint64_t list_states_in_budget = std::uint64_t{1} << 20;
constexpr std::uint64_t cyclic_list_states = std::uint64_t{1} << 15;
// A step table's chain keeps, per state of its box, its number, and per state reached its
// moves and its share of the solve: about 512 bytes a state (measured: a sparse LU held
// 1.24 GB for 2.4 million states of a four-step progression), so a box of this many fits.
constexpr std::uint64_t step_states_in_budget = memory_budget / 512;

// max_states: None (no cap on the count, only on memory) or an int of any size, at least 1.
std::uint64_t cap_of(nb::handle max_states) {
    if (max_states.is_none()) return unlimited;
    if (PyBool_Check(max_states.ptr()) || !PyLong_Check(max_states.ptr()))
        throw nb::type_error("max_states must be an int or None");
    const nb::int_ one(1);
    const int below = PyObject_RichCompareBool(max_states.ptr(), one.ptr(), Py_LT);
    if (below < 0) throw nb::python_error();
    if (below == 1) throw nb::value_error("max_states must be 1 or more (or None for no cap)");
    const unsigned long long cap = PyLong_AsUnsignedLongLong(max_states.ptr());
    if (cap == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) {
        PyErr_Clear();  // above 2**64 - 1: as good as no cap
        return unlimited;
    }
    return static_cast<std::uint64_t>(cap);
}

void check_progress(nb::handle progress) {
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw nb::type_error("progress must be a callable progress(done, total) or None");
}

// Lets Ctrl-C in and tells `progress` how far the work is: called often and without the
// interpreter's lock, it takes the lock only at the first and the last tick and then every
// 50 ms (so that another thread holding the lock does not slow the work down), and calls
// `progress` at most ten times a second besides the first and the last.
class Reporter {
public:
    explicit Reporter(nb::handle progress) : progress_(progress) {}

    void operator()(std::uint64_t done, std::uint64_t total) {
        using std::chrono::milliseconds;
        const auto now = std::chrono::steady_clock::now();
        const bool edge = first_ || done >= total;
        first_ = false;
        if (!edge && now - last_check_ < milliseconds(50)) return;
        last_check_ = now;
        const nb::gil_scoped_acquire held;
        if (PyErr_CheckSignals() != 0) throw nb::python_error();
        if (progress_.is_none()) return;
        if (!edge && now - last_report_ < milliseconds(100)) return;
        last_report_ = now;
        progress_(done, std::max(done, total));
    }

private:
    nb::handle progress_;
    bool first_ = true;
    std::chrono::steady_clock::time_point last_check_, last_report_;
};

// Runs `work(tick)` without the interpreter's lock, so that other threads run meanwhile,
// with a tick that reports to `progress` (None: only Ctrl-C is let in). `work` must touch
// no Python object; the engine's own exceptions become Python ones through the
// translator registered with the module.
template <class Work>
auto within_limits(nb::handle progress, Work work) {
    Reporter reporter(progress);
    const Tick tick = [&reporter](std::uint64_t done, std::uint64_t total) { reporter(done, total); };
    const nb::gil_scoped_release free;
    return work(tick);
}

// Refuses a game before any solve: past the memory budget at once (from its bound, keeping
// `per_level` bytes per cycle start), past the cap on its states once they are counted
// (only when the bound does not settle it).
void check_size(const Game& game, std::uint64_t cap, std::uint64_t per_level, const Tick& tick) {
    const Size bound = bound_of(game, per_level);
    if (bound.bytes > memory_budget) throw TooMuchMemory(bound.bytes, memory_budget);
    if (bound.states <= cap) return;
    const Size size = size_of(game, per_level, tick, cap);
    if (size.states > cap) throw TooManyStates(cap);
}

// The Python classes of the engine's refusals (refusals.hpp), made with the module.
struct Refusals {
    PyObject* not_playable = nullptr;
    PyObject* too_large = nullptr;
    PyObject* endless = nullptr;
    PyObject* not_offered = nullptr;
};
Refusals refusals;

// Raises `type` with the message, its fields set (None where the refusal names none).
void raise_refusal(PyObject* type, const NotPlayable& e, std::uint64_t states = 0, std::uint64_t bytes = 0,
                   std::uint64_t limit = 0) {
    const nb::object error = nb::steal(PyObject_CallOneArg(type, nb::str(e.what()).ptr()));
    if (!error.is_valid()) return;  // the call's own error stands
    const auto field = [](std::uint64_t v) { return v == 0 ? nb::none() : nb::object(nb::int_(v)); };
    if (type == refusals.too_large) {
        nb::setattr(error, "states", field(states));
        nb::setattr(error, "bytes", field(bytes));
        nb::setattr(error, "limit", field(limit));
    }
    PyErr_SetObject(type, error.ptr());
}

// The engine's own exceptions, as the Python ones that say what to change.
void translate(const std::exception_ptr& thrown, void*) {
    try {
        std::rethrow_exception(thrown);
    } catch (const TooLarge& e) {
        raise_refusal(refusals.too_large, e, e.states(), e.bytes(), e.limit());
    } catch (const Endless& e) {
        raise_refusal(refusals.endless, e);
    } catch (const NotOffered& e) {
        raise_refusal(refusals.not_offered, e);
    } catch (const NotPlayable& e) {
        raise_refusal(refusals.not_playable, e);
    } catch (const NoSuchPosition& e) {
        PyErr_SetString(PyExc_ValueError, (std::string("no position of this game: ") + e.what()).c_str());
    }
}

// The game of a call's arguments, checked.
struct Call {
    Game game;
};

Call call(nb::handle base_unit, nb::handle initial_balance, nb::handle goal, nb::handle max_loss, nb::handle mode,
          nb::handle table_max) {
    const Setting s = setting(base_unit, initial_balance, goal, max_loss, mode, table_max);
    return Call{Game(s, s.base_unit.cents)};
}

Figures game_odds(nb::handle base_unit, nb::handle initial_balance, nb::handle goal, nb::handle max_loss,
                  nb::handle mode, nb::handle table_max, nb::handle max_states, nb::handle progress) {
    const Call c = call(base_unit, initial_balance, goal, max_loss, mode, table_max);
    const std::uint64_t cap = cap_of(max_states);
    check_progress(progress);
    return within_limits(progress, [&](const Tick& tick) {
        check_size(c.game, cap, solve_bytes_per_level, tick);
        return solve(c.game, cap, tick);
    });
}

Size game_size(nb::handle base_unit, nb::handle initial_balance, nb::handle goal, nb::handle max_loss,
               nb::handle mode, nb::handle table_max, bool count) {
    const Call c = call(base_unit, initial_balance, goal, max_loss, mode, table_max);
    return within_limits(nb::none(), [&](const Tick& tick) {
        return count ? size_of(c.game, solve_bytes_per_level, tick) : bound_of(c.game, solve_bytes_per_level);
    });
}

std::vector<std::pair<double, std::int64_t>> step_downs(nb::handle base_unit, nb::handle initial_balance,
                                                         nb::handle goal, nb::handle max_loss, nb::handle table_max,
                                                         nb::handle max_states) {
    const Call c = call(base_unit, initial_balance, goal, max_loss, nb::str(strategy::modes::conservative), table_max);
    const std::uint64_t cap = cap_of(max_states);
    return within_limits(nb::none(), [&](const Tick& tick) {
        check_size(c.game, cap, solve_bytes_per_level, tick);
        const auto met = step_downs_met(c.game, tick);
        std::vector<std::pair<double, std::int64_t>> out;
        out.reserve(met.size());
        for (const auto& [units, step] : met)
            out.emplace_back(static_cast<double>(units * c.game.unit_cents()) / 100.0, step);
        return out;
    });
}

// The figures from one position, in money.
struct PositionOdds {
    double chance, loss_limit_chance, table_limit_chance, expected_spins, expected_final_balance, expected_staked;
};

// Every level's root solved once; positions asked one by one, in money.
class SolvedPositions {
public:
    SolvedPositions(const Game& game, const Tick& tick) : positions_(game, tick) {}

    PositionOdds odds_from(nb::handle balance, nb::handle cycle_start, nb::handle step) {
        if (PyBool_Check(step.ptr()) || !PyLong_Check(step.ptr())) throw nb::type_error("step must be an int");
        int overflow = 0;
        const long long s = PyLong_AsLongLongAndOverflow(step.ptr(), &overflow);
        if (overflow < 0 || (overflow == 0 && s < 1)) throw nb::value_error("step must be 1 or more");
        const Game& game = positions_.game();
        // Past every step a game reaches, as the position's check then says.
        const std::int64_t at = overflow > 0 ? game.first_unplayable_step() + 1 : s;
        const PositionFigures f = positions_.from(units(balance, "balance"), units(cycle_start, "cycle_start"), at);
        const double unit = static_cast<double>(game.unit_cents()) / 100.0;
        return PositionOdds{f.chance,
                            f.loss_limit_chance,
                            f.table_limit_chance,
                            f.expected_spins,
                            static_cast<double>(game.initial_cents()) / 100.0 + f.expected_final_units * unit,
                            f.expected_staked_units * unit};
    }

private:
    // An amount as whole base units from the starting balance.
    std::int64_t units(nb::handle value, const char* name) const {
        const Game& game = positions_.game();
        const std::int64_t from_start = amount(value, name).cents - game.initial_cents();
        if (from_start % game.unit_cents() != 0)
            throw nb::value_error(
                (std::string(name) + " must be the initial balance plus or minus whole base units, not " + shown(value))
                    .c_str());
        return from_start / game.unit_cents();
    }

    Positions positions_;
};

std::unique_ptr<SolvedPositions> positions(nb::handle base_unit, nb::handle initial_balance, nb::handle goal,
                                           nb::handle max_loss, nb::handle mode, nb::handle table_max,
                                           nb::handle max_states, nb::handle progress) {
    const Call c = call(base_unit, initial_balance, goal, max_loss, mode, table_max);
    const std::uint64_t cap = cap_of(max_states);
    check_progress(progress);
    return within_limits(progress, [&](const Tick& tick) {
        check_size(c.game, cap, Positions::bytes_per_level, tick);
        return std::make_unique<SolvedPositions>(c.game, tick);
    });
}

// The chosen one of a few names, or ValueError listing them.
template <class Parse>
auto one_of(nb::handle value, const char* what, Parse parse, const std::string& names) {
    if (nb::isinstance<nb::str>(value)) {
        if (auto found = parse(text_of(value))) return *found;
    }
    throw nb::value_error((std::string(what) + " must be one of " + names + ", not " + shown(value)).c_str());
}

constexpr std::string_view lanterns_name = "drifting-lanterns";

nb::str str_of(std::string_view name) { return nb::str(name.data(), name.size()); }

// The names of a table of (name, value), in its order.
template <class Table>
nb::list names_of(const Table& table) {
    nb::list out;
    for (const auto& entry : table) out.append(str_of(entry.first));
    return out;
}

// start_list: None (the default list) or a tuple or list of 1 to longest_start_list whole
// numbers of base units, each 1 or more.
std::vector<std::int64_t> start_list_of(nb::handle value) {
    using systems::largest_list_number, systems::longest_start_list;
    if (value.is_none()) return {systems::default_start_list.begin(), systems::default_start_list.end()};
    if (!PyTuple_Check(value.ptr()) && !PyList_Check(value.ptr()))
        throw nb::type_error(("start_list must be a tuple or a list of whole base units, not " + type_name_of(value)).c_str());
    const auto numbers = nb::borrow<nb::sequence>(value);
    const std::size_t count = nb::len(numbers);
    if (count == 0 || count > longest_start_list)
        throw nb::value_error(("start_list must hold 1 to " + std::to_string(longest_start_list) +
                               " numbers, not " + std::to_string(count))
                                  .c_str());
    std::vector<std::int64_t> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const nb::object n = numbers[i];
        int overflow = 0;
        const long long units = PyBool_Check(n.ptr()) || !PyLong_Check(n.ptr())
                                    ? 0
                                    : PyLong_AsLongLongAndOverflow(n.ptr(), &overflow);
        if (overflow != 0 || units < 1 || units > largest_list_number)
            throw nb::value_error(("start_list must hold whole base units (ints) from 1 to " +
                                   std::to_string(largest_list_number) + ", not " + shown(n))
                                      .c_str());
        out.push_back(units);
    }
    return out;
}

// A strategy's game from a call's arguments, checked: Drifting Lanterns' own, a list
// system's (with its starting list) or a classic system's rule, with its money.
struct StrategyGame {
    bool lanterns = false;
    std::optional<systems::ListSystem> list;
    std::vector<std::int64_t> start_list;
    systems::System system = systems::System::flat;
    Setting setting;
    systems::Terms terms;

    systems::Money money() const { return {setting.base_unit.cents, setting.initial_balance.cents}; }
};

StrategyGame strategy_game(nb::handle name, nb::handle base_unit, nb::handle initial_balance, nb::handle goal,
                           nb::handle max_loss, nb::handle bet, nb::handle wheel, nb::handle table_max,
                           nb::handle when_short, nb::handle mode, nb::handle start_list) {
    StrategyGame g;
    if (nb::isinstance<nb::str>(name)) {
        const std::string text = text_of(name);
        g.lanterns = text == lanterns_name;
        g.list = systems::list_system_named(text);
    }
    if (!g.lanterns && !g.list)
        g.system = one_of(name, "name", systems::system_named,
                          systems::system_names() + ", " + systems::list_system_names() + ", \"" + std::string(lanterns_name) + "\"");
    const auto bet_kind = one_of(bet, "bet", systems::bet_named, systems::bet_names());
    const auto wheel_kind = one_of(wheel, "wheel", systems::wheel_named, systems::wheel_names());
    const auto short_kind = one_of(when_short, "when_short", systems::when_short_named, systems::when_short_names());
    g.start_list = start_list_of(start_list);
    if (!start_list.is_none() && !g.list)
        throw nb::value_error(("start_list is for " + systems::list_system_names() + " only").c_str());
    if (g.lanterns && (wheel_kind != systems::Wheel::single || short_kind != systems::WhenShort::stop))
        throw NotOffered("drifting-lanterns plays as the plug-in does, on a single-zero wheel with "
                         "when_short=\"stop\": choose wheel=\"single\" and when_short=\"stop\" for it");
    g.setting = setting(base_unit, initial_balance, goal, max_loss, mode, table_max);
    g.terms = systems::terms_of(bet_kind, wheel_kind, short_kind, g.setting.base_unit.cents, g.setting.goal.cents,
                                g.setting.max_loss.cents, g.setting.has_table_max ? g.setting.table_max_cents : 0);
    return g;
}

// A classic system's size from its terms, refused past the memory budget.
Size checked_system_size(const systems::Rule& rule) {
    const Size size = systems::system_size(rule);
    if (size.bytes > memory_budget) throw TooMuchMemory(size.bytes, memory_budget, size.states);
    return size;
}

// A list system's cap on its states: the one asked, or the default for its kind of chain.
std::uint64_t list_cap(const StrategyGame& g, nb::handle max_states) {
    if (!max_states.is_none()) return cap_of(max_states);
    return g.terms.when_short == systems::WhenShort::stop ? list_states_in_budget : cyclic_list_states;
}

// A list system's size from its terms and cap, refused when endless or past the budget.
Size checked_list_size(systems::ListSystem list, const StrategyGame& g, std::uint64_t cap) {
    if (const std::string endless = systems::endless_list(list, g.terms); !endless.empty()) throw Endless(endless);
    const Size size = systems::list_size(list, g.terms, g.start_list, cap);
    if (size.bytes > memory_budget) throw TooMuchMemory(size.bytes, memory_budget, size.states);
    return size;
}

Figures strategy_odds(nb::handle name, nb::handle base_unit, nb::handle initial_balance, nb::handle goal,
                      nb::handle max_loss, nb::handle bet, nb::handle wheel, nb::handle table_max,
                      nb::handle when_short, nb::handle mode, nb::handle start_list, nb::handle max_states,
                      nb::handle progress) {
    const StrategyGame g = strategy_game(name, base_unit, initial_balance, goal, max_loss, bet, wheel, table_max,
                                         when_short, mode, start_list);
    // Drifting Lanterns places its own bets (six-lines and squares), whatever `bet` names.
    if (g.lanterns) return game_odds(base_unit, initial_balance, goal, max_loss, mode, table_max, max_states, progress);
    Figures out;
    if (g.list) {
        const std::uint64_t cap = list_cap(g, max_states);
        check_progress(progress);
        checked_list_size(*g.list, g, cap);
        out = within_limits(progress, [&](const Tick& tick) {
            return systems::solve_list_system(*g.list, g.terms, g.start_list, g.money(), cap, tick);
        });
    } else {
        const std::uint64_t cap = cap_of(max_states);
        check_progress(progress);
        const systems::Rule rule(g.system, g.terms);
        const Size size = checked_system_size(rule);
        out = within_limits(progress, [&](const Tick& tick) {
            return systems::solve_system(rule, g.money(), cap, size.states > cap, tick);
        });
    }
    out.staked_by_bet = {{nb::cast<std::string>(bet), out.expected_staked}};
    return out;
}

// -- step tables ------------------------------------------------------------------------

std::int64_t whole(nb::handle value, const std::string& what, std::int64_t low, std::int64_t high) {
    if (PyBool_Check(value.ptr()) || !PyLong_Check(value.ptr()))
        throw nb::type_error((what + " must be an int").c_str());
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0 || v < low || v > high)
        throw nb::value_error((what + " must be from " + std::to_string(low) + " to " + std::to_string(high)).c_str());
    return v;
}

steps::Pockets pockets_of(nb::handle pockets, const std::string& what) {
    steps::Pockets out = 0;
    for (const nb::handle p : nb::iter(pockets))
        out |= steps::Pockets{1} << whole(p, what + " pocket", 0, steps::most_pockets - 1);
    return out;
}

std::vector<int> listed(steps::Pockets pockets) {
    std::vector<int> out;
    for (int p = 0; p < steps::most_pockets; ++p)
        if ((pockets >> p & 1U) != 0) out.push_back(p);
    return out;
}

// Why the pockets (0-36, 37 for 00, 38 for 000) do not form the bet on the wheel, or "".
std::string bet_problem(nb::handle kind, nb::handle pockets, nb::handle wheel) {
    const auto k = one_of(kind, "bet", steps::kind_named, steps::kind_names());
    const auto w = one_of(wheel, "wheel", systems::wheel_named, systems::wheel_names());
    return steps::problem(k, pockets_of(pockets, "a"), w);
}

// The pockets of a bet that are fixed on the wheel's layout, or None when they must be named.
nb::object layout_pockets(nb::handle kind, nb::handle wheel) {
    const auto k = one_of(kind, "bet", steps::kind_named, steps::kind_names());
    const auto w = one_of(wheel, "wheel", systems::wheel_named, systems::wheel_names());
    const auto fixed = steps::fixed_pockets(k, w);
    if (!fixed) return nb::none();
    return nb::cast(listed(*fixed));
}

double bet_edge(nb::handle kind, nb::handle wheel, nb::handle rule) {
    return steps::edge(one_of(kind, "bet", steps::kind_named, steps::kind_names()),
                       one_of(wheel, "wheel", systems::wheel_named, systems::wheel_names()),
                       one_of(rule, "rule", steps::rule_named, steps::rule_names()));
}

// A step table from [(bets, up, even, down)], each bet (kind, pockets, stake), steps
// numbered from 0. The package checks a table and names its mistakes; this check only
// keeps the chain sound.
steps::Table table_of(nb::handle given, systems::Wheel wheel, steps::Rule rule) {
    steps::Table table{{}, wheel, rule};
    std::vector<nb::handle> rows;
    for (const nb::handle row : nb::iter(given)) rows.push_back(row);
    if (rows.empty()) throw nb::value_error("a step table needs at least one step");
    const auto last = static_cast<std::int64_t>(rows.size()) - 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string at = "step " + std::to_string(i);
        const auto row = nb::cast<nb::tuple>(rows[i]);
        if (row.size() != 4) throw nb::value_error((at + " must be (bets, up, even, down)").c_str());
        steps::Step step;
        for (const nb::handle b : nb::iter(row[0])) {
            const auto bet = nb::cast<nb::tuple>(b);
            if (bet.size() != 3) throw nb::value_error((at + ": a bet must be (kind, pockets, stake)").c_str());
            const auto kind = one_of(bet[0], "bet", steps::kind_named, steps::kind_names());
            const steps::Pockets pockets = pockets_of(bet[1], at + ": a");
            if (std::string why = steps::problem(kind, pockets, wheel); !why.empty())
                throw nb::value_error(why.insert(0, at + ": ").c_str());
            step.bets.push_back({kind, pockets, whole(bet[2], at + ": a stake", 1, std::int64_t{1} << 31)});
        }
        for (std::size_t o = 0; o < 3; ++o)
            step.next[o] = static_cast<std::uint32_t>(whole(row[o + 1], at + ": a next step", 0, last));
        table.steps.push_back(std::move(step));
    }
    // A sit-out spin moves nothing: a run of them that comes back to itself never ends.
    for (std::size_t i = 0; i < table.steps.size(); ++i) {
        std::size_t s = i;
        for (std::size_t run = 0; table.steps[s].bets.empty(); ++run) {
            if (run > table.steps.size())
                throw nb::value_error(("step " + std::to_string(i) + " starts a loop of sit-out steps").c_str());
            s = table.steps[s].next[steps::even];
        }
    }
    return table;
}

// A step table's game from a call's arguments, checked: the table on its wheel under its
// rule, the money and the terms (the bet unused: each step names its own).
struct StepsGame {
    steps::Table table;
    Setting setting;
    systems::Terms terms;

    systems::Money money() const { return {setting.base_unit.cents, setting.initial_balance.cents}; }
};

StepsGame steps_game(nb::handle table, nb::handle base_unit, nb::handle initial_balance, nb::handle goal,
                     nb::handle max_loss, nb::handle wheel, nb::handle rule, nb::handle table_max,
                     nb::handle when_short) {
    const auto wheel_kind = one_of(wheel, "wheel", systems::wheel_named, systems::wheel_names());
    const auto rule_kind = one_of(rule, "rule", steps::rule_named, steps::rule_names());
    const auto short_kind = one_of(when_short, "when_short", systems::when_short_named, systems::when_short_names());
    StepsGame g{table_of(table, wheel_kind, rule_kind),
                setting(base_unit, initial_balance, goal, max_loss, nb::str("Normal"), table_max), {}};
    const Setting& s = g.setting;
    g.terms = systems::terms_of(systems::Bet::even, wheel_kind, short_kind, s.base_unit.cents, s.goal.cents,
                                s.max_loss.cents, s.has_table_max ? s.table_max_cents : 0);
    return g;
}

Figures steps_odds(nb::handle table, nb::handle base_unit, nb::handle initial_balance, nb::handle goal,
                   nb::handle max_loss, nb::handle wheel, nb::handle rule, nb::handle table_max, nb::handle when_short,
                   nb::handle max_states, nb::handle progress) {
    const StepsGame g = steps_game(table, base_unit, initial_balance, goal, max_loss, wheel, rule, table_max, when_short);
    const std::uint64_t cap = max_states.is_none() ? step_states_in_budget : cap_of(max_states);
    check_progress(progress);
    return within_limits(progress, [&](const Tick& tick) {
        return steps::solve_steps(g.table, g.terms, g.money(), cap, memory_budget, tick);
    });
}

// A step table's size from its terms alone: its box bounds the states a solve walks, each
// about 512 bytes (see step_states_in_budget); refused past the cap a solve takes.
Size steps_size(nb::handle table, nb::handle base_unit, nb::handle initial_balance, nb::handle goal,
                nb::handle max_loss, nb::handle wheel, nb::handle rule, nb::handle table_max, nb::handle when_short) {
    const StepsGame g = steps_game(table, base_unit, initial_balance, goal, max_loss, wheel, rule, table_max, when_short);
    const std::uint64_t box = steps::box_size(g.table, g.terms);
    Size size;
    size.states = box;
    size.levels = 1;
    size.largest_level = box;
    size.bytes = box > std::numeric_limits<std::uint64_t>::max() / 512 ? std::numeric_limits<std::uint64_t>::max()
                                                                        : box * 512;
    return size;
}

// How long a game lasts (duration.hpp): the chain found from the rules' moves and stepped
// forward spin by spin, within a memory and a work budget told before any stepping.

constexpr LengthBudget length_budget{memory_budget / LengthBudget::bytes_per_state};
// A list system's states hold their lists' trie too while they are found.
constexpr LengthBudget list_length_budget{memory_budget / LengthBudget::bytes_per_list_state};

// max_spins: None (until the mass in play is negligible, within the budget) or an int >= 1.
std::uint64_t spins_of(nb::handle max_spins) {
    if (max_spins.is_none()) return 0;
    if (PyBool_Check(max_spins.ptr()) || !PyLong_Check(max_spins.ptr()))
        throw nb::type_error("max_spins must be an int or None");
    int overflow = 0;
    const long long spins = PyLong_AsLongLongAndOverflow(max_spins.ptr(), &overflow);
    if (overflow < 0 || (overflow == 0 && spins < 1))
        throw nb::value_error("max_spins must be 1 or more (or None: until the game has all but surely ended)");
    return overflow > 0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(spins);
}

void translate_length(const std::exception_ptr& thrown, void*) {
    try {
        std::rethrow_exception(thrown);
    } catch (const TooLongToStep& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    }
}

Length game_length(nb::handle base_unit, nb::handle initial_balance, nb::handle goal, nb::handle max_loss,
                   nb::handle mode, nb::handle table_max, nb::handle max_spins, nb::handle progress) {
    const Call c = call(base_unit, initial_balance, goal, max_loss, mode, table_max);
    const std::uint64_t asked = spins_of(max_spins);
    check_progress(progress);
    return within_limits(progress, [&](const Tick& tick) {
        const ForwardChain chain = lanterns_chain(c.game, length_budget, tick);
        return step_forward(chain, spins_allowed(chain.states(), asked), tick);
    });
}

Length strategy_length(nb::handle name, nb::handle base_unit, nb::handle initial_balance, nb::handle goal,
                       nb::handle max_loss, nb::handle bet, nb::handle wheel, nb::handle table_max,
                       nb::handle when_short, nb::handle mode, nb::handle start_list, nb::handle max_spins,
                       nb::handle progress) {
    const StrategyGame g = strategy_game(name, base_unit, initial_balance, goal, max_loss, bet, wheel, table_max,
                                         when_short, mode, start_list);
    if (g.lanterns) return game_length(base_unit, initial_balance, goal, max_loss, mode, table_max, max_spins, progress);
    const std::uint64_t asked = spins_of(max_spins);
    check_progress(progress);
    if (g.list) {
        // The chain its solve walks (a state a balance and a whole list), refused as its solve's is.
        if (const std::string endless = systems::endless_list(*g.list, g.terms); !endless.empty()) throw Endless(endless);
        return within_limits(progress, [&](const Tick& tick) {
            const ForwardChain chain = list_chain(*g.list, g.terms, g.start_list, list_length_budget, tick);
            return step_forward(chain, spins_allowed(chain.states(), asked), tick);
        });
    }
    const systems::Rule rule(g.system, g.terms);
    return within_limits(progress, [&](const Tick& tick) {
        const ForwardChain chain = system_chain(rule, length_budget, tick);
        return step_forward(chain, spins_allowed(chain.states(), asked), tick);
    });
}

Length steps_length(nb::handle table, nb::handle base_unit, nb::handle initial_balance, nb::handle goal,
                    nb::handle max_loss, nb::handle wheel, nb::handle rule, nb::handle table_max,
                    nb::handle when_short, nb::handle max_spins, nb::handle progress) {
    const StepsGame g = steps_game(table, base_unit, initial_balance, goal, max_loss, wheel, rule, table_max, when_short);
    const std::uint64_t asked = spins_of(max_spins);
    check_progress(progress);
    return within_limits(progress, [&](const Tick& tick) {
        const ForwardChain chain = steps_chain(g.table, g.terms, length_budget, tick);
        return step_forward(chain, spins_allowed(chain.states(), asked), tick);
    });
}

// The ceiling's bets: one name or a sequence of names of layout_bets (None: all of them),
// as their indices, ascending and without repeats.
std::vector<int> layout_bets_of(nb::handle bets) {
    const std::string names = ceiling::layout_bet_names();
    std::vector<int> out;
    if (bets.is_none()) {
        for (std::size_t k = 0; k < ceiling::layout_bets.size(); ++k) out.push_back(static_cast<int>(k));
        return out;
    }
    const auto add = [&](nb::handle name) {
        const int k = nb::isinstance<nb::str>(name) ? ceiling::layout_bet_named(nb::cast<std::string>(name)) : -1;
        if (k < 0)
            throw nb::value_error(("bets must name bets among " + names + ", not " + nb::cast<std::string>(nb::repr(name)))
                                      .c_str());
        out.push_back(k);
    };
    if (nb::isinstance<nb::str>(bets)) {
        add(bets);
    } else {
        if (!PySequence_Check(bets.ptr()))
            throw nb::type_error("bets must be a bet's name, a sequence of them, or None");
        for (const nb::handle name : nb::borrow<nb::sequence>(bets)) add(name);
    }
    if (out.empty()) throw nb::value_error(("bets must name at least one bet among " + names).c_str());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// What the package's BestOdds is made from: the policy's figures in money, its actions per
// balance (from `lowest`, in money, one base unit apart), the certificate and the work.
struct BestRecord {
    Figures figures;
    double lowest = 0, unit = 0, target = 0;  // target: the least balance that reaches the goal
    std::vector<std::string> bets;     // per balance: the bet's name
    std::vector<std::int64_t> stakes;  // per balance: in base units
    ceiling::Certificate certificate;
    std::uint64_t actions = 0, balances = 0;
    std::uint32_t value_sweeps = 0, policy_rounds = 0;
    // How long a game of the policy lasts, when its chain can be stepped (else why not).
    bool has_length = false;
    Length length;
    std::string no_length;
};

ceiling::Problem problem_of(const Setting& s, nb::handle wheel, nb::handle bets) {
    const auto wheel_kind = one_of(wheel, "wheel", systems::wheel_named, systems::wheel_names());
    const systems::Terms terms = systems::terms_of(systems::Bet::even, wheel_kind, systems::WhenShort::stop,
                                                   s.base_unit.cents, s.goal.cents, s.max_loss.cents,
                                                   s.has_table_max ? s.table_max_cents : 0);
    ceiling::Problem p;
    p.target = terms.target;
    p.floor = terms.floor;
    p.table_max = terms.table_max;
    p.pockets = terms.pockets;
    p.bets = layout_bets_of(bets);
    return p;
}

// The ceiling's size from the terms alone, before any solve: the (balance, bet, stake)
// actions a solve weighs; TooLarge past its bounds.
std::uint64_t best_size(nb::handle base_unit, nb::handle initial_balance, nb::handle goal, nb::handle max_loss,
                        nb::handle wheel, nb::handle table_max, nb::handle bets) {
    const Setting s = setting(base_unit, initial_balance, goal, max_loss, nb::str(strategy::modes::normal), table_max);
    return ceiling::checked_actions(problem_of(s, wheel, bets));
}

BestRecord best_odds(nb::handle base_unit, nb::handle initial_balance, nb::handle goal, nb::handle max_loss,
                     nb::handle wheel, nb::handle table_max, nb::handle bets, nb::handle progress) {
    const Setting s = setting(base_unit, initial_balance, goal, max_loss, nb::str(strategy::modes::normal), table_max);
    const ceiling::Problem problem = problem_of(s, wheel, bets);
    check_progress(progress);
    const systems::Money money{s.base_unit.cents, s.initial_balance.cents};
    const ceiling::Best best =
        within_limits(progress, [&](const Tick& tick) { return ceiling::solve_best(problem, money, tick); });
    BestRecord out;
    out.figures = best.figures;
    out.unit = static_cast<double>(s.base_unit.cents) / 100.0;
    const auto in_money = [&](std::int64_t units) {
        return static_cast<double>(s.initial_balance.cents + units * s.base_unit.cents) / 100.0;
    };
    out.lowest = in_money(problem.floor + 1);
    out.target = in_money(problem.target);
    for (const std::uint8_t b : best.bet) out.bets.emplace_back(ceiling::name_of(b));
    out.stakes = best.stake;
    out.certificate = best.certificate;
    out.actions = best.actions;
    out.balances = best.stake.size();
    out.value_sweeps = best.value_sweeps;
    out.policy_rounds = best.policy_rounds;
    Policy policy{problem.floor, problem.target, best.stake, {}, {}};
    for (const std::uint8_t b : best.bet) {
        policy.pays.push_back(ceiling::pays_of(b));
        policy.win.push_back(static_cast<double>(ceiling::pockets_of(b)) /
                             static_cast<double>(problem.pockets));
    }
    try {
        out.length = within_limits(progress, [&](const Tick& tick) {
            const ForwardChain chain = policy_chain(policy, length_budget, tick);
            return step_forward(chain, spins_allowed(chain.states(), 0), tick);
        });
        out.has_length = true;
    } catch (const TooLongToStep& e) {
        out.no_length = e.what();  // the ceiling stands without it
    }
    return out;
}

// A ceiling too large to solve, as the TooLarge that says what to change: its states are
// the stakes it would weigh (or its balances, when they alone are too many).
void translate_ceiling(const std::exception_ptr& thrown, void*) {
    try {
        std::rethrow_exception(thrown);
    } catch (const ceiling::TooLarge& e) {
        const std::string message =
            "the best way of betting at these amounts weighs " +
            (e.balances() > ceiling::most_balances ? std::to_string(e.balances()) + " balances, more than the " +
                                                         std::to_string(ceiling::most_balances)
                                                   : std::to_string(e.actions()) + " stakes over its " +
                                                         std::to_string(e.balances()) + " balances, more than the " +
                                                         std::to_string(ceiling::most_actions)) +
            " it may: " + what_to_change + " (or set a table limit)";
        const bool balances = e.balances() > ceiling::most_balances;
        raise_refusal(refusals.too_large, TooLarge(message, 0, 0, 0),
                      balances ? static_cast<std::uint64_t>(e.balances()) : e.actions(), 0,
                      balances ? static_cast<std::uint64_t>(ceiling::most_balances) : ceiling::most_actions);
    }
}

// The benchmark's plain Monte Carlo loop: (games, goals reached, spins) of `games` games.
std::tuple<std::uint64_t, std::uint64_t, std::uint64_t> sample_system(
    nb::handle name, nb::handle base_unit, nb::handle initial_balance, nb::handle goal, nb::handle max_loss,
    nb::handle bet, nb::handle wheel, nb::handle table_max, nb::handle when_short, std::uint64_t games,
    std::uint64_t seed) {
    const StrategyGame g = strategy_game(name, base_unit, initial_balance, goal, max_loss, bet, wheel, table_max,
                                         when_short, nb::str(strategy::modes::normal), nb::none());
    if (g.lanterns || g.list) throw NotOffered("the sampling loop plays the classic systems only");
    const systems::Rule rule(g.system, g.terms);
    const systems::Sampled s = within_limits(nb::none(), [&](const Tick& tick) {
        return systems::sample_games(rule, games, seed, tick);
    });
    return {s.games, s.goals, s.spins};
}

Size strategy_size(nb::handle name, nb::handle base_unit, nb::handle initial_balance, nb::handle goal,
                   nb::handle max_loss, nb::handle bet, nb::handle wheel, nb::handle table_max, nb::handle when_short,
                   nb::handle mode, nb::handle start_list) {
    const StrategyGame g = strategy_game(name, base_unit, initial_balance, goal, max_loss, bet, wheel, table_max,
                                         when_short, mode, start_list);
    if (g.lanterns) return game_size(base_unit, initial_balance, goal, max_loss, mode, table_max, false);
    if (g.list) {
        const std::uint64_t cap = list_cap(g, nb::none());
        return within_limits(nb::none(), [&](const Tick&) { return checked_list_size(*g.list, g, cap); });
    }
    const systems::Rule rule(g.system, g.terms);
    return within_limits(nb::none(), [&](const Tick&) { return systems::system_size(rule); });
}

}  // namespace

}  // namespace odds

NB_MODULE(_engine, m) {  // NOLINT(misc-use-anonymous-namespace): the binding library's statics
    using odds::Figures;
    m.doc() = "The compiled engine of drifting_lanterns_odds (use the package's functions).";
    // The refusals of a game, one class per kind, all ValueErrors.
    const auto refusal = [&m](const char* name, const char* doc, PyObject* base) {
        PyObject* type = PyErr_NewExceptionWithDoc((std::string("drifting_lanterns_odds.") + name).c_str(), doc, base, nullptr);
        if (type == nullptr) throw nb::python_error();
        m.attr(name) = nb::steal(type);
        return type;  // the module keeps it alive
    };
    odds::refusals.not_playable = refusal("NotPlayable", "The engine refuses this game; the message says what to change.",
                                          PyExc_ValueError);
    odds::refusals.too_large =
        refusal("TooLarge", "The game is larger than a solve may be. states, bytes: what it would take (None when "
                            "not named); limit: the cap or budget passed.", odds::refusals.not_playable);
    odds::refusals.endless = refusal("Endless", "The strategy's chain has no bound under these terms.",
                                     odds::refusals.not_playable);
    odds::refusals.not_offered = refusal("NotOffered", "The strategy does not play under these terms.",
                                         odds::refusals.not_playable);
    nb::register_exception_translator(odds::translate);

    nb::class_<Figures> figures(m, "Figures", "The figures of one game (drifting_lanterns_odds.GameOdds).");
    figures.def_ro("chance", &Figures::chance)
        .def_ro("loss_limit_chance", &Figures::loss_limit_chance)
        .def_ro("table_limit_chance", &Figures::table_limit_chance)
        .def_ro("expected_spins", &Figures::expected_spins)
        .def_ro("expected_final_balance", &Figures::expected_final_balance)
        .def_ro("expected_staked", &Figures::expected_staked)
        .def_ro("largest_stake", &Figures::largest_stake)
        .def_ro("median_final_balance", &Figures::median_final_balance)
        .def_ro("final_balances", &Figures::final_balances)
        .def_ro("states", &Figures::states)
        .def_ro("staked_by_bet", &Figures::staked_by_bet);

    using odds::Size;
    nb::class_<Size>(m, "Size", "A game's size (drifting_lanterns_odds.GameSize).")
        .def_ro("states", &Size::states)
        .def_ro("levels", &Size::levels)
        .def_ro("largest_level", &Size::largest_level)
        .def_ro("bytes", &Size::bytes)
        .def_ro("counted", &Size::counted);
    m.attr("memory_budget") = odds::memory_budget;

    // The words the engine takes, from the tables it reads them with: the package's lists.
    nb::list systems = odds::names_of(odds::systems::system_table);
    for (const nb::handle name : odds::names_of(odds::systems::list_system_table)) systems.append(name);
    systems.append(odds::str_of(odds::lanterns_name));
    m.attr("systems") = nb::tuple(systems);
    m.attr("moded_system") = odds::str_of(odds::lanterns_name);
    m.attr("modes") = nb::make_tuple(nb::str(strategy::modes::normal), nb::str(strategy::modes::conservative));
    m.attr("bets") = nb::tuple(odds::names_of(odds::systems::bet_table));
    m.attr("wheels") = nb::tuple(odds::names_of(odds::systems::wheel_table));
    m.attr("when_short") = nb::tuple(odds::names_of(odds::systems::when_short_table));
    m.attr("rules") = nb::tuple(odds::names_of(odds::steps::rule_table));
    nb::list kinds;
    for (const auto& shape : odds::steps::shapes) kinds.append(odds::str_of(shape.name));
    m.attr("bet_kinds") = nb::tuple(kinds);

    using odds::PositionOdds;
    nb::class_<PositionOdds>(m, "PositionOdds", "The figures from one position (drifting_lanterns_odds.PositionOdds).")
        .def_ro("chance", &PositionOdds::chance)
        .def_ro("loss_limit_chance", &PositionOdds::loss_limit_chance)
        .def_ro("table_limit_chance", &PositionOdds::table_limit_chance)
        .def_ro("expected_spins", &PositionOdds::expected_spins)
        .def_ro("expected_final_balance", &PositionOdds::expected_final_balance)
        .def_ro("expected_staked", &PositionOdds::expected_staked);
    nb::class_<odds::SolvedPositions>(m, "Positions", "Every level of a game solved (drifting_lanterns_odds.GamePositions).")
        .def("odds_from", &odds::SolvedPositions::odds_from, "balance"_a.none(), "cycle_start"_a.none(), "step"_a.none());

    m.def("game_odds", &odds::game_odds, "base_unit"_a.none(), "initial_balance"_a.none(), "goal"_a.none(),
          "max_loss"_a.none(), nb::kw_only(), "mode"_a.none(), "table_max"_a.none(), "max_states"_a.none(),
          "progress"_a.none());
    m.def("strategy_odds", &odds::strategy_odds, "name"_a.none(), "base_unit"_a.none(), "initial_balance"_a.none(),
          "goal"_a.none(), "max_loss"_a.none(), nb::kw_only(), "bet"_a.none(), "wheel"_a.none(), "table_max"_a.none(),
          "when_short"_a.none(), "mode"_a.none(), "start_list"_a.none(), "max_states"_a.none(), "progress"_a.none());
    m.def("strategy_size", &odds::strategy_size, "name"_a.none(), "base_unit"_a.none(), "initial_balance"_a.none(),
          "goal"_a.none(), "max_loss"_a.none(), nb::kw_only(), "bet"_a.none(), "wheel"_a.none(), "table_max"_a.none(),
          "when_short"_a.none(), "mode"_a.none(), "start_list"_a.none());
    m.def("_sample_system", &odds::sample_system, "name"_a.none(), "base_unit"_a.none(), "initial_balance"_a.none(),
          "goal"_a.none(), "max_loss"_a.none(), nb::kw_only(), "bet"_a.none(), "wheel"_a.none(),
          "table_max"_a.none(), "when_short"_a.none(), "games"_a, "seed"_a,
          "For benchmarks: (games, goals, spins) of sampled games of a classic system.");
    m.def("steps_odds", &odds::steps_odds, "table"_a.none(), "base_unit"_a.none(), "initial_balance"_a.none(),
          "goal"_a.none(), "max_loss"_a.none(), nb::kw_only(), "wheel"_a.none(), "rule"_a.none(), "table_max"_a.none(),
          "when_short"_a.none(), "max_states"_a.none(), "progress"_a.none());
    m.def("steps_size", &odds::steps_size, "table"_a.none(), "base_unit"_a.none(), "initial_balance"_a.none(),
          "goal"_a.none(), "max_loss"_a.none(), nb::kw_only(), "wheel"_a.none(), "rule"_a.none(), "table_max"_a.none(),
          "when_short"_a.none());
    m.def("bet_problem", &odds::bet_problem, "kind"_a.none(), "pockets"_a.none(), "wheel"_a.none());
    m.def("layout_pockets", &odds::layout_pockets, "kind"_a.none(), "wheel"_a.none());
    m.def("bet_edge", &odds::bet_edge, "kind"_a.none(), "wheel"_a.none(), "rule"_a.none());
    m.def("game_size", &odds::game_size, "base_unit"_a.none(), "initial_balance"_a.none(), "goal"_a.none(),
          "max_loss"_a.none(), nb::kw_only(), "mode"_a.none(), "table_max"_a.none(), "count"_a);
    m.def("step_downs", &odds::step_downs, "base_unit"_a.none(), "initial_balance"_a.none(), "goal"_a.none(),
          "max_loss"_a.none(), nb::kw_only(), "table_max"_a.none(), "max_states"_a.none());
    m.def("positions", &odds::positions, "base_unit"_a.none(), "initial_balance"_a.none(), "goal"_a.none(),
          "max_loss"_a.none(), nb::kw_only(), "mode"_a.none(), "table_max"_a.none(), "max_states"_a.none(),
          "progress"_a.none());

    using odds::Length;
    nb::register_exception_translator(odds::translate_length);
    nb::class_<Length>(m, "Length", "How long a game lasts (drifting_lanterns_odds.GameLength).")
        .def_ro("still_going", &Length::still_going)
        .def_ro("expected_spins", &Length::expected_spins)
        .def_ro("ended", &Length::ended)
        .def_ro("states", &Length::states);
    m.attr("most_state_spins") = odds::LengthBudget::most_state_spins;
    m.def("game_length", &odds::game_length, "base_unit"_a.none(), "initial_balance"_a.none(), "goal"_a.none(),
          "max_loss"_a.none(), nb::kw_only(), "mode"_a.none(), "table_max"_a.none(), "max_spins"_a.none(),
          "progress"_a.none());
    m.def("strategy_length", &odds::strategy_length, "name"_a.none(), "base_unit"_a.none(),
          "initial_balance"_a.none(), "goal"_a.none(), "max_loss"_a.none(), nb::kw_only(), "bet"_a.none(),
          "wheel"_a.none(), "table_max"_a.none(), "when_short"_a.none(), "mode"_a.none(), "start_list"_a.none(),
          "max_spins"_a.none(), "progress"_a.none());
    m.def("steps_length", &odds::steps_length, "table"_a.none(), "base_unit"_a.none(), "initial_balance"_a.none(),
          "goal"_a.none(), "max_loss"_a.none(), nb::kw_only(), "wheel"_a.none(), "rule"_a.none(),
          "table_max"_a.none(), "when_short"_a.none(), "max_spins"_a.none(), "progress"_a.none());

    using odds::BestRecord;
    nb::register_exception_translator(odds::translate_ceiling);
    nb::class_<odds::ceiling::Certificate>(m, "Certificate", "What shows the ceiling's policy optimal.")
        .def_ro("largest_gain", &odds::ceiling::Certificate::largest_gain)
        .def_ro("residual", &odds::ceiling::Certificate::residual)
        .def_ro("disagreement", &odds::ceiling::Certificate::disagreement);
    nb::class_<BestRecord>(m, "Best", "The ceiling and its policy (drifting_lanterns_odds.BestOdds).")
        .def_ro("figures", &BestRecord::figures)
        .def_ro("lowest", &BestRecord::lowest)
        .def_ro("unit", &BestRecord::unit)
        .def_ro("target", &BestRecord::target)
        .def_ro("bets", &BestRecord::bets)
        .def_ro("stakes", &BestRecord::stakes)
        .def_ro("certificate", &BestRecord::certificate)
        .def_ro("actions", &BestRecord::actions)
        .def_ro("balances", &BestRecord::balances)
        .def_ro("value_sweeps", &BestRecord::value_sweeps)
        .def_ro("policy_rounds", &BestRecord::policy_rounds)
        .def_ro("has_length", &BestRecord::has_length)
        .def_ro("length", &BestRecord::length)
        .def_ro("no_length", &BestRecord::no_length);
    m.attr("certified_within") = odds::ceiling::certified_within;
    // The ceiling's bets as (name, pockets, pays to 1), in its order of ties.
    nb::list layout;
    for (std::size_t k = 0; k < odds::ceiling::layout_bets.size(); ++k)
        layout.append(nb::make_tuple(odds::str_of(odds::ceiling::name_of(k)), odds::ceiling::pockets_of(k),
                                     odds::ceiling::pays_of(k)));
    m.attr("layout_bets") = nb::tuple(layout);
    m.def("best_size", &odds::best_size, "base_unit"_a.none(), "initial_balance"_a.none(), "goal"_a.none(),
          "max_loss"_a.none(), nb::kw_only(), "wheel"_a.none(), "table_max"_a.none(), "bets"_a.none());
    m.def("best_odds", &odds::best_odds, "base_unit"_a.none(), "initial_balance"_a.none(), "goal"_a.none(),
          "max_loss"_a.none(), nb::kw_only(), "wheel"_a.none(), "table_max"_a.none(), "bets"_a.none(),
          "progress"_a.none());
}
