// The engine of the module drifting_lanterns_odds: the exact figures of a game of the
// strategy, computed over its absorbing Markov chain rather than sampled. The public module
// (drifting_lanterns_odds.py) wraps these functions in plain Python ones, whose signatures
// help() and inspect.signature can read.
#include <nanobind/nanobind.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "odds/amounts.hpp"
#include "odds/estimate.hpp"
#include "odds/solve.hpp"
#include "odds/systems/lanterns_extras.hpp"
#include "odds/systems/system_chain.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace odds {

namespace {

// What fits in about 1 GiB: the states' keys, their index, Tarjan's numbers and order and
// the expected visits took 63 bytes a state at peak for 4.6 million states (measured).
constexpr std::uint64_t bytes_per_state = 72;
// 2^30 / 72 rounds down to 14,913,080 states. The cap counts states, not bytes, so a change to
// what is kept for each state calls for a new bytes_per_state.
constexpr std::uint64_t default_max_states = (std::uint64_t{1} << 30) / bytes_per_state;

std::uint64_t cap_of(nb::handle max_states) {
    if (max_states.is_none()) return default_max_states;
    // bool is a subclass of int in Python, so PyLong_Check alone would accept True as a cap of 1.
    if (PyBool_Check(max_states.ptr()) || !PyLong_Check(max_states.ptr()))
        throw nb::type_error("max_states must be an int or None");
    const long long cap = PyLong_AsLongLong(max_states.ptr());
    // -1 is both a possible value and the error mark of PyLong_AsLongLong. Only a pending Python
    // error, such as the OverflowError for 2**63, makes it a failure here; a plain -1 goes on to
    // the range check.
    if (cap == -1 && PyErr_Occurred() != nullptr) throw nb::python_error();
    if (cap < 1) throw nb::value_error("max_states must be 1 or more (or None for the default)");
    return static_cast<std::uint64_t>(cap);
}

// Lets Ctrl-C in and tells `progress` how far the work is, at most ten times a second.
class Reporter {
public:
    explicit Reporter(nb::handle progress) : progress_(progress) {}

    // Called from inside the computation at each tick. An exception from a signal handler or from
    // `progress` itself leaves as a python_error, which unwinds the work and reaches the Python
    // caller.
    void operator()(std::uint64_t done, std::uint64_t total) {
        // Checked before either return below, so Ctrl-C works without a callback and between two
        // reports.
        if (PyErr_CheckSignals() != 0) throw nb::python_error();
        if (progress_.is_none()) return;
        const auto now = std::chrono::steady_clock::now();
        // A tick that comes too early is dropped, not kept for later. This includes the last one,
        // so a caller can't count on seeing done equal to total.
        if (now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        // Keeps done from exceeding total when the total passed in was too low: 120 of 100 is
        // reported as 120 of 120.
        progress_(done, std::max(done, total));
    }

private:
    nb::handle progress_;
    std::chrono::steady_clock::time_point last_{};
};

// `estimated` tells a size worked out before the build from a build that stopped at the cap. In
// the second case the full size is unknown, so the text names the cap and leaves `states` out.
std::string too_many(std::uint64_t states, std::uint64_t cap, bool estimated) {
    const std::string size = estimated ? "about " + std::to_string(states) + " states, above the cap of " + std::to_string(cap)
                                       : "more than " + std::to_string(cap) + " states (the cap)";
    return "this game's chain has " + size +
           ": choose a larger base unit or a narrower goal and loss limit (or raise max_states)";
}

// The key holds balances up to 2^28 base units apart.
std::string too_wide(const std::length_error& e) {
    return std::string(e.what()) + ": choose a larger base unit or a narrower goal and loss limit";
}

// Runs `work` with a tick that reports to `progress` (None: only Ctrl-C is let in), turning
// a chain past the cap or too wide for its key into a ValueError that says what to change.
template <class Work>
auto within_limits(std::uint64_t cap, nb::handle progress, Work work) {
    // The tick refers to this local reporter, so `work` must not keep it after returning.
    Reporter reporter(progress);
    const Tick tick = [&reporter](std::uint64_t done, std::uint64_t total) { reporter(done, total); };
    try {
        // Where `work` applies a cap, it must be the `cap` given here, since the message below
        // quotes it. Other exceptions, such as a value_error thrown by `work` itself, pass through
        // unchanged.
        return work(tick);
    } catch (const TooManyStates& e) {
        throw nb::value_error(too_many(e.found(), cap, false).c_str());
    } catch (const std::length_error& e) {
        throw nb::value_error(too_wide(e).c_str());
    }
}

// Checks the arguments first, then sizes the chain, and only then builds and solves it, so that a
// wrong argument or an oversized game is refused before the costly part.
Figures game_odds(nb::handle base_unit, nb::handle initial_balance, nb::handle goal, nb::handle max_loss,
                   nb::handle mode, nb::handle table_max, nb::handle max_states, nb::handle progress) {
    const Setting s = setting(base_unit, initial_balance, goal, max_loss, mode, table_max);
    const std::uint64_t cap = cap_of(max_states);
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw nb::type_error("progress must be a callable progress(done, total) or None");
    return within_limits(cap, progress, [&](const Tick& tick) {
        const std::uint64_t expected = estimate_states(s, tick, quick);
        if (expected > cap) throw nb::value_error(too_many(expected, cap, true).c_str());
        // The cap is passed on even though the estimate was within it: the size of a large chain
        // is extrapolated and may come out too low. A game estimated at 14,000,000 states passes
        // the default cap but may still be stopped during the build.
        return solve(Game(s, s.base_unit.cents), cap, expected, tick);
    });
}

// Compares the result with no cap, so the number returned may exceed default_max_states. That
// constant is passed below only for the text of an error.
std::uint64_t estimate(nb::handle base_unit, nb::handle initial_balance, nb::handle goal, nb::handle max_loss,
                       nb::handle mode, nb::handle table_max) {
    const Setting s = setting(base_unit, initial_balance, goal, max_loss, mode, table_max);
    return within_limits(default_max_states, nb::none(),
                         [&](const Tick& tick) { return estimate_states(s, tick, careful); });
}

std::vector<std::pair<double, std::int64_t>> step_downs(nb::handle base_unit, nb::handle initial_balance,
                                                         nb::handle goal, nb::handle max_loss, nb::handle table_max,
                                                         nb::handle max_states) {
    // The mode is fixed, as only a Conservative game moves to a lower step after a win that leaves
    // it short; a Normal game stays at its step.
    const Setting s = setting(base_unit, initial_balance, goal, max_loss, nb::str("Conservative"), table_max);
    const std::uint64_t cap = cap_of(max_states);
    return within_limits(cap, nb::none(), [&](const Tick& tick) {
        const auto met = step_downs_met(Game(s, s.base_unit.cents), cap, tick);
        std::vector<std::pair<double, std::int64_t>> out;
        out.reserve(met.size());
        // Units are multiplied by cents as integers and divided once, so rounding doesn't build
        // up: 3 units of 25 cents are 75 cents, returned as 0.75.
        for (const auto& [units, step] : met)
            out.emplace_back(static_cast<double>(units * s.base_unit.cents) / 100.0, step);
        return out;
    });
}

// The chosen one of a few names, or ValueError listing them.
template <class Parse>
auto one_of(nb::handle value, const char* what, Parse parse, const std::string& names) {
    // A value that isn't a str skips the parser and ends in the same ValueError as an unknown
    // name. `parse` must return something that tests false when nothing matches.
    if (nb::isinstance<nb::str>(value)) {
        if (auto found = parse(nb::cast<std::string>(value))) return *found;
    }
    throw nb::value_error((std::string(what) + " must be one of " + names + ", not " +
                           nb::cast<std::string>(nb::repr(value))).c_str());
}

constexpr const char* lanterns_name = "drifting-lanterns";

// Two routes share the argument checks. The name in lanterns_name is solved over the Game chain,
// as in game_odds, with extra figures added; the other systems go through Terms and a Rule to
// solve_system.
systems::StrategyFigures strategy_odds(nb::handle name, nb::handle base_unit, nb::handle initial_balance, nb::handle goal,
                                       nb::handle max_loss, nb::handle bet, nb::handle wheel, nb::handle table_max,
                                       nb::handle when_short, nb::handle mode, nb::handle max_states, nb::handle progress) {
    // The isinstance test comes first because the cast to std::string throws for other types, and
    // one_of is to report such a value.
    const bool lanterns = nb::isinstance<nb::str>(name) && nb::cast<std::string>(name) == lanterns_name;
    // `flat` only fills the variable for the lanterns route, which returns before `system` is
    // read.
    const auto system = lanterns ? systems::System::flat
                                 : one_of(name, "name", systems::system_named,
                                          systems::system_names() + ", \"" + lanterns_name + "\"");
    const auto bet_kind = one_of(bet, "bet", systems::bet_named, systems::bet_names());
    const auto wheel_kind = one_of(wheel, "wheel", systems::wheel_named, systems::wheel_names());
    const auto short_kind = one_of(when_short, "when_short", systems::when_short_named, systems::when_short_names());
    const Setting s = setting(base_unit, initial_balance, goal, max_loss, mode, table_max);
    const std::uint64_t cap = cap_of(max_states);
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw nb::type_error("progress must be a callable progress(done, total) or None");
    if (lanterns) {
        // The Game chain has a fixed wheel of 37 pockets, so another choice is refused here rather
        // than silently answered with single-zero figures.
        if (wheel_kind != systems::Wheel::single || short_kind != systems::WhenShort::stop)
            throw nb::value_error("drifting-lanterns plays as the plug-in does, on a single-zero wheel with "
                                  "when_short=\"stop\": choose wheel=\"single\" and when_short=\"stop\" for it");
        return within_limits(cap, progress, [&](const Tick& tick) {
            const std::uint64_t expected = estimate_states(s, tick, quick);
            if (expected > cap) throw nb::value_error(too_many(expected, cap, true).c_str());
            const Game game(s, s.base_unit.cents);
            return systems::lanterns_with_extras(game, solve(game, cap, expected, tick), cap, tick);
        });
    }
    // Amounts go in as cents, and a table limit of 0 stands for no limit.
    const systems::Terms terms = systems::terms_of(bet_kind, wheel_kind, short_kind, s.base_unit.cents, s.goal.cents,
                                                   s.max_loss.cents, s.has_table_max ? s.table_max_cents : 0);
    // The text returned is itself the error message, and it is asked for before the Rule and its
    // chain are built.
    if (const std::string endless = systems::endless_progression(system, terms); !endless.empty())
        throw nb::value_error(endless.c_str());
    const systems::Rule rule(system, terms);
    // No estimate is made on this route, so the cap given to solve_system is what limits the work.
    return within_limits(cap, progress, [&](const Tick& tick) {
        return systems::solve_system(rule, {s.base_unit.cents, s.initial_balance.cents}, cap, tick);
    });
}

}  // namespace

}  // namespace odds

// `.none()` lets None through to the functions above, which judge it themselves: for max_states it
// means the default cap. Without it nanobind would refuse the call first. nb::sig replaces the
// generated signature with fixed text, so a default changed in an argument list must be changed
// there too.
NB_MODULE(_drifting_lanterns_odds, m) {
    using odds::Figures;
    m.doc() = "The engine of drifting_lanterns_odds (use that module).";
    nb::class_<Figures>(m, "Figures", "The figures of one game, as drifting_lanterns_odds.GameOdds gives them.")
        .def_ro("chance", &Figures::chance)
        .def_ro("loss_limit_chance", &Figures::loss_limit_chance)
        .def_ro("table_limit_chance", &Figures::table_limit_chance)
        .def_ro("expected_spins", &Figures::expected_spins)
        .def_ro("expected_final_balance", &Figures::expected_final_balance)
        .def_ro("final_balances", &Figures::final_balances)
        .def_ro("states", &Figures::states);

    m.def("game_odds", &odds::game_odds, "base_unit"_a.none(), "initial_balance"_a.none(), "goal"_a.none(), "max_loss"_a.none(), nb::kw_only(),
          "mode"_a.none() = "Normal", "table_max"_a.none() = nb::none(), "max_states"_a.none() = nb::none(), "progress"_a.none() = nb::none(),
          nb::sig("def game_odds(base_unit: int | float, initial_balance: int | float, goal: int | float, "
                  "max_loss: int | float, *, mode: str = 'Normal', table_max: int | float | None = None, "
                  "max_states: int | None = None, progress: collections.abc.Callable[[int, int], object] | None = None"
                  ") -> Figures"),
          "The exact figures of one game: see drifting_lanterns_odds.game_odds.");
    nb::class_<odds::systems::StrategyFigures>(m, "StrategyFigures",
                                               "The figures of one game of a betting system, as drifting_lanterns_odds.StrategyOdds gives them.")
        .def_ro("figures", &odds::systems::StrategyFigures::figures)
        .def_ro("expected_staked", &odds::systems::StrategyFigures::expected_staked)
        .def_ro("largest_stake", &odds::systems::StrategyFigures::largest_stake)
        .def_ro("median_final_balance", &odds::systems::StrategyFigures::median_final_balance);
    m.def("strategy_odds", &odds::strategy_odds, "name"_a.none(), "base_unit"_a.none(), "initial_balance"_a.none(), "goal"_a.none(),
          "max_loss"_a.none(), nb::kw_only(), "bet"_a.none() = "even", "wheel"_a.none() = "single", "table_max"_a.none() = nb::none(),
          "when_short"_a.none() = "stop", "mode"_a.none() = "Normal", "max_states"_a.none() = nb::none(), "progress"_a.none() = nb::none(),
          nb::sig("def strategy_odds(name: str, base_unit: int | float, initial_balance: int | float, goal: int | float, "
                  "max_loss: int | float, *, bet: str = 'even', wheel: str = 'single', table_max: int | float | None = None, "
                  "when_short: str = 'stop', mode: str = 'Normal', max_states: int | None = None, "
                  "progress: collections.abc.Callable[[int, int], object] | None = None) -> StrategyFigures"),
          "The exact figures of one game of a betting system: see drifting_lanterns_odds.strategy_odds.");
    m.def("estimate_states", &odds::estimate, "base_unit"_a.none(), "initial_balance"_a.none(), "goal"_a.none(), "max_loss"_a.none(),
          nb::kw_only(), "mode"_a.none() = "Normal", "table_max"_a.none() = nb::none(),
          nb::sig("def estimate_states(base_unit: int | float, initial_balance: int | float, goal: int | float, "
                  "max_loss: int | float, *, mode: str = 'Normal', table_max: int | float | None = None) -> int"),
          "The estimated number of states of a game's chain, without building it: small chains are "
          "counted exactly, larger ones extrapolated from two coarser copies of the game. Arguments "
          "as for game_odds.");
    // The nanobind/stl headers turn the vector of pairs into a new Python list of tuples. There is
    // no `mode` argument, as the function fixes it.
    m.def("step_downs", &odds::step_downs, "base_unit"_a.none(), "initial_balance"_a.none(), "goal"_a.none(), "max_loss"_a.none(), nb::kw_only(),
          "table_max"_a.none() = nb::none(), "max_states"_a.none() = nb::none(),
          nb::sig("def step_downs(base_unit: int | float, initial_balance: int | float, goal: int | float, "
                  "max_loss: int | float, *, table_max: int | float | None = None, max_states: int | None = None"
                  ") -> list[tuple[float, int]]"),
          "Every shortfall that a Conservative game meets after a win from step 3 on that leaves the "
          "balance below the cycle's start, ascending, with the lowest step whose win covers it (the "
          "step the game moves to when that step's stake is lower than the current one's).");
}
