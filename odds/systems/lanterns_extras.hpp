// What the Drifting Lanterns engine does not report yet beside its figures: the expected
// total staked, the largest stake and the median final balance, worked out from what it
// does report. To be dropped once its own figures carry them.
#pragma once

#include "odds/game.hpp"
#include "odds/systems/system_chain.hpp"

namespace odds::systems {

StrategyFigures lanterns_with_extras(const Game& game, Figures figures, std::uint64_t max_states, const Tick& tick);

}  // namespace odds::systems
