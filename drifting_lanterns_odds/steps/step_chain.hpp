// The exact figures of a game played by a step table: numbered steps, each staking some bets
// of the layout at once and naming the step after a spin that ends up, even or down on the
// step's total stake. The chain's states are (balance, step, prison): the balance before a
// spin (in base units, or half units where a rule returns half a stake), the step played,
// and which zero holds an even-money stake en prison (0: none). They lie in a box of known
// size, indexed densely; the chain is solved as visits.hpp says.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "drifting_lanterns_odds/solve.hpp"
#include "drifting_lanterns_odds/steps/layout.hpp"
#include "drifting_lanterns_odds/systems/system_chain.hpp"
#include "drifting_lanterns_odds/systems/terms.hpp"

namespace odds::steps {

struct Bet {
    Kind kind = Kind::red;
    Pockets pockets = 0;
    std::int64_t stake = 1;  // in base units, 1 or more
};

enum Outcome : std::uint8_t { up, even, down };  // NOLINT(cppcoreguidelines-use-enum-class): a Step's next[] index

struct Step {
    std::vector<Bet> bets;  // none: a spin sat out
    std::array<std::uint32_t, 3> next{};  // the step after a spin ending up, even, down (0 is the first)
};

struct Table {
    std::vector<Step> steps;
    Wheel wheel = Wheel::single;
    Rule rule = Rule::none;
};

// The number of states of the box the chain lies in: a bound on its states, from the terms.
std::uint64_t box_size(const Table& table, const systems::Terms& terms);

// A walk of the game's chain, the rules' one reading, tells each state's moves to a
// visitor: the solve keeps them for its system, the length (duration.hpp) as its chain.
// A move's target is a state's number (in the order the walk finds them, the start 0) or
// ends_flag | an end's number; it is made by `pockets` of the wheel's (twins to one target
// summed).
using systems::ends_flag;
using StepMove = std::pair<std::uint32_t, std::uint32_t>;  // (target, pockets)

class ChainVisitor {
public:
    // The moves of the next state found.
    virtual void state(std::span<const StepMove> moves) = 0;

protected:
    ChainVisitor() = default;
    ChainVisitor(const ChainVisitor&) = default;
    ChainVisitor(ChainVisitor&&) = default;
    ChainVisitor& operator=(const ChainVisitor&) = default;
    ChainVisitor& operator=(ChainVisitor&&) = default;
    ~ChainVisitor() = default;
};

// Walks the chain of the game from its start as solve_steps does, telling `visitor` each
// state's moves in the order the states are numbered; none when the game ends before its
// first spin; a move's chance is its pockets over the wheel's (pockets_on(table.wheel)).
// The walk keeps a number per state of the box (box_size): the caller bounds it first, below
// ends_flag. Ticks as `tick(states walked, 3 * box)`.
void walk_steps(const Table& table, const systems::Terms& terms, ChainVisitor& visitor, const Tick& tick);

// The figures of the game (terms: target, floor, table_max and when_short; the bet and wheel
// fields unused). Throws TooLarge before any work when the box is larger than
// `max_states`; refused with TooMuchMemory when what the solve would hold, counted before
// its arithmetic, passes `memory_budget` (see visits.hpp).
Figures solve_steps(const Table& table, const systems::Terms& terms, const systems::Money& money,
                    std::uint64_t max_states, std::uint64_t memory_budget, const Tick& tick);

}  // namespace odds::steps
