// The betting progression: stake and payout per step, and the conservative step-down.
#pragma once

#include "strategy/number.hpp"

namespace strategy::rules {

// The rules themselves, in base units.
Num bet_amount_per_step(const Num& step);
Num profit_per_step(const Num& result, const Num& step);
Num step_after_conservative(const Num& delta, const Num& base_unit);

// The same, called by name through the module's namespace, as the module's own code
// calls them: a host that rebinds a name gets its replacement called.
Num call_bet_amount_per_step(const Num& step);
Num call_profit_per_step(const Num& result, const Num& step);
Num call_step_after_conservative(const Num& delta, const Num& base_unit);

// Whether `result` is one of the middle-column numbers 2, 5, 8, 11, 17, 20, 26, 29, 32, 35
// (numeric equality, in that order).
bool in_middle_column(const Num& result);

}  // namespace strategy::rules
