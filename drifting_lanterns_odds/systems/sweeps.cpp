#include "drifting_lanterns_odds/systems/sweeps.hpp"

#include <Eigen/SparseCore>
#include <cmath>
#include <stdexcept>

#include "drifting_lanterns_odds/sparse_lu.hpp"
#include "drifting_lanterns_odds/sum.hpp"

namespace odds::systems {

namespace {

// The tick is reached after at most this many states' work.
constexpr std::uint32_t tick_every = 1U << 12;

// The stopping rule. Gauss-Seidel from x = 0 on (I - Q^T) x = f, with Q sub-stochastic
// and f non-negative, raises every x monotonically towards the visits, so the residual
// r = f + Q^T x - x stays non-negative, and summing the equations gives exactly
//     sum(r) = sum(f) - sum_v x_v out_v        (out_v: v's chance of leaving the part).
// The error x* - x = (I - Q^T)^-1 r is the visits r's mass has still to make, and every
// unit of it leaves the part once: the chance of each way out (an end, a root, a later
// part) is short of its exact value by at most sum(r), the mass not yet out. Stopping at
// sum(r) <= mass_tolerance * sum(f) bounds the error of every chance by it, per unit of
// inflow. Rounding leaves a floor: at the sweep's floating-point fixed point sum(r) comes
// out near 1e-15 (measured on parts of 10^3 to 10^5 states), an order below.
// The expected spins and stakes (sums of x) are short by the visits r still makes; once
// the slowest mode of the sweep dominates, their increments shrink by a steady ratio
// rho < 1 per sweep, and what remains is increment * rho / (1 - rho): the sweeps stop when
// that is within relative_tolerance of the sum, rho having held steady for two sweeps, or
// when a sweep adds nothing more (the rounding's fixed point). Over a game each part's
// errors are scaled by its inflow, so the figures stay well within 1e-13 of the exact
// solve's (checked against an LU solve of every system on a ladder of games).
constexpr double mass_tolerance = 1e-14;
constexpr double relative_tolerance = 1e-15;
// Past this many sweeps a small part is factorised; a larger one sweeps on.
constexpr int sweeps_before_lu = 300;
constexpr int most_sweeps = 1'000'000;
constexpr int checked_every = 4;

// Per sum (spins, stakes): its value, its last increment and the ratio of the last two.
struct Tail {
    double total = 0, step = -1, ratio = -1;
    bool done = false;
    void next(double now) {
        const double inc = now - total;
        const double r = step > 0 ? inc / step : -1;
        const bool steady = r >= 0 && ratio >= 0 && std::fabs(r - ratio) <= 0.05 * ratio;
        done = inc <= 0 || (steady && r < 1 && inc * r / (1 - r) <= relative_tolerance * now);
        total = now;
        step = inc;
        ratio = r;
    }
};

bool swept(const InMoves& m, const std::vector<double>& f, const std::vector<double>& weight, std::vector<double>& x,
           const std::function<void()>& tick) {
    const std::size_t n = f.size();
    x.assign(n, 0.0);
    Sum inflow;
    for (const double v : f) inflow += v;
    const double total_in = inflow.value();
    Tail spins_tail, staked_tail;
    std::uint32_t until_tick = tick_every;
    for (int sweep = 1; sweep <= most_sweeps; ++sweep) {
        // The sums are taken every `checked_every` sweeps only (the rule then reads the
        // increments and their ratio over that many sweeps: the same bound holds).
        const bool check = sweep % checked_every == 0;
        Sum out, spins, staked;
        for (std::size_t w = 0; w < n; ++w) {
            if (--until_tick == 0) {
                until_tick = tick_every;
                tick();
            }
            double s = f[w];
            for (std::uint32_t e = m.first[w]; e < m.first[w + 1]; ++e) s += m.in[e].second * x[m.in[e].first];
            const double xw = m.self[w] == 0 ? s : s / (1.0 - m.self[w]);
            x[w] = xw;
            if (check) {
                out += xw * m.out[w];
                spins += xw;
                staked += xw * weight[w];
            }
        }
        if (check) {
            spins_tail.next(spins.value());
            staked_tail.next(staked.value());
            if (total_in - out.value() <= mass_tolerance * total_in && spins_tail.done && staked_tail.done) return true;
        }
        if (sweep >= sweeps_before_lu && n <= largest_factorised) return false;
    }
    throw std::runtime_error("a part of the chain did not converge within " + std::to_string(most_sweeps) +
                             " sweeps: its figures cannot be bounded");
}

void factorised(const InMoves& m, const std::vector<double>& f, std::vector<double>& x,
                const std::function<void()>& tick) {
    // Measured with every level factorised by Eigen's LU, COLAMD on the sweep order: 0.12 s
    // for an Oscar's Grind level of 9,919 states and 0.18 s for a d'Alembert component of
    // 43,069 (the natural order: 0.5 to 1.0 s for the same level, 0.2 s for 3,941 states).
    // The chains' LU (sparse_lu.hpp) orders it itself and ticks throughout.
    const auto n = static_cast<int>(f.size());
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(m.in.size() + f.size());
    for (int w = 0; w < n; ++w) {
        const auto wi = static_cast<std::size_t>(w);
        entries.emplace_back(w, w, 1.0 - m.self[wi]);
        for (std::uint32_t e = m.first[wi]; e < m.first[wi + 1]; ++e)
            entries.emplace_back(w, static_cast<int>(m.in[e].first), -m.in[e].second);
    }
    ChainLU::Matrix a(n, n);
    a.setFromTriplets(entries.begin(), entries.end());
    const Tick ticked = [&tick](std::uint64_t, std::uint64_t) { tick(); };
    ChainLU lu(a, ticked);
    lu.factorise(a, ticked);
    x = f;
    lu.solve(x, ticked);
}

}  // namespace

void visits_of(const InMoves& moves, const std::vector<double>& f, const std::vector<double>& weight,
               std::vector<double>& x, const std::function<void()>& tick) {
    if (!swept(moves, f, weight, x, tick)) factorised(moves, f, x, tick);
}

}  // namespace odds::systems
