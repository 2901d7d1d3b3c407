// Every call the strategy makes into the host modules Rotaplay, Live_Graph and
// Percentages. Each call fetches the module from the namespace and the operation from
// the module at the moment of the call, and passes its arguments positionally in the
// order the host expects. Errors of the host pass through as PyError.
// The same operations, with their parameters, are listed on the Python side in
// simhost/protocol.py; the tests check that a game and the evaluation call nothing else.
#pragma once

#include "frame/handle.hpp"

namespace strategy::host {

using frame::Ref;

// Rotaplay: the table.
Ref max_bets(PyObject* casino, PyObject* table);
Ref is_light(PyObject* casino, PyObject* table);
Ref mute(PyObject* casino, PyObject* table);
Ref speak_message();
Ref can_I_bet(PyObject* casino, PyObject* table);
Ref bet_time_closed(PyObject* casino, PyObject* table);
Ref result_check(PyObject* casino, PyObject* table);  // third argument: the constant 1

// Rotaplay: chips and clicks.
Ref find_best_combination(PyObject* casino, PyObject* table, PyObject* currency,
                          PyObject* base_unit_rounded, PyObject* version);
Ref click_at_base_unit(PyObject* casino, PyObject* table, PyObject* currency,
                       PyObject* base_unit_1, PyObject* balance, PyObject* initial_balance,
                       PyObject* version);
Ref click_on_six(PyObject* casino, PyObject* table, long k);
Ref click_on_square(PyObject* casino, PyObject* table, long a, long b);
Ref click_at_double(PyObject* casino, PyObject* table, PyObject* initial_balance, PyObject* x);

// Rotaplay: records, report, candidates.
Ref format_time(PyObject* whole_seconds);
Ref save_balance(PyObject* list);
Ref save_data(PyObject* row);
// `report` holds the eleven positional arguments of the report.
Ref send_email(PyObject* const (&report)[11], PyObject* from_addr);
Ref get_base_units(PyObject* casino, PyObject* table, PyObject* currency);

// Live_Graph: the statistics window.
Ref new_live_graph(PyObject* initial_balance);  // LiveGraph("Live Stats", "Drifting Lanterns", icon, initial_balance)
Ref update_graph(PyObject* graph, PyObject* spins, PyObject* balances, PyObject* stake);
Ref keep_alive(PyObject* graph);
Ref run(PyObject* graph);

// Percentages: the simulated wheel.
Ref spin_wheel();
// `Percentages.spin_wheel` as the namespace and the module bind it right now, without
// calling it. While neither dictionary has changed since the last lookup and
// `Percentages` is still exactly a module, the answer is the one kept, so a spin costs
// no lookups; a rebound name is seen at the next call.
Ref current_spin_wheel();

}  // namespace strategy::host
