#include "drifting_lanterns_odds/systems/sweeps.hpp"

#include <Eigen/SparseCore>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "drifting_lanterns_odds/sparse_lu.hpp"
#include "drifting_lanterns_odds/sum.hpp"

namespace odds::systems {

namespace {

// The tick is reached after at most this many states' work.
constexpr std::uint32_t tick_every = 1U << 12;

// The stopping rule. Gauss-Seidel from x = 0 on (I - Q^T) x = f, with Q sub-stochastic
// and f non-negative, raises every x monotonically towards the visits, so the residual
// r = f + Q^T x - x stays non-negative (a pair of states solved together, see SpinMoves,
// is the same: their two equations are solved exactly with the others' visits below
// theirs, so both rise and stay below the visits), and summing the equations gives exactly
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

// The moves into w, each as (source, chance), and the sum of their visits' inflow.
template <class Each>
void each_in(const InMoves& m, std::size_t w, Each each) {
    for (std::uint32_t e = m.first[w]; e < m.first[w + 1]; ++e) each(m.in[e].first, m.in[e].second);
}
template <class Each>
void each_in(const SpinMoves& m, std::size_t w, Each each) {
    for (std::uint32_t e = m.first[w]; e < m.first[w + 1]; ++e) each(m.in[e] >> 1, m.chance[m.in[e] & 1U]);
}
double inflow(const InMoves& m, std::size_t w, const double* x) {
    double s = 0;
    for (std::uint32_t e = m.first[w]; e < m.first[w + 1]; ++e) s += m.in[e].second * x[m.in[e].first];
    return s;
}
// One sweep's update of the states [begin, end) in order (`part`: scratch, one per state).
void update(const InMoves& m, const std::vector<double>& f, double* x, std::vector<double>&, std::size_t begin,
            std::size_t end) {
    for (std::size_t w = begin; w < end; ++w) {
        const double s = f[w] + inflow(m, w, x);
        x[w] = m.self[w] == 0 ? s : s / (1.0 - m.self[w]);
    }
}
// The sums a checked sweep takes of the visits: what has left, the spins, the stakes.
struct Sums {
    Sum out, spins, staked;
    void add(double x, double out_chance, double weight) {
        out += x * out_chance;
        spins += x;
        staked += x * weight;
    }
};

// The same for a part of spins' moves; on a checked sweep (`Check`) it also adds each
// state's visits to `sums` once they are final for this sweep (a pair's earlier state's
// when its later one is solved), so that no second pass reads them.
template <bool Check>
void update(const SpinMoves& m, const std::vector<double>& f, const std::vector<double>& weight, double* x,
            std::vector<double>& part, std::size_t begin, std::size_t end, Sums& sums) {
    const double c_won = m.chance[1], c_lost = m.chance[0];
    const std::uint32_t* const in = m.in.data();
    for (std::size_t w = begin; w < end; ++w) {
        const std::uint8_t pair = m.pair[w];
        // A pair's last move in is the other's, left out of its own inflow `s`. The wins'
        // and the losses' visits are summed apart without a branch (which of the two a move
        // is follows no pattern a predictor learns).
        const std::uint32_t stop = m.first[w + 1] - (pair != 0 ? 1U : 0U);
        double won = 0, lost = 0;
        for (std::uint32_t e = m.first[w]; e < stop; ++e) {
            const std::uint32_t v = in[e];
            const double xv = x[v >> 1];
            const auto is_win = static_cast<double>(v & 1U);  // 0 or 1: the products are exact
            won += is_win * xv;
            lost += xv - is_win * xv;
        }
        const double s = f[w] + c_won * won + c_lost * lost;
        if (pair == 0) {
            x[w] = m.self[w] == 0 ? s : s / (1.0 - m.self[w]);
            if constexpr (Check) sums.add(x[w], m.out[w], weight[w]);
            continue;
        }
        const std::uint32_t last = in[m.first[w + 1] - 1];
        const std::uint32_t u = last >> 1;
        if (pair == 1) {
            part[w] = s;
            x[w] = s + m.chance[last & 1U] * x[u];
        } else {
            // x_u = part_u + c_wu x_w and x_w = s + c_uw x_u, solved together.
            const std::uint32_t back = in[m.first[u + 1] - 1];
            const double c_wu = m.chance[back & 1U], c_uw = m.chance[last & 1U];
            const double xu = (part[u] + c_wu * s) / (1.0 - c_wu * c_uw);
            x[u] = xu;
            x[w] = s + c_uw * xu;
            if constexpr (Check) {
                sums.add(xu, m.out[u], weight[u]);
                sums.add(x[w], m.out[w], weight[w]);
            }
        }
    }
}

template <class Moves>
bool swept(const Moves& m, const std::vector<double>& f, const std::vector<double>& weight, std::vector<double>& x,
           const std::function<void()>& tick) {
    const std::size_t n = f.size();
    x.assign(n, 0.0);
    double* const xs = x.data();
    std::vector<double> part(n, 0.0);
    Sum inflow_sum;
    for (const double v : f) inflow_sum += v;
    const double total_in = inflow_sum.value();
    Tail spins_tail, staked_tail;
    std::size_t until_tick = 0;
    for (int sweep = 1; sweep <= most_sweeps; ++sweep) {
        // The sums are taken every `checked_every` sweeps only (the rule then reads the
        // increments and their ratio over that many sweeps: the same bound holds).
        const bool check = sweep % checked_every == 0;
        Sums sums;
        for (std::size_t begin = 0; begin < n; begin += tick_every) {
            const std::size_t end = std::min<std::size_t>(n, begin + tick_every);
            if (until_tick <= end - begin) {
                until_tick = tick_every;
                tick();
            } else {
                until_tick -= end - begin;
            }
            if constexpr (std::is_same_v<Moves, SpinMoves>) {
                if (check) update<true>(m, f, weight, xs, part, begin, end, sums);
                else update<false>(m, f, weight, xs, part, begin, end, sums);
            } else {
                update(m, f, xs, part, begin, end);
            }
        }
        if (check) {
            if constexpr (!std::is_same_v<Moves, SpinMoves>) {
                // After the sweep: taken in the update for a part of spins' moves.
                for (std::size_t w = 0; w < n; ++w) {
                    if ((w & (tick_every - 1)) == tick_every - 1) tick();
                    sums.add(xs[w], m.out[w], weight[w]);
                }
            }
            spins_tail.next(sums.spins.value());
            staked_tail.next(sums.staked.value());
            if (total_in - sums.out.value() <= mass_tolerance * total_in && spins_tail.done && staked_tail.done)
                return true;
        }
        if (sweep >= sweeps_before_lu && n <= largest_factorised) return false;
    }
    throw std::runtime_error("a part of the chain did not converge within " + std::to_string(most_sweeps) +
                             " sweeps: its figures cannot be bounded");
}

template <class Moves>
void factorised(const Moves& m, const std::vector<double>& f, std::vector<double>& x,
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
        each_in(m, wi, [&](std::uint32_t v, double c) { entries.emplace_back(w, static_cast<int>(v), -c); });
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

void visits_of(const SpinMoves& moves, const std::vector<double>& f, const std::vector<double>& weight,
               std::vector<double>& x, const std::function<void()>& tick) {
    if (!swept(moves, f, weight, x, tick)) factorised(moves, f, x, tick);
}

}  // namespace odds::systems
