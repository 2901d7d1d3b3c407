// The money amounts a caller passes, checked and turned into whole cents.
#pragma once

#include <nanobind/nanobind.h>

#include "drifting_lanterns_odds/setting.hpp"

namespace odds {

// The largest amount taken, in money: its cents, and every sum of them the loop's tests
// make, stay exact in a double.
inline constexpr double largest_amount = 1e12;

// An int or a float with at most 2 decimals, finite and within largest_amount. Raises
// TypeError for other objects and ValueError naming `name` and what to change.
Amount amount(nanobind::handle value, const char* name);

// The four amounts, the mode and the table's limit of a game, checked together.
Setting setting(nanobind::handle base_unit, nanobind::handle initial_balance, nanobind::handle goal,
                nanobind::handle max_loss, nanobind::handle mode, nanobind::handle table_max);

}  // namespace odds
