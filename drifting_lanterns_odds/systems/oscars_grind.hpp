// Oscar's Grind's chain as levels (see levels.hpp), one per series.
//
// Its structure: a state is (balance, stake a, b) with b the units the series still needs
// to make one unit of profit. A loss takes the stake placed from the balance and adds it
// to b, a win adds the stake's payout to the balance and takes it from b: balance + b is
// fixed within a series, and a series' start L = balance + b - 1 (the balance its series
// began at, b = 1 there) is the level's key. A state of level L lies at depth
// d = L - balance >= 0 (b = d + 1 >= 1) above the floor (d < L - floor), and its stake
// keeps a <= ceil(b / pays) (1 at the start; a loss keeps a and raises b; a win sets
// a = min(a + 1, ceil(b' / pays))): so a level is the box of (a, d), 1 <= a <=
// ceil((L - floor) / pays), 0 <= d < L - floor, numbered stake first. A series ends with
// a win that leaves b <= 0: the balance is then L + 1 - b > L, where the next series
// starts at its first position, the root (balance L', stake 1, b 1) of the level L'
// above. With "cap" the stake placed is cut but the same sums hold; with "restart" the
// progression goes back to its first position at the balance it has, the root of the
// level of that balance, below L. So every move between levels lands on a root; with
// "stop" and "cap" the levels only climb.
#pragma once

#include "drifting_lanterns_odds/systems/levels.hpp"
#include "drifting_lanterns_odds/systems/rules.hpp"

namespace odds::systems {

class OscarsGrindLevels final : public Levels {
public:
    explicit OscarsGrindLevels(const Rule& rule) : rule_(rule), t_(rule.terms()) {}

    std::int64_t start_level() const override { return 0; }
    std::uint64_t cells(std::int64_t level) const override { return rows(level) * columns(level); }
    std::uint64_t root(std::int64_t) const override { return 0; }
    Spin spin(std::int64_t level, std::uint64_t cell) const override;
    std::string describe(std::int64_t level, std::uint64_t cell) const override;
    double win_chance() const override { return t_.win_chance(); }
    std::uint64_t level_bound() const override { return static_cast<std::uint64_t>(t_.target - t_.floor - 1); }

    // The depths and the stakes of a level's box.
    std::uint64_t rows(std::int64_t level) const noexcept { return static_cast<std::uint64_t>(level - t_.floor); }
    std::uint64_t columns(std::int64_t level) const noexcept {
        return (rows(level) + static_cast<std::uint64_t>(t_.pays) - 1) / static_cast<std::uint64_t>(t_.pays);
    }

private:
    Target target(std::int64_t balance, const Position& p) const;

    const Rule& rule_;
    const Terms& t_;
};

}  // namespace odds::systems
