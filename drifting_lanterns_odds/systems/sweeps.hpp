// The expected visits of a part of a chain (a level, a strongly connected component) with
// its inflow known: (I - Q^T) x = f, Q the sub-stochastic moves within the part. Solved
// by forward Gauss-Seidel sweeps in the order the part's states are numbered (numbered so
// that most moves go forward), stopped by the rule stated in sweeps.cpp; a small part
// whose sweeps converge too slowly is factorised instead (the factorisation cannot be
// interrupted, so only parts small enough to factorise within a tick's interval are).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace odds::systems {

// The moves of a part in sweep order: per state the moves into it (CSR: the moves into w
// are in[first[w] .. first[w + 1])), its chance of staying put and its chance of leaving.
struct InMoves {
    std::vector<std::uint32_t> first;
    std::vector<std::pair<std::uint32_t, double>> in;
    std::vector<double> self, out;
    // Builds them from each state's moves: `each_move(v, add)` calls add(w, chance) for
    // every move from v to a state w of the part and add(none, chance) for a move out.
    static constexpr std::uint32_t none = 0xffffffffU;
    template <class EachMove>
    void build(std::size_t n, EachMove each_move);
};

// The same for a part whose every move is a spin's win or loss: a move into w is held in
// 4 bytes, its source's number times two plus 1 for a win (chance[1]) or 0 for a loss
// (chance[0]), so that a sweep reads a quarter of the bytes InMoves takes. Two states
// with no move to themselves that each move once into the other (a loss and the win that
// undoes it) may be paired: `pair` is 1 at the earlier, 2 at the later, and each one's
// last move in comes from the other; a sweep solves the two together.
struct SpinMoves {
    std::vector<std::uint32_t> first, in;
    std::vector<double> self, out;
    std::vector<std::uint8_t> pair;
    std::array<double, 2> chance{};
    // The most states a part may have for its moves to fit in 4 bytes.
    static constexpr std::size_t most_states = std::size_t{1} << 31;
};

// The visits x (each state's expected visits) for the inflow f; `weight` (a state's
// stake) enters the stopping rule as the expected stakes do. `tick` is called at least
// every few thousand states' work.
void visits_of(const InMoves& moves, const std::vector<double>& f, const std::vector<double>& weight,
               std::vector<double>& x, const std::function<void()>& tick);
void visits_of(const SpinMoves& moves, const std::vector<double>& f, const std::vector<double>& weight,
               std::vector<double>& x, const std::function<void()>& tick);

// The most states a part may have to be factorised: within about 0.15 s (see sweeps.cpp).
inline constexpr std::size_t largest_factorised = 12'000;

template <class EachMove>
void InMoves::build(std::size_t n, EachMove each_move) {
    first.assign(n + 1, 0);
    self.assign(n, 0.0);
    out.assign(n, 0.0);
    for (std::size_t v = 0; v < n; ++v)
        each_move(v, [&](std::uint32_t w, double c) {
            if (w == none) out[v] += c;
            else if (w == v) self[v] += c;
            else ++first[w + 1];
        });
    for (std::size_t v = 0; v < n; ++v) first[v + 1] += first[v];
    in.resize(first[n]);
    std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
    for (std::size_t v = 0; v < n; ++v)
        each_move(v, [&](std::uint32_t w, double c) {
            if (w != none && w != v) in[fill[w]++] = {static_cast<std::uint32_t>(v), c};
        });
}

}  // namespace odds::systems
