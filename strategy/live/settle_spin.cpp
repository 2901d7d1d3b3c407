// The result phase: once the betting time has closed and betting is open again, reads
// the winning number and settles it against the current step and side.
#include "strategy/host/host.hpp"
#include "strategy/live/game.hpp"
#include "strategy/progression.hpp"
#include "strategy/rules.hpp"

namespace strategy::live {
namespace {

// `low <= result <= high`: the second comparison only when the first holds.
bool within(long low, const Num& result, long high) {
    return le(Num::of(low), result) && le(result, Num::of(high));
}

bool within(progression::Numbers numbers, const Num& result) {
    return within(numbers.first, result, numbers.last);
}

// The numbers a bet from step 2 on wins with, on each side.
bool on_low_side(const Num& result) {
    return within(progression::low_dozen, result) || within(progression::step_one_line, result);
}
bool on_high_side(const Num& result) {
    return within(progression::high_dozen, result) || within(progression::step_one_line, result);
}

void credit(Game& game, const Num& result) {
    const Num payout = (rules::call_profit_per_step(result, game.step) * game.base_unit).round2();
    game.balance = (game.balance + payout).round2();
}

// The cycle ends: the next one starts from the current balance at step 1.
void reset(Game& game) {
    game.initial_balance_1 = game.balance;
    game.step = Num::of(1);
    game.bet_amount = game.base_unit.round2();
}

void step_up(Game& game) {
    game.step = game.step + Num::of(1);
    game.bet_amount = (rules::call_bet_amount_per_step(game.step) * game.base_unit).round2();
}

void play_low_side(Game& game) {
    game.left = true;
    game.right = false;
}

void play_high_side(Game& game) {
    game.right = true;
    game.left = false;
}

// A win at step 3 or above that leaves the balance short of the cycle's start: the
// conservative mode steps down to the lowest step whose win covers the shortfall.
void step_down_conservatively(Game& game) {
    const Num delta = game.initial_balance_1 - game.balance;
    const Num step_temp = rules::call_step_after_conservative(delta, game.base_unit);
    const Num lower_stake = rules::call_bet_amount_per_step(step_temp);
    const Num current_stake = rules::call_bet_amount_per_step(game.step);
    if (!lt(lower_stake, current_stake)) return;
    game.step = step_temp;
    game.bet_amount = (rules::call_bet_amount_per_step(game.step) * game.base_unit).round2();
}

void check_recovery(Game& game) {
    if (ge(game.balance, game.initial_balance_1)) {
        reset(game);
    } else if (equals_text(game.mode.get(), modes::conservative)) {
        step_down_conservatively(game);
    }
}

void settle_step_one(Game& game, const Num& result) {
    if (within(progression::step_one_line, result)) {
        credit(game, result);
        reset(game);
    } else if (within(0, result, 15)) {
        step_up(game);
        if (ne(result, Num::of(0))) play_high_side(game);
    } else if (within(22, result, 36)) {
        step_up(game);
        play_low_side(game);
    }
}

void settle_step_two(Game& game, const Num& result) {
    // The two sides are settled alike, and kept apart as the rules state them.
    if (on_low_side(result) && game.left) {  // NOLINT(bugprone-branch-clone)
        credit(game, result);
        reset(game);
    } else if (on_high_side(result) && game.right) {
        credit(game, result);
        reset(game);
    } else if (within(0, result, 18)) {
        step_up(game);
        if (ne(result, Num::of(0))) play_high_side(game);
    } else if (within(19, result, 36)) {
        step_up(game);
        play_low_side(game);
    }
}

// From step 3 on, "DL FTW" follows the half of the losing number; any other option
// turns to the opposite half.
void settle_higher_step(Game& game, const Num& result) {
    if (on_low_side(result) && game.left) {  // NOLINT(bugprone-branch-clone): as at step 2
        credit(game, result);
        check_recovery(game);
    } else if (on_high_side(result) && game.right) {
        credit(game, result);
        check_recovery(game);
    } else if (within(0, result, 18)) {
        step_up(game);
        if (ne(result, Num::of(0))) {
            if (equals_text(game.option.get(), modes::follow_the_winner)) {
                play_low_side(game);
            } else {
                play_high_side(game);
            }
        }
    } else if (within(19, result, 36)) {
        step_up(game);
        if (equals_text(game.option.get(), modes::follow_the_winner)) {
            play_high_side(game);
        } else {
            play_low_side(game);
        }
    }
}

}  // namespace

void settle_spin(Game& game) {
    if (!truth(host::bet_time_closed(game.casino.get(), game.table.get()).get())) return;
    if (!truth(host::can_I_bet(game.casino.get(), game.table.get()).get())) return;
    game.spin = game.spin + Num::of(1);
    const Num result = Num::take(host::result_check(game.casino.get(), game.table.get()).release());
    if (eq(game.step, Num::of(1))) {
        settle_step_one(game, result);
    } else if (eq(game.step, Num::of(2))) {
        settle_step_two(game, result);
    } else {
        settle_higher_step(game, result);
    }
}

}  // namespace strategy::live
