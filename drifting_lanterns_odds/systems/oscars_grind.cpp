/*
 * Translates between a series' state (balance, stake, units still needed) and the level and cell
 * numbers the solver walks. spin decodes a cell, lets the rule place the stake, and passes the
 * balance and position after a win and after a loss to target, which encodes each or reports an
 * end. describe repeats the decoding, so a change to the numbering must be made in all three.
 */
#include "drifting_lanterns_odds/systems/oscars_grind.hpp"

namespace odds::systems {

Target OscarsGrindLevels::target(std::int64_t balance, const Position& p) const {
    if (balance >= t_.target) return {End::goal, balance, 0, 0};
    const Placement placed = rule_.place(balance, p);
    if (placed.end != End::none) return {placed.end, balance, 0, 0};
    // The level is taken from the placed position, not from p: a restart swaps in (1, 1), which
    // makes the level the balance itself and the cell 0, the root.
    const std::int64_t level = balance + placed.position.b - 1;
    const auto depth = static_cast<std::uint64_t>(level - balance);
    const auto stake = static_cast<std::uint64_t>(placed.position.a);
    if (placed.position.b < 1 || stake < 1 || stake > columns(level) || depth >= rows(level))
        throw BrokenLevel("the move to balance " + std::to_string(balance) + " with stake " +
                          std::to_string(placed.position.a) + " and " + std::to_string(placed.position.b) +
                          " units still needed falls outside its series' level");
    // With 10 rows, stake 3 at depth 4 becomes cell 2 * 10 + 4 = 24, which decodes as depth 24 %
    // 10 and stake 24 / 10 + 1.
    return {End::none, 0, level, (stake - 1) * rows(level) + depth};
}

Spin OscarsGrindLevels::spin(std::int64_t level, std::uint64_t cell) const {
    const std::uint64_t depth = cell % rows(level);
    const Position here{static_cast<std::int64_t>(cell / rows(level)) + 1, static_cast<std::int64_t>(depth) + 1};
    const std::int64_t balance = level - static_cast<std::int64_t>(depth);
    const Placement placed = rule_.place(balance, here);
    Spin s;
    s.stake = placed.stake;
    s.won = target(balance + placed.stake * t_.pays, rule_.after(placed.position, true, placed.wanted, placed.stake));
    s.lost = target(balance - placed.stake, rule_.after(placed.position, false, placed.wanted, placed.stake));
    return s;
}

std::string OscarsGrindLevels::describe(std::int64_t level, std::uint64_t cell) const {
    const std::uint64_t depth = cell % rows(level);
    return "(balance " + std::to_string(level - static_cast<std::int64_t>(depth)) + " units, stake " +
           std::to_string(cell / rows(level) + 1) + ", series started at " + std::to_string(level) + ")";
}

}  // namespace odds::systems
