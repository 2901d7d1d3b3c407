// Drifting_Lanterns_Strategy: one live game through the host, from the set-up through
// the game loop to the records and the report. Nothing is caught: an error ends the
// game where it happens and reaches the caller unchanged.
#include "strategy/entry.hpp"
#include "strategy/live/game.hpp"

namespace strategy {

PyObject* Drifting_Lanterns_Strategy(PyObject*, PyObject* args, PyObject* kwargs) {
    return frame::guarded([&] {
        const auto a = bind(Function::Drifting_Lanterns_Strategy, args, kwargs);
        live::Game game;
        game.casino = frame::Ref::borrow(a[0]);
        game.table = frame::Ref::borrow(a[1]);
        game.currency = frame::Ref::borrow(a[2]);
        game.base_unit = Num::from(a[3]);
        game.initial_balance = Num::from(a[4]);
        game.goal = Num::from(a[5]);
        game.max_loss = Num::from(a[6]);
        game.number = frame::Ref::borrow(a[7]);
        game.to_addr = frame::Ref::borrow(a[8]);
        game.version = frame::Ref::borrow(a[9]);
        game.liveStats = frame::Ref::borrow(a[10]);

        live::set_up(game);
        live::play(game);
        live::end_game(game);
        return frame::Ref::borrow(Py_None);
    });
}

}  // namespace strategy
