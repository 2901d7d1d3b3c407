// One simulated game: the strategy's fixed layout (16-21 at step 1, 1-12 with 16-21 from
// step 2 on) played against `Percentages.spin_wheel` until the goal is reached or the
// next stake would cross the loss limit.
#pragma once

#include <array>
#include <cstdint>

#include "strategy/evaluation/fast_amount.hpp"
#include "strategy/number.hpp"
#include "strategy/progression.hpp"

namespace strategy::evaluation {

// The four amounts of a game, as the caller passed them.
struct GameAmounts {
    PyObject* base_unit;
    PyObject* initial_balance;
    PyObject* goal;
    PyObject* max_loss;
};

// The same amounts as numbers.
struct GameNumbers {
    Num base_unit, initial_balance, goal, max_loss;
    static GameNumbers of(const GameAmounts& a) {
        return {Num::from(a.base_unit), Num::from(a.initial_balance), Num::from(a.goal),
                Num::from(a.max_loss)};
    }
};

// The stakes and payouts of the progression in money, rounded to 2 places, for a base
// unit that is an int or a double; each is worked out at its first use.
class FastMoney {
public:
    explicit FastMoney(Amount base_unit) noexcept : base_unit_(base_unit) {}
    // round(bet_amount_per_step(step) * base_unit, 2); false when it leaves 64 bits.
    bool stake(std::int64_t step, Amount* out) noexcept;
    // round(profit_per_step(result, step) * base_unit, 2) for a winning result, `middle`
    // when it is in the middle column; false when it leaves 64 bits.
    bool payout(std::int64_t step, bool middle, Amount* out) noexcept;

private:
    static constexpr std::int64_t last_step = progression::last_step;
    enum class Known : std::uint8_t { not_yet, yes, overflows };
    struct Entry {
        Amount money;
        Known known = Known::not_yet;
    };
    bool look_up(Entry& entry, std::int64_t units, Amount* out) noexcept;

    Amount base_unit_;
    std::array<Entry, last_step + 1> stakes_{};
    std::array<std::array<Entry, 2>, last_step + 1> payouts_{};
};

// Games played with the same four amounts. What does not change from one game to the next
// is worked out once: for amounts that are all ints or doubles, the rounded amounts, the
// bounds of the loss limit and the goal, and the stakes and payouts in money.
//
// A game is played by one of two loops. The general loop works on numbers of any kind and
// calls the progression rules by name. The fast loop runs while every amount is a 64-bit
// int or a double, every result is an int and the rules are still the module's own; it
// computes the same values, spin for spin, and hands its state over to the general loop,
// before changing anything, as soon as one of those conditions fails.
class Simulation {
public:
    explicit Simulation(const GameNumbers& amounts);
    // Plays one game; true when it reached the goal ("yes").
    bool play();

private:
    struct FastGame;
    enum class FastEnd { yes, no, widen };
    FastEnd play_fast(FastGame& g, Ref& pending);
    bool settle_fast(FastGame& g, PyObject* result_object);
    static bool rules_are_own();

    const GameNumbers& amounts_;
    bool fast_ = false;
    // The fast path's constants.
    Amount base_unit_, base_unit_rounded_, initial_balance_, max_loss_, goal_;
    Amount lowest_;  // initial_balance - max_loss
    Amount target_;  // initial_balance + goal
    FastMoney money_;
};

}  // namespace strategy::evaluation
