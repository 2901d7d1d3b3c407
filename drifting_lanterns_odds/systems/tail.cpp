#include "drifting_lanterns_odds/systems/tail.hpp"

#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "drifting_lanterns_odds/eigen_lu.hpp"
#include "drifting_lanterns_odds/refusals.hpp"

namespace odds::systems {

// Why the levels repeat. Let T be the most a stake can be (the table's limit, or the most
// room a balance has) and M the least index whose stake the progression asks is at least
// T (d'Alembert's stake is its index; Fibonacci's F(i) grows with i). From an index of M
// or more the stake placed is min(stake asked, room, table) = min(room, table): the
// balance's alone. A loss climbs one index; a win steps down d (1, or Fibonacci's 2) and
// the floors max(1, i - 1), max(0, i - 2) are not reached from M + d on. So with levels of
// d indices, level l = {M + d l, ..., M + d l + d - 1} and phase (offset, balance), every
// spin from a level l >= 1 moves to level l - 1 (a win), l or l + 1 (a loss) by the same
// matrices A-, A0, A+ whatever l is: from level 1 up the chain is a level-independent
// quasi-birth-death process. Level 0's spins place the same stakes, but its wins leave
// the levels. The states below level 1 are finite; the levels above are collapsed into
// them by the first passage down G (one level, from any l >= 1: homogeneous) and what a
// game gathers from level 1 until it first reaches level 0, h (spins, stakes, the chance
// of each end met on the way), below.

namespace {

using Dense = Eigen::MatrixXd;
using Eigen::Index;

// Iterations of the doubling below: 2^65 levels, far beyond any game a double can tell.
constexpr int most_doublings = 64;
// The first passage is taken as solved once the chance of climbing 2^(k+1) levels before
// coming down is at most this (see first_passage).
constexpr double climb_left = 1e-200;

struct Shape {
    std::int64_t base = 0;  // M
    std::int64_t step = 1;  // d
    std::int64_t range = 0;  // the balances where the game goes on
    Index phases = 0;        // d * range
};

Shape shape_of(const Rule& rule) {
    const Terms& t = rule.terms();
    Shape s;
    s.step = rule.system() == System::fibonacci ? 2 : 1;
    s.range = t.target - t.floor - 1;
    const std::int64_t most = std::min(t.table_max, t.largest_room());
    s.base = rule.first().a;
    while (rule.wanted({s.base, 0}, 0) < most) ++s.base;
    s.phases = static_cast<Index>(s.step * s.range);
    return s;
}

// Where one outcome of a spin leads: an end at `balance`, or the state (balance, index).
struct Landing {
    End end = End::none;
    std::int64_t balance = 0;
    std::int64_t index = 0;
};

// One spin from a state where the game goes on: the stake placed, where a win and a loss lead.
struct OneSpin {
    std::int64_t stake = 0;
    std::array<Landing, 2> to;  // won, lost
};

OneSpin spin(const Rule& rule, std::int64_t balance, std::int64_t index) {
    const Terms& t = rule.terms();
    const Placement here = rule.place(balance, {index, 0});
    OneSpin out;
    out.stake = here.stake;
    for (const bool won : {true, false}) {
        Landing& l = out.to[won ? 0 : 1];
        l.balance = won ? balance + here.stake * t.pays : balance - here.stake;
        if (l.balance >= t.target) {
            l.end = End::goal;
            continue;
        }
        const Placement next = rule.place(l.balance, rule.after(here.position, won, here.wanted, here.stake));
        l.end = next.end;
        l.index = next.position.a;
    }
    return out;
}

// The ends of the game, numbered as they are met.
class Ends {
public:
    std::size_t of(std::int64_t balance, End how) {
        const auto [at, added] = number_.try_emplace({balance, how}, list_.size());
        if (added) list_.emplace_back(balance, how);
        return at->second;
    }
    const std::vector<std::pair<std::int64_t, End>>& list() const noexcept { return list_; }

private:
    std::map<std::pair<std::int64_t, End>, std::size_t> number_;
    std::vector<std::pair<std::int64_t, End>> list_;
};

// In place, a = L U without pivoting (L unit lower), for a = I - N with N >= 0 a
// nonsingular M-matrix. Its Schur complements are nonsingular M-matrices too: every pivot
// is positive, and L and U are nonpositive off the diagonal. So a solve with them, for a
// nonnegative right side, only ever adds terms of one sign: an entry is exactly 0 where
// the chain cannot reach and positive where it can (what says which ends and phases a
// game meets), and no cancellation costs accuracy.
void factor(Dense& a) {
    const Index n = a.rows();
    for (Index k = 0; k < n; ++k) {
        const double pivot = a(k, k);
        if (!(pivot > 0)) throw std::runtime_error("the repeating levels of the chain could not be solved");
        const Index rest = n - k - 1;
        a.col(k).tail(rest) /= pivot;
        a.bottomRightCorner(rest, rest).noalias() -= a.col(k).tail(rest) * a.row(k).tail(rest);
    }
}

// Eigen's solveInPlace writes `b` through a const reference.
void solve(const Dense& lu, Dense& b) {  // NOLINT(misc-const-correctness)
    lu.triangularView<Eigen::UnitLower>().solveInPlace(b);
    lu.triangularView<Eigen::Upper>().solveInPlace(b);
}

// x with x^T a = b^T, from a's factors (b a column, held as a matrix: the solve's path for
// a vector type reads to the static analyser as a leak).
Dense solve_transposed(const Dense& lu, Dense b) {
    lu.triangularView<Eigen::Upper>().transpose().solveInPlace(b);
    lu.triangularView<Eigen::UnitLower>().transpose().solveInPlace(b);
    return b;
}

Dense identity_less(const Dense& n) {
    Dense a = -n;
    a.diagonal().array() += 1.0;
    return a;
}

// The minimal nonnegative G = A- + A0 G + A+ G^2 by logarithmic reduction. With B-, B+
// the moves one level down or up of the chain watched only at levels that are multiples
// of 2^k (first (I - A0)^-1 A-, (I - A0)^-1 A+; then, U = B- B+ + B+ B- the returns to
// the same watched level, (I - U)^-1 B-^2 and (I - U)^-1 B+^2), G_k = G_(k-1) + T_(k-1)
// B- and T_k = T_(k-1) B+ are, from level 1, the chances of reaching level 0 before level
// 2^(k+1) and of reaching level 2^(k+1) first, by phase. Any path down that G_k misses
// passes level 2^(k+1) first: 0 <= G - G_k with row sums at most those of T_k. Every
// spin at the levels may end the game, the balances being finite and every one of them
// a run of wins from the goal: climbing n levels takes n spins survived, a chance that
// falls geometrically in n, so T_k falls as r^(2^(k+1)) for some r < 1: it squares each
// doubling, and a handful of doublings past 1e-16 take it under climb_left. A path of
// the collapsed chain is then lost only by climbing 2^(k+1) levels within one excursion:
// a chance of at most climb_left per climb into a level, which costs every figure at
// most climb_left times the expected spins times the spins that could follow, a bound
// far under 1e-12 for any game whose expected spins a double can count.
Dense first_passage(const Dense& down, const Dense& within, const Dense& up, const Rule& rule, const Tick& tick,
                    std::uint64_t done) {
    Dense s = identity_less(within);
    factor(s);
    Dense b_down = down, b_up = up;
    solve(s, b_down);
    solve(s, b_up);
    Dense g = b_down, t = b_up;
    for (int k = 0;; ++k) {
        tick(done, 2 * done + 1);
        if (t.rowwise().sum().maxCoeff() <= climb_left) return g;
        if (k == most_doublings)
            throw Endless(rule.endless() + "; its levels past the limit, solved as repeating blocks, do not bound how high "
                                           "the progression climbs within " +
                          std::to_string(most_doublings) + " doublings");
        Dense u = b_down * b_up;
        u.noalias() += b_up * b_down;
        s = identity_less(u);
        factor(s);
        Dense next_down = b_down * b_down, next_up = b_up * b_up;
        solve(s, next_down);
        solve(s, next_up);
        b_down = std::move(next_down);
        b_up = std::move(next_up);
        g.noalias() += t * b_down;
        Dense next_t = t * b_up;
        t = std::move(next_t);
    }
}

// The levels from 1 up, solved: G, the factors of I - A0 - A+ - A+ G, and per phase at
// level 1 what the game gathers there before it first reaches level 0 (columns: spins,
// units staked, then each end's chance, numbered as `ends` numbers them).
struct RepeatingLevels {
    Dense g;
    Dense gather_lu;
    Dense gathered;
    std::vector<std::int64_t> stake;  // per phase
};

RepeatingLevels solve_repeating(const Rule& rule, const Shape& sh, Ends& ends, const Tick& tick) {
    const Terms& t = rule.terms();
    const double win = t.win_chance();
    const std::array<double, 2> chance{win, 1.0 - win};
    const Index p = sh.phases;
    Dense down = Dense::Zero(p, p), within = Dense::Zero(p, p), up = Dense::Zero(p, p);
    std::vector<std::array<std::pair<std::size_t, double>, 2>> exits(static_cast<std::size_t>(p));
    RepeatingLevels out;
    out.stake.resize(static_cast<std::size_t>(p));
    for (Index x = 0; x < p; ++x) {
        const std::int64_t offset = x / sh.range, balance = t.floor + 1 + x % sh.range;
        const std::int64_t index = sh.base + sh.step + offset;  // at level 1
        const OneSpin here = spin(rule, balance, index);
        // The same stake a level higher: the levels repeat (see the top of this file).
        if (spin(rule, balance, index + sh.step).stake != here.stake)
            throw std::logic_error("the levels past the progression's limit do not repeat");
        out.stake[static_cast<std::size_t>(x)] = here.stake;
        for (std::size_t k = 0; k < 2; ++k) {
            const Landing& l = here.to[k];
            auto& exit = exits[static_cast<std::size_t>(x)][k];
            exit = {0, 0.0};
            if (l.end != End::none) {
                exit = {ends.of(l.balance, l.end) + 1, chance[k]};  // 0: no end
                continue;
            }
            const std::int64_t above = l.index - sh.base - sh.step;  // from level 1's first index
            const auto y = static_cast<Index>((above % sh.step + sh.step) % sh.step * sh.range + l.balance - t.floor - 1);
            const std::int64_t level = (above - (above % sh.step + sh.step) % sh.step) / sh.step;  // -1, 0, 1
            (level < 0 ? down : level == 0 ? within : up)(x, y) += chance[k];
        }
    }
    out.g = first_passage(down, within, up, rule, tick, static_cast<std::uint64_t>(p));
    // h = a + A0 h + A+ (h + G h): one spin's own figures, then from a climb the way back to
    // level 1 (h again, the levels being alike) and from where it lands the way down.
    Dense n = within + up;
    n.noalias() += up * out.g;
    out.gather_lu = identity_less(n);
    factor(out.gather_lu);
    out.gathered = Dense::Zero(p, static_cast<Index>(2 + ends.list().size()));
    for (Index x = 0; x < p; ++x) {
        out.gathered(x, 0) = 1.0;
        out.gathered(x, 1) = static_cast<double>(out.stake[static_cast<std::size_t>(x)]);
        for (const auto& [end, c] : exits[static_cast<std::size_t>(x)])
            if (end > 0) out.gathered(x, static_cast<Index>(end + 1)) += c;
    }
    solve(out.gather_lu, out.gathered);
    return out;
}

}  // namespace

bool may_run_away(const Rule& rule) noexcept {
    const Terms& t = rule.terms();
    return (rule.system() == System::dalembert || rule.system() == System::fibonacci) &&
           t.when_short == WhenShort::cap && t.pays >= 2 && t.table_max < t.largest_room();
}

std::uint64_t tail_bytes(const Rule& rule) noexcept {
    if (!may_run_away(rule)) return 0;
    const Shape sh = shape_of(rule);
    const auto p = static_cast<std::uint64_t>(sh.phases);
    // A dozen dense blocks of phases squared, and the states below level 1 factorised with
    // the fan of G's rows from each of level 0's states (dense in the factors, phases squared).
    constexpr std::uint64_t dense_blocks = 12 * sizeof(double) + 48, per_state = 800;
    const auto below = static_cast<std::uint64_t>(sh.range) * static_cast<std::uint64_t>(sh.base + sh.step);
    return dense_blocks * p * p + per_state * below;
}

LevelledFigures solve_tail(const Rule& rule, std::uint64_t max_states, const Tick& tick) {
    const Terms& t = rule.terms();
    const Shape sh = shape_of(rule);
    const double win = t.win_chance();
    const std::array<double, 2> chance{win, 1.0 - win};
    Ends ends;
    const RepeatingLevels levels = solve_repeating(rule, sh, ends, tick);
    const std::size_t level_ends = ends.list().size();

    // The states below level 1 (indices under M + d), walked from the start; a loss that
    // climbs into level 1 lands, per G, back on level 0, and brings what it gathered there.
    const std::int64_t top = sh.base + sh.step;
    std::vector<std::int32_t> number(static_cast<std::size_t>(sh.range * top), -1);
    std::vector<std::pair<std::int64_t, std::int64_t>> states;  // (balance, index)
    std::vector<std::int64_t> stakes;
    const auto state = [&](std::int64_t balance, std::int64_t index) {
        std::int32_t& n = number[static_cast<std::size_t>(index * sh.range + balance - t.floor - 1)];
        if (n < 0) {
            if (states.size() >= max_states) throw TooManyStates(max_states);
            n = static_cast<std::int32_t>(states.size());
            states.emplace_back(balance, index);
        }
        return n;
    };
    std::vector<Eigen::Triplet<double>> entries;
    struct Move {
        std::int32_t from;
        Index to;  // an end's number, or a phase of level 1
        double chance;
    };
    std::vector<Move> end_moves, climbs;
    state(0, rule.place(0, rule.first()).position.a);
    for (std::size_t v = 0; v < states.size(); ++v) {
        if ((v & 4095) == 4095) tick(v, 2 * states.size());
        const auto [balance, index] = states[v];
        const OneSpin here = spin(rule, balance, index);
        stakes.push_back(here.stake);
        const auto from = static_cast<std::int32_t>(v);
        entries.emplace_back(from, from, 1.0);
        for (std::size_t k = 0; k < 2; ++k) {
            const Landing& l = here.to[k];
            if (l.end != End::none) {
                end_moves.push_back({from, static_cast<Index>(ends.of(l.balance, l.end)), chance[k]});
            } else if (l.index < top) {
                entries.emplace_back(state(l.balance, l.index), from, -chance[k]);
            } else {
                const auto x = static_cast<Index>((l.index - top) * sh.range + l.balance - t.floor - 1);
                climbs.push_back({from, x, chance[k]});
                for (Index y = 0; y < sh.phases; ++y) {
                    const double g = levels.g(x, y);
                    if (g > 0)
                        entries.emplace_back(state(t.floor + 1 + y % sh.range, sh.base + y / sh.range), from,
                                             -chance[k] * g);
                }
            }
        }
    }
    const auto n = static_cast<Index>(states.size());
    Eigen::SparseMatrix<double> a(n, n);
    a.setFromTriplets(entries.begin(), entries.end());
    std::vector<Eigen::Triplet<double>>().swap(entries);
    EigenLU lu;
    if (!lu.factor(a)) throw std::runtime_error("the chain below the repeating levels could not be solved");
    Eigen::VectorXd start = Eigen::VectorXd::Zero(n);
    start[0] = 1.0;
    const Eigen::VectorXd visits = lu.solve(start);
    tick(states.size(), states.size() + 1);

    LevelledFigures out;
    out.ends = ends.list();
    out.mass.assign(out.ends.size(), 0.0);
    for (Index v = 0; v < n; ++v) {
        out.spins += visits[v];
        out.staked_units += visits[v] * static_cast<double>(stakes[static_cast<std::size_t>(v)]);
        out.largest_stake = std::max(out.largest_stake, stakes[static_cast<std::size_t>(v)]);
    }
    for (const Move& m : end_moves) out.mass[static_cast<std::size_t>(m.to)] += visits[m.from] * m.chance;
    Dense entered = Dense::Zero(sh.phases, 1);
    for (const auto& [v, x, c] : climbs) {
        const double w = visits[v] * c;
        entered(x, 0) = 1.0;
        out.spins += w * levels.gathered(x, 0);
        out.staked_units += w * levels.gathered(x, 1);
        for (std::size_t e = 0; e < level_ends; ++e) out.mass[e] += w * levels.gathered(x, static_cast<Index>(e + 2));
    }
    // The phases the levels visit: the expected visits of each from the entries, positive
    // exactly where some entry reaches it (see factor).
    const Dense visited = solve_transposed(levels.gather_lu, entered);
    out.states = static_cast<std::uint64_t>(n);
    for (Index y = 0; y < sh.phases; ++y)
        if (visited(y, 0) > 0) {
            ++out.states;
            out.largest_stake = std::max(out.largest_stake, levels.stake[static_cast<std::size_t>(y)]);
        }
    // The ends only phases no game visits lead to have no chance at all: left out.
    std::vector<std::pair<std::int64_t, End>> met;
    std::vector<double> mass;
    for (std::size_t e = 0; e < out.ends.size(); ++e)
        if (out.mass[e] > 0) {
            met.push_back(out.ends[e]);
            mass.push_back(out.mass[e]);
        }
    out.ends = std::move(met);
    out.mass = std::move(mass);
    return out;
}

}  // namespace odds::systems
