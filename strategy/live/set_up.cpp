// Game set-up: the option and the mode (from `number` or from the saved form), the
// start time, the initial state, the table limits, the table wait and the window.
#include "frame/namespace.hpp"
#include "strategy/entry.hpp"
#include "strategy/host/host.hpp"
#include "strategy/live/clock.hpp"
#include "strategy/live/game.hpp"

namespace strategy::live {
namespace {

using frame::Name;
using strategy::Function;

const Name os_name("os"), open_name("open");

Ref item(PyObject* sequence, long index) {
    Ref key = Ref::take(PyLong_FromLong(index));
    return Ref::take(PyObject_GetItem(sequence, key.get()));
}

// os.path.join(head, tail)
Ref join_path(PyObject* head, const char* tail_text) {
    Ref os = frame::global(os_name);
    Ref path = Ref::take(PyObject_GetAttrString(os.get(), "path"));
    Ref join = Ref::take(PyObject_GetAttrString(path.get(), "join"));
    Ref tail = text(tail_text);
    PyObject* args[] = {head, tail.get()};
    return Ref::take(PyObject_Vectorcall(join.get(), args, 2, nullptr));
}

// os.path.join(os.getenv("APPDATA"), "Marrowfield_Roulette"): an unset APPDATA gives
// None, which the join refuses with a TypeError.
Ref form_folder() {
    Ref os = frame::global(os_name);
    Ref path = Ref::take(PyObject_GetAttrString(os.get(), "path"));
    Ref join = Ref::take(PyObject_GetAttrString(path.get(), "join"));
    Ref appdata = frame::call_method(os.get(), "getenv", {text("APPDATA").get()});
    Ref name = text("Marrowfield_Roulette");
    PyObject* args[] = {appdata.get(), name.get()};
    return Ref::take(PyObject_Vectorcall(join.get(), args, 2, nullptr));
}

// os.makedirs(folder, exist_ok=True)
void make_folder(PyObject* folder) {
    Ref os = frame::global(os_name);
    Ref makedirs = Ref::take(PyObject_GetAttrString(os.get(), "makedirs"));
    Ref keywords = Ref::take(Py_BuildValue("(s)", "exist_ok"));
    PyObject* args[] = {folder, Py_True};
    Ref::take(PyObject_Vectorcall(makedirs.get(), args, 1, keywords.get()));
}

// open(file_path, "w"), closed at once: whatever the file held is gone.
void empty_file(PyObject* file_path) {
    Ref open = frame::global(open_name);
    Ref mode = text("w");
    PyObject* args[] = {file_path, mode.get()};
    Ref file = Ref::take(PyObject_Vectorcall(open.get(), args, 2, nullptr));
    frame::call_method(file.get(), "close");
}

// A settings function, called by name as the module's own code calls it.
Ref call_by_name(Function f, PyObject* argument) { return late_bound(f).call({argument}); }

bool is_nothing(PyObject* data) { return frame::equals(data, Py_None); }

// The option and the mode from the saved form, which the play consumes: read once,
// emptied, then read again at once until the front end has written a new form.
Ref settings_from_saved_form() {
    Ref folder = form_folder();
    make_folder(folder.get());
    Ref file_path = join_path(folder.get(), "form_data.txt");
    Ref data = call_by_name(Function::read_data_from_file, file_path.get());
    empty_file(file_path.get());
    while (is_nothing(data.get())) {
        let_signals_in();
        data = call_by_name(Function::read_data_from_file, file_path.get());
    }
    Ref option = item(call_by_name(Function::process_data, data.get()).get(), 0);
    Ref mode = item(call_by_name(Function::process_data, data.get()).get(), 1);
    return list_of({option.get(), mode.get()});
}

// Waits while the host says the game must not start; the first time through only, it
// mutes the table and speaks twice, 7 seconds apart.
void wait_for_table(const Game& game) {
    bool first = true;
    while (truth(host::is_light(game.casino.get(), game.table.get()).get())) {
        let_signals_in();
        if (!first) continue;
        first = false;
        host::mute(game.casino.get(), game.table.get());
        host::speak_message();
        clock::pause_whole(7);
        host::speak_message();
    }
}

void open_window(Game& game) {
    Ref initial_balance = game.initial_balance.to_object();
    game.live_graph = host::new_live_graph(initial_balance.get());
    Ref first_spin = Ref::take(Py_BuildValue("[i]", 0));
    Ref first_balance = list_of({initial_balance.get()});
    Ref no_stake = Ref::take(PyLong_FromLong(0));
    host::update_graph(game.live_graph.get(), first_spin.get(), first_balance.get(), no_stake.get());
    host::keep_alive(game.live_graph.get());
}

}  // namespace

void set_up(Game& game) {
    if (eq(Num::from(game.number.get()), Num::of(0))) game.number = settings_from_saved_form();
    game.option = item(game.number.get(), 0);
    game.mode = item(game.number.get(), 1);

    game.start = clock::now();

    game.balance = game.initial_balance;
    game.initial_balance_1 = game.initial_balance;
    game.bet_amount = game.base_unit.round2();
    game.spins = list_of({});
    game.balances = list_of({});
    game.spin = Num::of(1);
    game.step = Num::of(1);
    game.left = false;
    game.right = false;

    game.max_bets = host::max_bets(game.casino.get(), game.table.get());
    game.max_dozen = Num::take(item(game.max_bets.get(), 5).release());

    wait_for_table(game);

    game.live_stats = truth(game.liveStats.get());
    if (game.live_stats) open_window(game);
}

}  // namespace strategy::live
