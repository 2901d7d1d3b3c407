/*
 * Solves one level of the chain, the states that share a cycle start: by which exits the game
 * leaves it, with what chances, and after how many expected spins and units staked. The walk
 * explores from an entry state, numbering states as it meets them and recording inner moves and
 * exits; outcome then finds the expected visits to the states and weights the exits by them. The
 * containers are reused, so an outcome describes the latest walk. The walk also narrows the range
 * of levels over which its loss floor tests would come out the same.
 */
#include "drifting_lanterns_odds/level.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

#include "drifting_lanterns_odds/sum.hpp"
#include "strategy/progression.hpp"

namespace odds {

namespace {

// Marks an index slot whose state has no number yet.
constexpr std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();

std::string shown(const State& s) {
    return "(balance " + std::to_string(s.balance) + ", cycle start " + std::to_string(s.cycle_start) + ", step " +
           std::to_string(s.step) + ")";
}

[[noreturn]] void broken(const State& from, const State& to, const char* what) {
    throw BrokenLevel("the move from " + shown(from) + " to " + shown(to) + " " + what +
                      ": the level-by-level solve does not hold for these rules");
}

}  // namespace

// One index row per step below the first unplayable one, and at least one row, so the hash key's
// multiplier is never zero.
LevelWalk::LevelWalk(const Game& game)
    : game_(game), index_(static_cast<std::size_t>(std::max<std::int64_t>(game.first_unplayable_step(), 1))) {}

// Finds the slot for a state, growing its row when needed: at length 3, depth 3 gives length 6 and
// depth 10 gives 11. A tallied walk records that length without allocating the row and keeps the
// slot in a hash. The reference must be used before the next call, which may move the slots.
std::uint32_t& LevelWalk::slot_of(std::int64_t depth, std::int64_t step) {
    const auto s = static_cast<std::size_t>(step);
    const auto d = static_cast<std::size_t>(depth);
    if (tallied_) {
        std::uint64_t& length = tallied_rows_[s];
        if (d >= length) length = std::max<std::uint64_t>(d + 1, 2 * length);
        // The step is below index_.size(), so no two (depth, step) pairs share a key.
        return hashed_.try_emplace(static_cast<std::uint64_t>(d) * index_.size() + s, absent).first->second;
    }
    auto& row = index_[s];
    if (d >= row.size()) row.resize(std::max(d + 1, 2 * row.size()), absent);
    return row[d];
}

// Numbers states in order of discovery, which makes the entry state 0. The parallel arrays grow
// together, so one number addresses them all.
std::uint32_t LevelWalk::index_of(std::int64_t depth, std::int64_t step) {
    std::uint32_t& slot = slot_of(depth, step);
    if (slot == absent) {
        slot = static_cast<std::uint32_t>(states_.size());
        if (!tallied_) touched_.emplace_back(depth, step);
        states_.push_back(State{level_ - depth, level_, step});
        steps_.push_back(step);
        inner_.emplace_back();
        inner_count_.push_back(0);
    }
    return slot;
}

// Tells whether entering this state would grow its row past index_limit, counted in bytes. With
// length 100 and depth 100 a tallied row would become 200 long, adding 100 slots of 4 bytes, or
// 400 bytes.
bool LevelWalk::index_would_pass(const State& to) const {
    const auto s = static_cast<std::size_t>(to.step);
    const std::uint64_t length = tallied_ ? tallied_rows_[s] : index_[s].size();
    const std::uint64_t held = tallied_ ? length : index_[s].capacity();
    const auto depth = static_cast<std::uint64_t>(level_ - to.balance);
    return depth >= length && index_bytes() + (std::max<std::uint64_t>(depth + 1, 2 * length) - held) * 4 > index_limit;
}

void LevelWalk::note_floor(const State& to) {
    // At a level c the state `depth` below c passes the floor's test when c >= floor + depth.
    const std::int64_t least = game_.loss_floor(to.step) + (level_ - to.balance);
    // With a floor of 10 and a depth of 5, least is 15: a walk at level 20 holds from 15 up, one
    // at level 12 holds up to 14.
    if (level_ >= least) holds_from_ = std::max(holds_from_, least);
    else holds_until_ = std::min(holds_until_, least - 1);
}

// The entry's balance must not exceed its cycle start, since their difference is used as an
// unsigned depth.
void LevelWalk::walk(const State& entry, bool root_is_exit, bool floorless, std::size_t most) {
    // Resetting just the touched slots keeps the rows' storage and costs no more than the previous
    // dense walk's states.
    for (const auto& [depth, step] : touched_)
        index_[static_cast<std::size_t>(step)][static_cast<std::size_t>(depth)] = absent;
    touched_.clear();
    hashed_.clear();
    states_.clear();
    steps_.clear();
    inner_.clear();
    inner_count_.clear();
    exits_.clear();
    exit_from_.clear();
    level_ = entry.cycle_start;
    root_is_exit_ = root_is_exit;
    holds_from_ = std::numeric_limits<std::int64_t>::min();
    holds_until_ = std::numeric_limits<std::int64_t>::max();

    // A walk with `most` keeps its dense index within index_limit too: past it, the index a
    // solve of this level would hold is past it as well.
    const bool limited = most != std::numeric_limits<std::size_t>::max();
    // A limited walk uses the hash and tallies what dense rows would need, so trying a large level
    // allocates none of them.
    tallied_ = limited;
    if (limited) tallied_rows_.assign(index_.size(), 0);
    index_of(level_ - entry.balance, entry.step);
    std::array<Move, 3> moves{};
    const std::int64_t unplayable = game_.first_unplayable_step();
    truncated_ = false;
    for (std::size_t i = 0; i < states_.size(); ++i) {  // grows while it is walked
        // Tested before a state is expanded, so the count may overshoot by that state's moves, but
        // a walk that ends untruncated holds at most `most` states.
        if (states_.size() > most) {
            truncated_ = true;
            return;
        }
        // A copy, because index_of may reallocate states_ while the moves are followed.
        const State from = states_[i];
        const int count = moves_from(game_, from, moves);
        for (int k = 0; k < count; ++k) {
            const Move& m = moves[static_cast<std::size_t>(k)];
            // The chance kept here is that of the move once in state i; outcome multiplies it by
            // the visits to i.
            const auto note_exit = [&](End how) {
                exits_.push_back(Exit{m.to.balance - level_, how, m.chance});
                exit_from_.push_back(static_cast<std::uint32_t>(i));
            };
            if (m.to.cycle_start < level_) broken(from, m.to, "lowers the cycle start");
            if (m.to.cycle_start > level_) {
                if (m.to.step != 1 || m.to.balance != m.to.cycle_start)
                    broken(from, m.to, "enters a higher level other than at its root");
                note_exit(End::none);  // the new cycle's root, or the goal: told by the caller
                continue;
            }
            if (m.to.balance > level_) broken(from, m.to, "leaves the balance above its cycle start");
            // With root_is_exit a return to this level's root ends the walk's path at offset 0,
            // whereas exits to higher levels have positive offsets.
            if (root_is_exit && m.to.balance == level_ && m.to.step == 1) {
                note_exit(End::none);
                continue;
            }
            // The loss floor's test is the only one that depends on the level (note_floor).
            const End how = floorless ? game_.end_above_floor(m.to.balance, m.to.step) : m.end;
            // Noted before the end is acted on, so moves stopped by the floor narrow the range
            // too. A floorless walk leaves it unbounded.
            if (m.to.step < unplayable && !floorless) note_floor(m.to);
            if (how != End::none) {
                note_exit(how);
                continue;
            }
            if (limited && index_would_pass(m.to)) {
                truncated_ = true;
                return;
            }
            // Numbered before inner_[i] is touched, since a new state may reallocate inner_.
            const std::uint32_t to = index_of(level_ - m.to.balance, m.to.step);
            inner_[i][inner_count_[i]++] = Inner{to, m.chance};
        }
    }
}

void LevelWalk::visits_acyclic(std::vector<double>& x) const {
    // Entered in order of (step, balance): each move goes later (checked by the caller).
    std::vector<std::uint32_t> order(size());
    std::iota(order.begin(), order.end(), 0U);
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return steps_[a] != steps_[b] ? steps_[a] < steps_[b] : states_[a].balance < states_[b].balance;
    });
    x.assign(size(), 0.0);
    x[0] = 1.0;
    // Every move into v comes from an earlier state, so x[v] is final when it is passed on: 0.5
    // visits and a chance of 0.4 add 0.2 to the target.
    for (const std::uint32_t v : order)
        for (std::uint8_t k = 0; k < inner_count_[v]; ++k) x[inner_[v][k].to] += x[v] * inner_[v][k].chance;
}

void LevelWalk::visits_by_lu(std::vector<double>& x) {
    // Numbered by balance, then step: in that order the factors stay sparse without a
    // fill-reducing ordering, which on these systems costs more than it saves.
    const auto n = static_cast<int>(size());
    std::vector<std::uint32_t> order(size());
    std::iota(order.begin(), order.end(), 0U);
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return states_[a].balance != states_[b].balance ? states_[a].balance < states_[b].balance
                                                        : steps_[a] < steps_[b];
    });
    std::vector<int> position(size());
    // Inverts the order: from a state's number to its row and column.
    for (int p = 0; p < n; ++p) position[order[static_cast<std::size_t>(p)]] = p;
    // visits = inflow + Q^T visits: (I - Q^T) visits = inflow, the inflow 1 at the entry.
    entries_.clear();
    for (std::uint32_t v = 0; v < size(); ++v) {
        entries_.emplace_back(position[v], position[v], 1.0);
        for (std::uint8_t k = 0; k < inner_count_[v]; ++k)
            entries_.emplace_back(position[inner_[v][k].to], position[v], -inner_[v][k].chance);
    }
    Eigen::SparseMatrix<double> a(n, n);
    // Triplets on the same cell are summed, so two moves to one state add up, and a self-move of
    // chance 0.3 leaves 0.7 on the diagonal.
    a.setFromTriplets(entries_.begin(), entries_.end());
    if (!lu_.factor(a)) throw std::runtime_error("a level of the chain could not be solved");
    Eigen::VectorXd inflow = Eigen::VectorXd::Zero(n);
    inflow[position[0]] = 1.0;
    const Eigen::VectorXd solved = lu_.solve(inflow);
    x.resize(size());
    for (std::uint32_t v = 0; v < size(); ++v) x[v] = solved[position[v]];
}

// Counts what the dense index takes, or would take in a tallied walk. Dense rows keep their
// capacity between walks, so earlier levels count too.
std::uint64_t LevelWalk::index_bytes() const noexcept {
    std::uint64_t bytes = 0;
    if (tallied_) {
        for (const std::uint64_t length : tallied_rows_) bytes += length * sizeof(std::uint32_t);
        return bytes;
    }
    for (const auto& row : index_) bytes += row.capacity() * sizeof(std::uint32_t);
    return bytes;
}

// The longest dense row, which doubling may carry past the deepest state reached. Tallied walks do
// not lengthen these rows.
std::uint64_t LevelWalk::deepest() const noexcept {
    std::uint64_t most = 0;
    for (const auto& row : index_) most = std::max<std::uint64_t>(most, row.size());
    return most;
}

// Without `solve` the exits are still listed and merged, but their chances are 0 and no spins or
// stakes are computed. At least one walk must have run, as top_step needs a state.
Outcome LevelWalk::outcome(bool solve) {
    Outcome o;
    o.states = size();
    o.holds_from = holds_from_;
    o.holds_until = holds_until_;
    o.top_step = *std::max_element(steps_.begin(), steps_.end());
    std::vector<double> x;
    if (solve) {
        // The same order as the sort in visits_acyclic. It is strict, so a self-move counts as a
        // cycle and sends the level to the LU.
        const auto later = [this](std::uint32_t a, std::uint32_t b) {
            return steps_[b] != steps_[a] ? steps_[b] > steps_[a] : states_[b].balance > states_[a].balance;
        };
        bool acyclic = true;
        for (std::uint32_t v = 0; v < size() && acyclic; ++v)
            for (std::uint8_t k = 0; k < inner_count_[v]; ++k) acyclic = acyclic && later(v, inner_[v][k].to);
        if (acyclic) visits_acyclic(x);
        else visits_by_lu(x);
        Sum spins, staked;
        for (std::uint32_t v = 0; v < size(); ++v) {
            // A visit is one spin, so the visits sum to the expected spins, and weighted by the
            // step's stake to the units staked.
            spins += x[v];
            staked += x[v] * static_cast<double>(strategy::progression::stake_units(steps_[v]));
        }
        o.spins = spins.value();
        o.staked_units = staked.value();
    }
    o.exits.reserve(exits_.size());
    for (std::size_t e = 0; e < exits_.size(); ++e) {
        Exit exit = exits_[e];
        exit.chance = solve ? exit.chance * x[exit_from_[e]] : 0.0;
        o.exits.push_back(exit);
    }
    // Sorting brings exits with the same offset and end together, ready to be merged.
    std::sort(o.exits.begin(), o.exits.end(), [](const Exit& a, const Exit& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.how < b.how;
    });
    // Merges in place: chances 0.1 and 0.2 at offset -3 with the same end become one exit of 0.3.
    // The write position never passes the read position, so no unread exit is overwritten.
    std::size_t kept = 0;
    for (const Exit& exit : o.exits) {
        if (kept > 0 && o.exits[kept - 1].offset == exit.offset && o.exits[kept - 1].how == exit.how)
            o.exits[kept - 1].chance += exit.chance;
        else
            o.exits[kept++] = exit;
    }
    o.exits.resize(kept);
    return o;
}

}  // namespace odds
