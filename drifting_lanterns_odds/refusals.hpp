// The engine's refusals of a game, one kind each, all sentences that say what to change.
// The module turns them into the Python exceptions of the same names, subclasses of
// NotPlayable (a ValueError), for every strategy alike.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace odds {

class NotPlayable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The game's chain is larger than a solve may be: more states than the cap, more memory
// than the budget, or balances too wide for the engine's numbers. Each field is 0 when
// the refusal does not name it.
class TooLarge : public NotPlayable {
public:
    TooLarge(const std::string& what, std::uint64_t states, std::uint64_t bytes, std::uint64_t limit)
        : NotPlayable(what), states_(states), bytes_(bytes), limit_(limit) {}
    std::uint64_t states() const noexcept { return states_; }
    std::uint64_t bytes() const noexcept { return bytes_; }
    std::uint64_t limit() const noexcept { return limit_; }

private:
    std::uint64_t states_, bytes_, limit_;
};

// A progression whose chain has no bound under these terms.
class Endless : public NotPlayable {
public:
    using NotPlayable::NotPlayable;
};

// Terms a strategy does not play under.
class NotOffered : public NotPlayable {
public:
    using NotPlayable::NotPlayable;
};

}  // namespace odds
