// The bet phase: records the point, selects each chip of the base unit's breakdown,
// clicks the pattern of the step and side with it, doubles as the step requires and
// takes the stake off the balance.
#include <cstdint>
#include <limits>
#include <span>

#include "frame/namespace.hpp"
#include "strategy/host/host.hpp"
#include "strategy/live/clock.hpp"
#include "strategy/live/game.hpp"

namespace strategy::live {
namespace {

// A bet spot: the six-line `low` when `high` is 0, else the square bet (low, high).
struct Spot {
    long low;
    long high;
};

// One repetition of the pattern per step and side, in click order. Step 2 clicks the
// first three spots (the six-lines), steps 3 and above all nine.
constexpr Spot step_one[] = {{6, 0}};
constexpr Spot low_side[] = {{6, 0},   {3, 0},   {1, 0},   {1, 5},  {7, 11},
                             {16, 20}, {17, 21}, {8, 12},  {2, 6}};
constexpr Spot high_side[] = {{6, 0},   {9, 0},   {11, 0},  {31, 35}, {25, 29},
                              {16, 20}, {17, 21}, {26, 30}, {32, 36}};

std::span<const Spot> pattern(const Game& game) {
    if (eq(game.step, Num::of(1))) return step_one;
    const std::span<const Spot> side = game.left ? low_side : high_side;
    return eq(game.step, Num::of(2)) ? side.first(3) : side;
}

void click(const Game& game, const Spot& spot) {
    if (spot.high == 0) {
        host::click_on_six(game.casino.get(), game.table.get(), spot.low);
    } else {
        host::click_on_square(game.casino.get(), game.table.get(), spot.low, spot.high);
    }
}

// One repetition: step 1 pauses after its click; higher steps pause between clicks.
void click_pattern(const Game& game, std::span<const Spot> spots) {
    if (spots.size() == 1) {
        click(game, spots[0]);
        clock::pause(0.1);
        return;
    }
    for (std::size_t i = 0; i < spots.size(); ++i) {
        if (i > 0) clock::pause(0.1);
        click(game, spots[i]);
    }
}

// How many times `for _ in range(n)` runs: n must be an integer (else TypeError). A
// count beyond the machine's range repeats for as long as range() would.
std::int64_t repetitions(PyObject* n) {
    Ref index = Ref::take(PyNumber_Index(n));
    int overflow = 0;
    const long long count = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
    if (count == -1 && PyErr_Occurred()) throw frame::PyError{};
    if (overflow != 0) return overflow > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    return count > 0 ? count : 0;
}

// `a, b = item`, with the interpreter's errors for anything but a pair.
std::pair<Ref, Ref> unpack_pair(PyObject* item) {
    Ref iterator = Ref::steal(PyObject_GetIter(item));
    if (!iterator) {
        if (PyErr_ExceptionMatches(PyExc_TypeError) && Py_TYPE(item)->tp_iter == nullptr &&
            !PySequence_Check(item)) {
            PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %.200s object",
                         Py_TYPE(item)->tp_name);
        }
        throw frame::PyError{};
    }
    Ref values[2];
    for (int got = 0; got < 2; ++got) {
        values[got] = Ref::steal(PyIter_Next(iterator.get()));
        if (!values[got]) {
            if (!PyErr_Occurred()) {
                PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected 2, got %d)", got);
            }
            throw frame::PyError{};
        }
    }
    Ref extra = Ref::steal(PyIter_Next(iterator.get()));
    if (extra) PyErr_SetString(PyExc_ValueError, "too many values to unpack (expected 2)");
    if (PyErr_Occurred()) throw frame::PyError{};
    return {std::move(values[0]), std::move(values[1])};
}

void record(const Game& game) {
    append(game.spins.get(), game.spin - Num::of(1));
    append(game.balances.get(), game.balance);
    if (game.live_stats) {
        Ref stake = game.bet_amount.to_object();
        host::update_graph(game.live_graph.get(), game.spins.get(), game.balances.get(), stake.get());
        host::keep_alive(game.live_graph.get());
    }
}

// For each chip of the breakdown, in its order: select it, then click the pattern
// `count` times with it.
void place_chips(const Game& game, PyObject* breakdown) {
    const std::span<const Spot> spots = pattern(game);
    Ref items = frame::call_method(breakdown, "items");
    Ref iterator = Ref::take(PyObject_GetIter(items.get()));
    Ref initial_balance = game.initial_balance.to_object();
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
        auto [base_unit_1, count] = unpack_pair(item.get());
        Ref balance = game.balance.to_object();
        host::click_at_base_unit(game.casino.get(), game.table.get(), game.currency.get(),
                                 base_unit_1.get(), balance.get(), initial_balance.get(),
                                 game.version.get());
        for (std::int64_t n = repetitions(count.get()); n > 0; --n) {
            let_signals_in();
            click_pattern(game, spots);
        }
    }
    if (PyErr_Occurred()) throw frame::PyError{};
}

// Step 2 and above double every chip placed; steps 4 and above double step - 3 more times.
void double_chips(const Game& game) {
    if (!ge(game.step, Num::of(2))) return;
    Ref initial_balance = game.initial_balance.to_object();
    Ref balance = game.balance.to_object();
    clock::pause(0.5);
    host::click_at_double(game.casino.get(), game.table.get(), initial_balance.get(), balance.get());
    if (!ge(game.step, Num::of(4))) return;
    Ref extra = (game.step - Num::of(3)).to_object();
    for (std::int64_t n = repetitions(extra.get()); n > 0; --n) {
        let_signals_in();
        clock::pause(equals_text(game.casino.get(), "Stake_us") ? 0.5 : 0.2);
        host::click_at_double(game.casino.get(), game.table.get(), initial_balance.get(),
                              game.version.get());
    }
}

}  // namespace

void place_bets(Game& game) {
    record(game);
    Ref rounded_base_unit = game.base_unit.round2().to_object();
    Ref breakdown = host::find_best_combination(game.casino.get(), game.table.get(),
                                                game.currency.get(), rounded_base_unit.get(),
                                                game.version.get());
    // Zeros alone can raise the step to 2 or more before any side is chosen; the step's
    // stake is debited and settled all the same, so the chips cover the low side and the
    // cycle plays that side from here on.
    if (ge(game.step, Num::of(2)) && !game.left && !game.right) game.left = true;
    place_chips(game, breakdown.get());
    double_chips(game);
    game.balance = (game.balance - game.bet_amount).round2();
}

}  // namespace strategy::live
