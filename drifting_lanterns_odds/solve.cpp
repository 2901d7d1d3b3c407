#include "drifting_lanterns_odds/solve.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "drifting_lanterns_odds/sum.hpp"
#include "drifting_lanterns_odds/sweep.hpp"
#include "strategy/progression.hpp"

namespace odds {

namespace {

// What flows out of the chain, per end balance (in units) and way of ending.
using Ends = std::map<std::int64_t, std::array<double, 3>>;

// Bytes kept per end balance: a node of the ends' map.
constexpr std::uint64_t bytes_per_end = 80;
// The most states the bound's walk meets (a few MiB), so that it answers at once; its
// dense index stays within LevelWalk::index_limit.
constexpr std::size_t largest_walked = std::size_t{1} << 16;

double money(const Game& game, std::int64_t units) {
    return static_cast<double>(game.initial_cents() + units * game.unit_cents()) / 100.0;
}

Figures figures_of(const Game& game, const Ends& ends, double spins, double staked_units, std::int64_t top_step,
                   std::uint64_t states) {
    Figures f;
    f.states = states;
    f.expected_spins = spins;
    f.expected_staked = staked_units * static_cast<double>(game.unit_cents()) / 100.0;
    f.largest_stake = top_step > 0 ? static_cast<double>(strategy::progression::stake_units(top_step) *
                                                         game.unit_cents()) / 100.0
                                   : 0.0;
    double total = 0;
    for (const auto& [units, by_end] : ends) total += by_end[0] + by_end[1] + by_end[2];
    for (const auto& [units, by_end] : ends) {
        const double balance = money(game, units);
        // The flow loses no mass but its rounding; the probabilities are scaled to sum to 1.
        const double p = (by_end[0] + by_end[1] + by_end[2]) / total;
        f.chance += by_end[0] / total;
        f.loss_limit_chance += by_end[1] / total;
        f.table_limit_chance += by_end[2] / total;
        f.expected_final_balance += p * balance;
        f.final_balances.emplace_back(balance, p);
    }
    f.median_final_balance = median_of(f.final_balances);
    return f;
}

}  // namespace

double median_of(const std::vector<std::pair<double, double>>& final_balances) {
    // A half that the rounding of the flow leaves a hair short still counts as a half.
    constexpr double half = 0.5 - 1e-12;
    double below = 0;
    for (const auto& [balance, p] : final_balances) {
        below += p;
        if (below >= half) return balance;
    }
    return final_balances.empty() ? 0.0 : final_balances.back().first;
}

void check_width(const Game& game) {
    if (game.highest() - game.lowest() > widest_range)
        throw TooWide(widest_range);
}

Size bound_of(const Game& game, std::uint64_t per_level) {
    Size size;
    if (game.end_at(0, 1) != End::none) return size;
    check_width(game);
    LevelWalk walk(game);
    walk.walk(State{0, 0, 1}, false, true, largest_walked);
    size.levels = static_cast<std::uint64_t>(game.goal_units());
    const auto range = static_cast<std::uint64_t>(game.highest() - game.lowest() + 1);
    if (walk.truncated()) {
        // A level larger than the walk may be: bounded by its box, every depth down to the
        // lowest balance at every playable step (the dense index's size too).
        const auto box = static_cast<std::uint64_t>(game.goal_units() - game.lowest()) *
                         static_cast<std::uint64_t>(game.first_unplayable_step() - 1);
        size.largest_level = box;
        size.states = size.levels * box;
        size.bytes = size.levels * per_level + range * bytes_per_end + box * (LevelWalk::bytes_per_state + 4);
        return size;
    }
    size.largest_level = walk.size();
    size.states = size.levels * size.largest_level;
    // The end balances lie among the cycle starts, widened by the reach of a level's exits.
    const Outcome reach = walk.outcome(false);
    const auto span = static_cast<std::uint64_t>(reach.exits.back().offset - reach.exits.front().offset + 1);
    size.bytes = size.levels * per_level + std::min(range, size.levels + span) * bytes_per_end +
                 size.largest_level * LevelWalk::bytes_per_state + walk.index_bytes();
    return size;
}

Size size_of(const Game& game, std::uint64_t per_level, const Tick& tick, std::uint64_t stop_above) {
    Size size = bound_of(game, per_level);
    if (size.levels == 0) {
        size.counted = true;
        return size;
    }
    size.states = size.levels = size.largest_level = 0;
    LevelWalk walk(game);
    struct Past {};
    try {
        sweep_levels(
            game, walk, false, tick,
            [&](std::int64_t, double, const Outcome& o, bool) {
                size.states += o.states;
                size.levels += 1;
                size.largest_level = std::max(size.largest_level, o.states);
                if (size.states > stop_above) throw Past{};
            },
            [](std::int64_t, End, double) {});
    } catch (const Past&) {
        return size;
    }
    size.counted = true;
    return size;
}

Figures solve(const Game& game, std::uint64_t max_states, const Tick& tick) {
    const End at_start = game.end_at(0, 1);
    if (at_start != End::none) {
        Ends ends;
        ends[0][static_cast<std::size_t>(at_start)] = 1.0;
        return figures_of(game, ends, 0.0, 0.0, 0, 0);
    }
    check_width(game);
    LevelWalk walk(game);
    Ends ends;
    Sum spins, staked;
    std::int64_t top_step = 0;
    std::uint64_t states = 0;
    sweep_levels(
        game, walk, true, tick,
        [&](std::int64_t, double m, const Outcome& o, bool) {
            states += o.states;
            if (states > max_states) throw TooManyStates(max_states);
            spins += m * o.spins;
            staked += m * o.staked_units;
            top_step = std::max(top_step, o.top_step);
        },
        [&](std::int64_t balance, End how, double mass) { ends[balance][static_cast<std::size_t>(how)] += mass; });
    return figures_of(game, ends, spins.value(), staked.value(), top_step, states);
}

std::vector<std::pair<std::int64_t, std::int64_t>> step_downs_met(const Game& game, const Tick& tick) {
    if (game.end_at(0, 1) != End::none) return {};
    namespace progression = strategy::progression;
    std::set<std::pair<std::int64_t, std::int64_t>> met;
    LevelWalk walk(game);
    // The wins from step 3 on that leave the balance short of the cycle's start; a reused
    // level meets the same shortfalls as the level walked.
    sweep_levels(
        game, walk, false, tick,
        [&](std::int64_t, double, const Outcome&, bool walked) {
            if (!walked) return;
            for (const State& s : walk.states()) {
                if (s.step < 3) continue;
                const std::int64_t after_stake = s.balance - progression::stake_units(s.step);
                for (const bool middle : {false, true}) {
                    const std::int64_t shortfall =
                        s.cycle_start - (after_stake + progression::payout_units(s.step, middle));
                    if (shortfall > 0)
                        met.emplace(shortfall, progression::step_covering(shortfall * game.unit_cents(), game.unit_cents()));
                }
            }
        },
        [](std::int64_t, End, double) {});
    return {met.begin(), met.end()};
}

}  // namespace odds
