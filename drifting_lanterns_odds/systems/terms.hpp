// The terms every betting system plays under, in base units: the bet and its wheel, the
// target and the floor, the table's limit for one bet and what happens when the next stake
// cannot be placed. Balances count base units from the starting balance.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace odds::systems {

enum class Bet : std::uint8_t { even, dozen, six_line, straight };
enum class Wheel : std::uint8_t { single, double_zero, triple_zero };
// What a stake that cannot be placed does: ends the game, is cut to what is allowed, or
// sends the progression back to its first stake.
enum class WhenShort : std::uint8_t { stop, cap, restart };

// Each one's name, in the order the package lists them (its first the default).
inline constexpr std::array<std::pair<std::string_view, Bet>, 4> bet_table{
    {{"even", Bet::even}, {"dozen", Bet::dozen}, {"six-line", Bet::six_line}, {"straight", Bet::straight}}};
inline constexpr std::array<std::pair<std::string_view, Wheel>, 3> wheel_table{
    {{"single", Wheel::single}, {"double", Wheel::double_zero}, {"triple", Wheel::triple_zero}}};
inline constexpr std::array<std::pair<std::string_view, WhenShort>, 3> when_short_table{
    {{"stop", WhenShort::stop}, {"cap", WhenShort::cap}, {"restart", WhenShort::restart}}};

std::optional<Bet> bet_named(std::string_view name);
std::optional<Wheel> wheel_named(std::string_view name);
std::optional<WhenShort> when_short_named(std::string_view name);
// The names each accepts, quoted and comma-separated, for messages.
std::string bet_names();
std::string wheel_names();
std::string when_short_names();

// The most balances a classic system's game may span (its states' keys hold no more).
inline constexpr std::int64_t widest_system_range = (std::int64_t{1} << 22) - 2;

inline constexpr std::int64_t no_table_limit = std::numeric_limits<std::int64_t>::max() / 4;

struct Terms {
    std::int64_t winning_pockets = 18;
    std::int64_t pockets = 37;
    std::int64_t pays = 1;              // a win returns the stake and `pays` times it
    std::int64_t target = 0;            // the least balance that reaches the goal
    std::int64_t floor = 0;             // the least balance a stake may leave (0 or below)
    std::int64_t table_max = no_table_limit;  // the most one stake may be
    WhenShort when_short = WhenShort::stop;

    double win_chance() const noexcept { return static_cast<double>(winning_pockets) / static_cast<double>(pockets); }
    // What may be staked from `balance` without passing the floor.
    std::int64_t room(std::int64_t balance) const noexcept { return balance - floor; }
    // The most any stake can be where the game goes on (just below the target).
    std::int64_t largest_room() const noexcept { return target - 1 - floor; }
};

// The terms of a game in cents: base unit, goal and loss limit, table limit (0: none).
Terms terms_of(Bet bet, Wheel wheel, WhenShort when_short, std::int64_t unit_cents, std::int64_t goal_cents,
               std::int64_t max_loss_cents, std::int64_t table_max_cents);

}  // namespace odds::systems
