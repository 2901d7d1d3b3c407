#include "strategy/evaluation/game.hpp"

#include "frame/namespace.hpp"
#include "strategy/entry.hpp"
#include "strategy/host/host.hpp"
#include "strategy/progression.hpp"
#include "strategy/rules.hpp"

namespace strategy::evaluation {
namespace {

using frame::check;
using frame::PyError;

// A game that never calls back into Python would not notice Ctrl-C: pending signals are
// handled at the start of every game and after this many spins within one.
constexpr std::uint32_t spins_between_signal_checks = 4096;

// What every spin passes first: the refusal of a base unit that cannot end a game, before
// the first spin, and the periodic look at pending signals.
class SpinGate {
public:
    // `positive` answers whether the base unit is greater than 0; it is asked once.
    template <class Positive>
    void pass(Positive positive, const Num& base_unit) {
        if (!spun_) {
            if (!positive()) refuse(base_unit);
            spun_ = true;
        }
        if (--until_signal_check_ == 0) {
            until_signal_check_ = spins_between_signal_checks;
            check(PyErr_CheckSignals());
        }
    }

private:
    // With a stake of 0 or less the balance never falls, so the loss limit never ends the
    // game, and with 0 it never moves at all.
    [[noreturn]] static void refuse(const Num& base_unit) {
        Ref shown = base_unit.to_object();
        PyErr_Format(PyExc_ValueError,
                     "Drifting_Lanterns_Simulator: the base unit must be greater than 0, not %R",
                     shown.get());
        throw PyError{};
    }

    bool spun_ = false;
    std::uint32_t until_signal_check_ = spins_between_signal_checks;
};

// The general loop's game.
struct Game {
    Num base_unit;
    Num initial_balance;  // rounded to 2 places
    Num initial_balance_1;
    Num balance;
    Num max_loss;  // rounded
    Num goal;      // rounded
    Num bet_amount;
    std::int64_t step = 1;
    SpinGate gate;
};

Game start(const GameNumbers& n) {
    Game g;
    g.initial_balance = n.initial_balance.round2();
    g.initial_balance_1 = g.initial_balance;
    g.balance = g.initial_balance.round2();
    g.max_loss = n.max_loss.round2();
    g.goal = n.goal.round2();
    g.base_unit = n.base_unit;
    g.bet_amount = n.base_unit;  // the game's first stake is not rounded
    return g;
}

// `result == k` for k = first, ..., last, up to the first that holds.
bool equals_one_of(const Num& result, int first, int last) {
    for (int k = first; k <= last; ++k)
        if (eq(result, Num::of(k))) return true;
    return false;
}

void settle(Game& g, PyObject* result_object) {
    g.balance = (g.balance - g.bet_amount).round2();
    const Num result = Num::from(result_object);
    const bool wins = g.step == 1
                          ? le(Num::of(16), result) && le(result, Num::of(21))
                          : equals_one_of(result, 1, 12) || equals_one_of(result, 16, 21);
    if (wins) {
        const Num payout = (rules::call_profit_per_step(result, Num::of(g.step)) * g.base_unit).round2();
        g.balance = (g.balance + payout).round2();
        // From step 3 on a win ends the cycle only once the cycle's losses are made up.
        if (progression::win_ends_cycle(g.step, ge(g.balance, g.initial_balance_1))) {
            g.initial_balance_1 = g.balance;
            g.step = 1;
            g.bet_amount = g.base_unit.round2();
        }
    } else {
        g.step += 1;
        g.bet_amount = (rules::call_bet_amount_per_step(Num::of(g.step)) * g.base_unit).round2();
    }
}

// Plays `g` to its end, settling first the spin `pending` (when given) whose result the
// fast loop could not settle.
bool play_general(Game& g, PyObject* pending) {
    if (pending != nullptr) settle(g, pending);
    while (ge(g.balance, g.initial_balance - g.max_loss + g.bet_amount) &&
           lt(g.balance, g.initial_balance + g.goal)) {
        g.gate.pass([&] { return !le(g.base_unit, Num::of(0)); }, g.base_unit);
        Ref result = host::spin_wheel();
        settle(g, result.get());
    }
    return ge(g.balance, g.initial_balance + g.goal);
}

}  // namespace

bool FastMoney::look_up(Entry& entry, std::int64_t units, Amount* out) noexcept {
    if (entry.known == Known::not_yet) {
        Arithmetic a;
        entry.money = a.round2(a.mul(Amount::integer(units), base_unit_));
        entry.known = a.overflowed() ? Known::overflows : Known::yes;
    }
    *out = entry.money;
    return entry.known == Known::yes;
}

bool FastMoney::stake(std::int64_t step, Amount* out) noexcept {
    if (step < 1 || step > last_step) return false;
    return look_up(stakes_[step], progression::stake_units(step), out);
}

bool FastMoney::payout(std::int64_t step, bool middle, Amount* out) noexcept {
    if (step < 1 || step > last_step) return false;
    middle = middle && step >= 3;
    return look_up(payouts_[step][middle], progression::payout_units(step, middle), out);
}

// The fast loop's game: what changes from spin to spin.
struct Simulation::FastGame {
    Amount balance;
    Amount initial_balance_1;
    Amount bet_amount;
    std::int64_t step = 1;
    SpinGate gate;

    Game widen(const Simulation& s) const {
        Game g;
        g.base_unit = s.amounts_.base_unit;
        g.initial_balance = s.initial_balance_.num();
        g.initial_balance_1 = initial_balance_1.num();
        g.balance = balance.num();
        g.max_loss = s.max_loss_.num();
        g.goal = s.goal_.num();
        g.bet_amount = bet_amount.num();
        g.step = step;
        g.gate = gate;
        return g;
    }
};

Simulation::Simulation(const GameNumbers& amounts)
    : amounts_(amounts),
      fast_(Amount::fits(amounts.base_unit) && Amount::fits(amounts.initial_balance) &&
            Amount::fits(amounts.goal) && Amount::fits(amounts.max_loss)),
      money_(Amount{}) {
    if (!fast_) return;
    // Rounding an int or a double is not observable, so it is done once for all games.
    Arithmetic a;
    base_unit_ = Amount::of(amounts.base_unit);
    base_unit_rounded_ = a.round2(base_unit_);
    initial_balance_ = a.round2(Amount::of(amounts.initial_balance));
    max_loss_ = a.round2(Amount::of(amounts.max_loss));
    goal_ = a.round2(Amount::of(amounts.goal));
    lowest_ = a.sub(initial_balance_, max_loss_);
    target_ = a.add(initial_balance_, goal_);
    money_ = FastMoney(base_unit_);
    fast_ = !a.overflowed();  // bounds beyond 64 bits: the general loop computes them
}

bool Simulation::rules_are_own() {
    return late_bound(Function::profit_per_step).holds_own() &&
           late_bound(Function::bet_amount_per_step).holds_own();
}

// Settles a spin as settle() does, or returns false with `g` unchanged when the general
// loop must do it.
bool Simulation::settle_fast(FastGame& g, PyObject* result_object) {
    if (!PyLong_CheckExact(result_object)) return false;
    auto* result_long = reinterpret_cast<PyLongObject*>(result_object);
    if (!PyUnstable_Long_IsCompact(result_long) || !rules_are_own()) return false;
    const std::int64_t result = PyUnstable_Long_CompactValue(result_long);

    Arithmetic a;
    Amount balance = a.round2(a.sub(g.balance, g.bet_amount));
    if (progression::wins(g.step, progression::Side::low, result)) {
        Amount payout;
        if (!money_.payout(g.step, progression::in_middle_column(result), &payout)) return false;
        balance = a.round2(a.add(balance, payout));
        if (a.overflowed()) return false;
        g.balance = balance;
        if (progression::win_ends_cycle(g.step, ge(g.balance, g.initial_balance_1))) {
            g.initial_balance_1 = g.balance;
            g.step = 1;
            g.bet_amount = base_unit_rounded_;
        }
    } else {
        Amount bet_amount;
        if (!money_.stake(g.step + 1, &bet_amount) || a.overflowed()) return false;
        g.balance = balance;
        g.step += 1;
        g.bet_amount = bet_amount;
    }
    return true;
}

// Plays `g` until it ends or must widen; `pending` then holds a result still to settle.
Simulation::FastEnd Simulation::play_fast(FastGame& g, Ref& pending) {
    const Amount zero = Amount::integer(0);
    for (;;) {
        Arithmetic a;
        const Amount floor = a.add(lowest_, g.bet_amount);
        if (a.overflowed()) return FastEnd::widen;
        if (!(ge(g.balance, floor) && lt(g.balance, target_)))
            return ge(g.balance, target_) ? FastEnd::yes : FastEnd::no;
        g.gate.pass([&] { return !le(base_unit_, zero); }, amounts_.base_unit);
        Ref spin_wheel = host::current_spin_wheel();
        Ref result = Ref::take(PyObject_CallNoArgs(spin_wheel.get()));
        if (!settle_fast(g, result.get())) {
            pending = std::move(result);
            return FastEnd::widen;
        }
    }
}

bool Simulation::play() {
    check(PyErr_CheckSignals());
    if (!fast_) {
        Game g = start(amounts_);
        return play_general(g, nullptr);
    }
    FastGame fast;
    fast.initial_balance_1 = initial_balance_;
    fast.balance = Arithmetic::round2(initial_balance_);
    fast.bet_amount = base_unit_;  // the game's first stake is not rounded
    Ref pending;
    switch (play_fast(fast, pending)) {
        case FastEnd::yes: return true;
        case FastEnd::no: return false;
        case FastEnd::widen: break;
    }
    Game g = fast.widen(*this);
    return play_general(g, pending.get());
}

}  // namespace strategy::evaluation
