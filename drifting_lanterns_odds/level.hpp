// One level of a game's chain: the states that share one cycle start. No move lowers the
// cycle start, and the only way into a level is a cycle's end, which lands on its root
// (c, c, 1); so the chain is solved one level at a time, each level on its own small
// system, its states indexed densely by (c - balance, step).
#pragma once

#include <Eigen/SparseCore>
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "drifting_lanterns_odds/chain.hpp"
#include "drifting_lanterns_odds/eigen_lu.hpp"

namespace odds {

// A move that would leave a level other than by a cycle's end to a higher level's root:
// the level-by-level solve would be wrong for such rules, so it stops naming the move.
class BrokenLevel : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// How a level's walk leaves it: by a cycle's end at `offset` units above the level's cycle
// start (how == End::none: the new cycle's root, or the goal when that balance reaches
// it), or by an end inside the level at `offset` (negative: below the cycle start).
struct Exit {
    std::int64_t offset = 0;
    End how = End::none;
    double chance = 0;  // per unit of inflow at the walk's entry
};

// What one walk from an entry yields per unit of inflow there.
struct Outcome {
    std::uint64_t states = 0;  // states met
    double spins = 0;          // expected spins
    double staked_units = 0;   // expected stakes, in base units
    std::int64_t top_step = 0; // the highest step met
    std::vector<Exit> exits;   // merged: one per (offset, how)
    // The cycle starts at which a walk from the same relative entry meets the same states
    // and moves: the loss floor's test, the only one that depends on the level, comes out
    // the same for every state tested (the levels far enough apart from the floor are alike).
    std::int64_t holds_from = 0;
    std::int64_t holds_until = 0;

    bool holds_at(std::int64_t level) const noexcept { return level >= holds_from && level <= holds_until; }
};

class LevelWalk {
public:
    explicit LevelWalk(const Game& game);

    // Walks the states of level `entry.cycle_start` reached from `entry`. With
    // `root_is_exit` a return to the level's root counts as leaving (offset 0), so that a
    // walk from inside a level can use the root's known figures. With `floorless` the loss
    // floor cuts nothing: the walk of a level far above it, which holds every level's.
    // With `most`, the walk stops once it has met more states than that, or its dense
    // index would pass index_limit (truncated()); such a walk numbers its states in a
    // small hash map instead, and only tallies the rows the dense index would hold, so
    // that a bound costs what its states do, not what the deepest one's row would.
    void walk(const State& entry, bool root_is_exit, bool floorless = false,
              std::size_t most = std::numeric_limits<std::size_t>::max());
    bool truncated() const noexcept { return truncated_; }

    std::size_t size() const noexcept { return steps_.size(); }
    // Bytes the walk holds per state met, its factorisation included (measured bound).
    static constexpr std::uint64_t bytes_per_state = 400;
    static constexpr std::uint64_t index_limit = std::uint64_t{128} << 20;

    // The walk's figures per unit of inflow at its entry (solves the level when walked
    // with `solve`, else only counts it: spins and stakes are then 0, exits' chances too).
    Outcome outcome(bool solve);

    // The states of the last walk, its entry first.
    const std::vector<State>& states() const noexcept { return states_; }
    // What the dense index holds now (or would, after a walk with `most`): it grows to the
    // deepest level walked and stays.
    std::uint64_t index_bytes() const noexcept;
    // More than the greatest depth below the cycle start met so far.
    std::uint64_t deepest() const noexcept;

private:
    struct Inner {
        std::uint32_t to;
        double chance;
    };

    std::uint32_t index_of(std::int64_t depth, std::int64_t step);
    std::uint32_t& slot_of(std::int64_t depth, std::int64_t step);
    // Whether numbering `to` would take the dense index past index_limit.
    bool index_would_pass(const State& to) const;
    // The loss floor's test at `to`, which depends on the level: narrows the levels the walk holds for.
    void note_floor(const State& to);
    void visits_acyclic(std::vector<double>& x) const;
    void visits_by_lu(std::vector<double>& x);

    const Game& game_;
    std::int64_t level_ = 0;
    bool root_is_exit_ = false;
    // Per step, the state's number by its depth below the cycle start (absent: none yet).
    std::vector<std::vector<std::uint32_t>> index_;
    std::vector<std::pair<std::int64_t, std::int64_t>> touched_;  // (depth, step) to reset
    // A walk with `most`: the states' numbers by (depth, step), and per step the length
    // the dense index's row would have.
    bool tallied_ = false;
    std::unordered_map<std::uint64_t, std::uint32_t> hashed_;
    std::vector<std::uint64_t> tallied_rows_;
    std::vector<State> states_;
    std::vector<std::int64_t> steps_;
    std::vector<std::array<Inner, 3>> inner_;
    std::vector<std::uint8_t> inner_count_;
    std::vector<Exit> exits_;   // chance per visit of `from`
    std::vector<std::uint32_t> exit_from_;
    std::int64_t holds_from_ = 0, holds_until_ = 0;
    bool truncated_ = false;
    std::vector<Eigen::Triplet<double>> entries_;
    EigenLU lu_{EigenLU::Order::natural};
};

}  // namespace odds
