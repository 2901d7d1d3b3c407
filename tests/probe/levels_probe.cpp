// Test-only: the level-by-level solve of the classic systems on two made-up chains that
// no system has, one whose move breaks the structure and one whose sweeps converge too
// slowly, so that its factorisation takes over.
#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>

#include <string>

#include "drifting_lanterns_odds/systems/levels.hpp"

namespace nb = nanobind;
using namespace nb::literals;
using namespace odds::systems;

namespace {

// Two levels of `ring` cells each; a spin moves one cell round the ring (a win) or ends
// the game at the cell's balance (a loss). `broken`: a win from level 0's last cell
// enters level 1 at its second cell rather than at its root.
class Ring final : public Levels {
public:
    Ring(std::uint64_t ring, double win, bool broken) : ring_(ring), win_(win), broken_(broken) {}

    std::int64_t start_level() const override { return 0; }
    std::uint64_t cells(std::int64_t) const override { return ring_; }
    std::uint64_t root(std::int64_t) const override { return 0; }
    Spin spin(std::int64_t level, std::uint64_t cell) const override {
        Spin s;
        s.stake = 1;
        s.lost = {odds::End::loss_limit, static_cast<std::int64_t>(cell) + 10 * level, 0, 0};
        s.won = {odds::End::none, 0, level, (cell + 1) % ring_};
        if (broken_ && level == 0 && cell + 1 == ring_) s.won = {odds::End::none, 0, 1, 1};
        return s;
    }
    std::string describe(std::int64_t level, std::uint64_t cell) const override {
        return "(cell " + std::to_string(cell) + " of ring " + std::to_string(level) + ")";
    }
    double win_chance() const override { return win_; }
    std::uint64_t level_bound() const override { return 2; }

private:
    std::uint64_t ring_;
    double win_;
    bool broken_;
};

// The expected spins of the ring game and the chance of ending at each cell's balance.
nb::tuple ring_game(std::uint64_t ring, double win, bool broken) {
    const LevelledFigures f =
        solve_levels(Ring(ring, win, broken), 1U << 20, false, [](std::uint64_t, std::uint64_t) {});
    nb::list ends;
    for (std::size_t i = 0; i < f.ends.size(); ++i) ends.append(nb::make_tuple(f.ends[i].first, f.mass[i]));
    return nb::make_tuple(f.spins, ends, f.states);
}

}  // namespace

// cppcheck-suppress assignBoolToPointer ; "broken"_a = false is an argument's default, not a pointer
// NOLINTNEXTLINE(misc-use-anonymous-namespace): the binding library's statics
NB_MODULE(_odds_levels_probe, m) { m.def("ring_game", &ring_game, "ring"_a = 2, "win"_a = 0.5, "broken"_a = false); }
