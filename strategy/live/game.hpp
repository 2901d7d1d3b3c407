// The state of one live game, shared by its phases: the set-up, the bet phase, the
// result phase, and the loop with the end of the game. It lives in one call of
// Drifting_Lanterns_Strategy and dies with it.
#pragma once

#include "frame/handle.hpp"
#include "frame/objects.hpp"
#include "strategy/number.hpp"

namespace strategy::live {

using frame::Ref;

inline constexpr const char* strategy_name = "Drifting Lanterns";

struct Game {
    // The call's parameters, passed on to the host unchanged.
    Ref casino, table, currency, number, to_addr, version, liveStats;
    // The money parameters.
    Num base_unit, initial_balance, goal, max_loss;

    // Chosen at set-up.
    Ref option, mode;
    Ref start;                // time.time() once the settings are known
    bool live_stats = false;  // bool(liveStats), taken when the window would open
    Ref live_graph;           // the statistics window, only with live_stats
    Ref max_bets;             // the table's limits, read once
    Num max_dozen;            // max_bets[5]: the largest stake the loop allows

    // The progression.
    Num balance, initial_balance_1, bet_amount;
    Num spin = Num::of(1);
    Num step = Num::of(1);
    bool left = false;   // the low side is played from step 2 on
    bool right = false;  // the high side is played from step 2 on
    Ref spins, balances;  // Python lists, handed to the window and the records
};

// The phases, in the order a game runs them.
void set_up(Game& game);
void place_bets(Game& game);      // a pass's bet phase, when the host lets bets be placed
void settle_spin(Game& game);     // a pass's result phase
void play(Game& game);            // the game loop: passes until a stop test fails
void end_game(const Game& game);  // outcome, records, report, the window's final run

// Runs the handlers of pending signals (a KeyboardInterrupt from Ctrl-C, say), as the
// interpreter does at each turn of a Python loop: a loop whose host operations and
// pauses run no Python code could not be interrupted otherwise.
inline void let_signals_in() { frame::check(PyErr_CheckSignals()); }

using frame::list_of;
using frame::text;
using frame::truth;

// `o == text`, with `o` on the left as the play writes it.
inline bool equals_text(PyObject* o, const char* s) { return frame::equals(o, text(s).get()); }

inline void append(PyObject* list, const Num& value) {
    Ref object = value.to_object();
    frame::check(PyList_Append(list, object.get()));
}

}  // namespace strategy::live
