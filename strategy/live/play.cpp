// The game loop and the end of the game: passes until a stop test fails, then the
// outcome, the records, the report and the window's final run.
#include "strategy/host/host.hpp"
#include "strategy/live/clock.hpp"
#include "strategy/live/game.hpp"
#include "strategy/live/report_sender.hpp"

namespace strategy::live {
namespace {

// The three stop tests, in order: the next stake keeps the balance at or above the loss
// limit, the goal is still ahead, and the stake is within the table's limit.
bool keeps_playing(const Game& game) {
    if (!ge(game.balance, game.initial_balance - game.max_loss + game.bet_amount)) return false;
    if (!lt(game.balance, game.initial_balance + game.goal)) return false;
    return le(game.bet_amount.round2(), game.max_dozen);
}

const char* outcome(const Game& game) {
    if (ge(game.balance, game.initial_balance + game.goal)) return "Won";
    const Num loss_limit = game.initial_balance - game.max_loss;
    if (lt(game.balance, loss_limit + game.bet_amount.round2()) &&
        ne(game.balance, game.initial_balance)) {
        return "Lost";
    }
    // The limits are asked for again here.
    Ref limits = host::max_bets(game.casino.get(), game.table.get());
    Ref index = Ref::take(PyLong_FromLong(4));
    Ref base_unit_limit = Ref::take(PyObject_GetItem(limits.get(), index.get()));
    if (gt(game.base_unit, Num::from(base_unit_limit.get()))) return "Table Limit";
    return "Tied";
}

// format_time(int(end - start)): the game's duration in whole seconds, fraction dropped.
Ref total_time(const Game& game) {
    Ref end = clock::now();
    Ref elapsed = Ref::take(PyNumber_Subtract(end.get(), game.start.get()));
    Ref seconds = Ref::take(PyNumber_Long(elapsed.get()));
    return host::format_time(seconds.get());
}

}  // namespace

void play(Game& game) {
    while (keeps_playing(game)) {
        let_signals_in();
        if (truth(host::can_I_bet(game.casino.get(), game.table.get()).get())) place_bets(game);
        settle_spin(game);
        clock::pause_whole(1);
    }
}

void end_game(const Game& game) {
    append(game.spins.get(), game.spin - Num::of(1));
    append(game.balances.get(), game.balance);
    if (game.live_stats) {
        Ref no_stake = Ref::take(PyLong_FromLong(0));
        host::update_graph(game.live_graph.get(), game.spins.get(), game.balances.get(), no_stake.get());
        host::keep_alive(game.live_graph.get());
    }

    Ref result = text(outcome(game));
    Ref duration = total_time(game);
    Ref formatted_date = clock::today_as("%d/%m/%Y");

    host::save_balance(game.spins.get());
    host::save_balance(game.balances.get());

    Ref name = text(strategy_name);
    Ref base_unit = game.base_unit.to_object();
    Ref initial_balance = game.initial_balance.to_object();
    Ref goal = game.goal.to_object();
    Ref balance = game.balance.to_object();
    Ref row = list_of({formatted_date.get(), game.casino.get(), name.get(),
                                    base_unit.get(), initial_balance.get(), goal.get(),
                                    balance.get(), result.get(), duration.get()});
    host::save_data(row.get());

    PyObject* const report[11] = {game.casino.get(), game.table.get(),     game.to_addr.get(),
                                  result.get(),      game.currency.get(),  base_unit.get(),
                                  initial_balance.get(), balance.get(),    goal.get(),
                                  duration.get(),    name.get()};
    Ref sender = report_sender();
    host::send_email(report, sender.get());

    if (game.live_stats) host::run(game.live_graph.get());
}

}  // namespace strategy::live
