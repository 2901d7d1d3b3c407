/*
 * Plays complete games from balance 0, each until it reaches the target or the rule reports an
 * end, and totals them. One generator runs through all the games in turn, so a seed repeats its
 * totals for the same rule and number of games.
 */
#include "drifting_lanterns_odds/systems/sample.hpp"

#include <cmath>

namespace odds::systems {

namespace {

// xoshiro256** seeded by splitmix64: fast, and plenty for a benchmark's sampling.
class Generator {
public:
    explicit Generator(std::uint64_t seed) {
        for (auto& word : s_) {
            // The step gives each word a different input to an invertible mix, so even seed 0
            // cannot leave the state all zero, where the generator would stick.
            seed += 0x9e3779b97f4a7c15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = z ^ (z >> 31);
        }
    }
    std::uint64_t operator()() noexcept {
        const std::uint64_t out = rotl(s_[1] * 5, 7) * 9;
        // Taken before s_[1] changes below; the updates depend on their order.
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return out;
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4]{};
};

}  // namespace

Sampled sample_games(const Rule& rule, std::uint64_t games, std::uint64_t seed, const Tick& tick) {
    const Terms& t = rule.terms();
    // A spin wins when the generator's word falls below this share of 2^64.
    const auto threshold = static_cast<std::uint64_t>(std::ldexp(t.win_chance(), 64));
    Generator next(seed);
    Sampled out;
    for (std::uint64_t g = 0; g < games; ++g) {
        if ((g & 1023) == 0) tick(g, games);
        std::int64_t balance = 0;
        Position position = rule.first();
        while (balance < t.target) {
            const Placement placed = rule.place(balance, position);
            // The balance is still below the target here, so the game counts as played but not as
            // a goal.
            if (placed.end != End::none) break;
            const bool won = next() < threshold;
            balance += won ? placed.stake * t.pays : -placed.stake;
            // Continues from the placed position, since a restart may have replaced the one passed
            // in.
            position = rule.after(placed.position, won, placed.wanted, placed.stake);
            ++out.spins;
        }
        if (balance >= t.target) ++out.goals;
        ++out.games;
    }
    return out;
}

}  // namespace odds::systems
