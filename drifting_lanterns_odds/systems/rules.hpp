// The classic betting systems: each one's first stake, its stake at a place in its
// progression and its move after a spin, and what a stake that cannot be placed does
// under the game's terms (stop, cap or restart). This is the one home of their rules.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "drifting_lanterns_odds/setting.hpp"
#include "drifting_lanterns_odds/systems/terms.hpp"

namespace odds::systems {

enum class System : std::uint8_t {
    flat, martingale, grand_martingale, dalembert, fibonacci, oscars_grind, paroli, one_three_two_six, bold
};

// Each one's name, in the order the package lists them.
inline constexpr std::array<std::pair<std::string_view, System>, 9> system_table{{
    {"flat", System::flat},
    {"martingale", System::martingale},
    {"grand-martingale", System::grand_martingale},
    {"dalembert", System::dalembert},
    {"fibonacci", System::fibonacci},
    {"oscars-grind", System::oscars_grind},
    {"paroli", System::paroli},
    {"1-3-2-6", System::one_three_two_six},
    {"bold", System::bold},
}};

std::optional<System> system_named(std::string_view name);
// The names of every system, quoted and comma-separated, for messages.
std::string system_names();
std::string_view name_of(System system) noexcept;

// A place in a progression: the stake in units (martingale, grand-martingale, dalembert,
// and the series' stake of oscars-grind with `b` the units its series still needs to make
// one unit of profit), the index into the Fibonacci numbers, or the wins in a row (paroli,
// 1-3-2-6). Flat and bold keep nothing.
struct Position {
    std::int64_t a = 0;
    std::int64_t b = 0;
    bool operator==(const Position&) const = default;
};

// One spin's stake from a state, the terms applied: the game ends (`end` is not none), or
// `stake` units are placed while the progression plays `wanted` from `position`.
struct Placement {
    End end = End::none;
    Position position;
    std::int64_t wanted = 0;
    std::int64_t stake = 0;
};

class Rule {
public:
    Rule(System system, const Terms& terms) noexcept;

    Position first() const noexcept;
    // The stake the progression asks for at `position` with `balance`, in units.
    std::int64_t wanted(const Position& position, std::int64_t balance) const noexcept;
    // The progression's place after a spin in which `stake` units were placed for `wanted`.
    Position after(const Position& position, bool won, std::int64_t wanted, std::int64_t stake) const noexcept;
    // The next spin from (balance, position), or the end the game reaches there.
    Placement place(std::int64_t balance, const Position& position) const noexcept;

    // With "cap", the place in the progression past which a d'Alembert stake or a Fibonacci
    // index proves the chain endless (see rules.cpp); for any other system or shortfall,
    // more than any place it reaches.
    std::int64_t runaway_index() const noexcept;
    // Why the chain has no bound, for the refusal, once runaway_index() is passed.
    std::string endless() const;

    const Terms& terms() const noexcept { return terms_; }
    System system() const noexcept { return system_; }

private:
    System system_;
    Terms terms_;
    // Any stake from here up is blocked by every floor and table limit alike: a doubling
    // progression stops counting there, which changes no spin and keeps its chain finite.
    std::int64_t beyond_;
};

}  // namespace odds::systems
