#include "odds/systems/lanterns_extras.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "odds/chain.hpp"
#include "odds/state_table.hpp"
#include "strategy/progression.hpp"

namespace odds::systems {

namespace {

// The highest step any state of the game's chain reaches, by a walk over them all.
std::int64_t highest_step(const Game& game, std::uint64_t max_states, const Tick& tick) {
    if (game.end_at(0, 1) != End::none) return 0;
    const StateKey packer(game.lowest());
    StateTable table;
    std::vector<std::uint32_t> pending;
    bool added = false;
    pending.push_back(table.insert(packer.pack(State{}), added));
    std::array<Move, 3> moves{};
    std::int64_t highest = 1;
    std::uint32_t until_tick = 1U << 14;
    while (!pending.empty()) {
        if (--until_tick == 0) {
            until_tick = 1U << 14;
            tick(table.size(), max_states);
        }
        const State s = packer.unpack(table.key(pending.back()));
        pending.pop_back();
        highest = std::max(highest, s.step);
        const int count = moves_from(game, s, moves);
        for (int i = 0; i < count; ++i) {
            const Move& m = moves[static_cast<std::size_t>(i)];
            if (m.end != End::none) continue;
            const std::uint32_t w = table.insert(packer.pack(m.to), added);
            if (added) {
                if (table.size() > max_states) throw TooManyStates(table.size());
                pending.push_back(w);
            }
        }
    }
    return highest;
}

}  // namespace

StrategyFigures lanterns_with_extras(const Game& game, Figures figures, std::uint64_t max_states, const Tick& tick) {
    StrategyFigures out;
    // Every spin of the strategy returns 36/37 of its stake on average, whatever its step,
    // so a game's expected result is minus 1/37 of all it stakes.
    const double start = static_cast<double>(game.initial_cents()) / 100.0;
    out.expected_staked = 37.0 * (start - figures.expected_final_balance);
    const std::int64_t step = highest_step(game, max_states, tick);
    out.largest_stake =
        step == 0 ? 0.0 : static_cast<double>(strategy::progression::stake_units(step) * game.unit_cents()) / 100.0;
    out.median_final_balance = median_of(figures.final_balances);
    out.figures = std::move(figures);
    return out;
}

}  // namespace odds::systems
