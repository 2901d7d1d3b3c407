// A progression whose chain splits into levels, solved one level at a time.
//
// A level is a set of states that share a key fixed by every move inside it (Oscar's
// Grind: the balance its series started from). A level is entered only at its root: every
// move that changes the level lands on the root of the level it enters (checked at run
// time: a move that does not stops the solve with BrokenLevel naming it). So each level,
// walked from its root, is solved once for one unit of inflow there: its expected visits,
// spins and stakes, and the chance of each way out of it (an end of the game, or another
// level's root). The roots then form a small chain of their own: one upward pass when
// every move between levels climbs, one small sparse solve when some go down. Only one
// level's states are held at a time; each reached level leaves a short record behind.
//
// Inside a level the visits solve (I - Q^T) x = e_root by forward Gauss-Seidel sweeps in
// the order the level numbers its cells (so a rule numbers them in the order visits flow:
// Oscar's Grind by stake, then depth), two states that move into each other solved
// together, see sweeps.hpp.
//
// To plug a progression in, derive from Levels: number the states of a level densely as
// cells 0 .. cells(level) - 1 (a box of coordinates; a cell no state uses costs one slot
// of an index), tell each cell's spin (its stake and where a win and a loss lead) and the
// root's cell. `describe` names a cell in the refusal of a move that breaks the structure.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "drifting_lanterns_odds/setting.hpp"
#include "drifting_lanterns_odds/solve.hpp"

namespace odds::systems {

// Where one outcome of a spin leads: a cell of some level (the same or another), or an end
// of the game at `balance` (in base units from the start).
struct Target {
    End end = End::none;          // none: the game goes on at (level, cell)
    std::int64_t balance = 0;     // for an end
    std::int64_t level = 0;
    std::uint64_t cell = 0;
};

// One spin from a state: the units staked and where a win and a loss lead.
struct Spin {
    std::int64_t stake = 0;
    Target won, lost;
};

class Levels {
public:
    Levels() = default;
    Levels(const Levels&) = default;
    Levels(Levels&&) = default;
    Levels& operator=(const Levels&) = default;
    Levels& operator=(Levels&&) = default;
    virtual ~Levels() = default;

    // The level and cell of the game's first state (the game goes on there).
    virtual std::int64_t start_level() const = 0;
    // How many cells a level's box has, and which of them is its root.
    virtual std::uint64_t cells(std::int64_t level) const = 0;
    virtual std::uint64_t root(std::int64_t level) const = 0;
    // The spin from a reachable cell.
    virtual Spin spin(std::int64_t level, std::uint64_t cell) const = 0;
    // The state of a cell, in words, for a refusal.
    virtual std::string describe(std::int64_t level, std::uint64_t cell) const = 0;
    // The chance a spin is won.
    virtual double win_chance() const = 0;
    // An upper bound on the levels the game can reach (for progress reports).
    virtual std::uint64_t level_bound() const = 0;
};

// A move out of a level that does not land on the root of the level it enters.
class BrokenLevel : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// What a solve by levels yields, in base units: the figures' raw parts.
struct LevelledFigures {
    std::vector<std::pair<std::int64_t, End>> ends;  // (balance, how), each once
    std::vector<double> mass;                          // per end: its chance
    double spins = 0;
    double staked_units = 0;
    std::int64_t largest_stake = 0;
    std::uint64_t states = 0;
};

// Solves the chain level by level. Throws TooManyStates past `max_states` (the states
// are counted first, without solving, when `count_first`), BrokenLevel on a move that
// breaks the structure; the tick is reached at least every few thousand states' work.
LevelledFigures solve_levels(const Levels& levels, std::uint64_t max_states, bool count_first, const Tick& tick);

}  // namespace odds::systems
