#include "drifting_lanterns_odds/ceiling.hpp"

#include <Eigen/SparseCore>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>

#include "drifting_lanterns_odds/eigen_lu.hpp"
#include "drifting_lanterns_odds/sum.hpp"
#include "drifting_lanterns_odds/quoted.hpp"

namespace odds::ceiling {

namespace {

// Chances closer than this count as equal: a policy round switches an action only for more,
// and the final policy takes, among the actions this close to the best, the smallest stake.
constexpr double tie = 1e-13;
// Value iteration only brings the policy close; policy iteration finishes it exactly.
constexpr double close_enough = 1e-7;
constexpr std::uint32_t most_value_sweeps = 3;
// A round that changes an action raises the value there by more than a tie; one that
// raises it nowhere by half that has met only rounding, and ends the iteration.
constexpr double least_rise = tie / 2;
constexpr std::int64_t tick_every = 256;

struct Action {
    std::uint8_t bet = 0;  // index into layout_bets
    std::int64_t stake = 0;
};

using Matrix = Eigen::SparseMatrix<double>;

// The problem over positions i = balance - floor: 0 is the loss floor (nothing can be
// staked there), `top_` the target (every position from it on reaches the goal), the
// game going on at 1 .. top_ - 1.
class Solver {
public:
    Solver(const Problem& problem, const Tick& tick)
        : top_(problem.target - problem.floor), table_(problem.table_max), tick_(tick) {
        for (const int b : problem.bets) {
            const auto k = static_cast<std::size_t>(b);
            const double win = static_cast<double>(pockets_of(k)) / static_cast<double>(problem.pockets);
            bets_.push_back({static_cast<std::uint8_t>(b), pays_of(k), win, 1.0 - win});
        }
        value_.assign(static_cast<std::size_t>(top_) + 1, 0.0);
        value_.back() = 1.0;
        policy_.assign(static_cast<std::size_t>(top_), Action{});
    }

    std::int64_t top() const noexcept { return top_; }
    const std::vector<double>& value() const noexcept { return value_; }
    const std::vector<Action>& policy() const noexcept { return policy_; }
    double win_chance(std::uint8_t bet) const noexcept { return shape(bet).win; }
    std::int64_t pays(std::uint8_t bet) const noexcept { return shape(bet).pays; }

    // Gauss-Seidel sweeps of the Bellman equation from a value of 0 below the target.
    std::uint32_t iterate_values(std::uint64_t& done, std::uint64_t total) {
        std::uint32_t sweeps = 0;
        double change = 1;
        while (change > close_enough && sweeps < most_value_sweeps) {
            change = 0;
            for (std::int64_t i = top_ - 1; i >= 1; --i) {
                const double best = best_at(i).second;
                change = std::max(change, std::fabs(best - value_[static_cast<std::size_t>(i)]));
                value_[static_cast<std::size_t>(i)] = best;
                pace(i, done, total);
            }
            ++sweeps;
        }
        return sweeps;
    }

    // Every position's best action for the current value; with `keep`, the current action
    // stays unless another beats it by more than a tie. Returns how many changed.
    std::int64_t improve(bool keep, std::uint64_t& done, std::uint64_t total) {
        std::int64_t changed = 0;
        for (std::int64_t i = 1; i < top_; ++i) {
            pace(i, done, total);
            const auto [action, best] = best_at(i);
            Action& now = policy_[static_cast<std::size_t>(i)];
            if (keep && best <= q(i, now) + tie) continue;
            if (now.bet != action.bet || now.stake != action.stake) ++changed;
            now = action;
        }
        return changed;
    }

    // Every position's action made the smallest stake (then the bet of more pockets) among
    // those within a tie of the best.
    void break_ties(std::uint64_t& done, std::uint64_t total) {
        for (std::int64_t i = 1; i < top_; ++i) {
            const double threshold = best_at(i).second - tie;
            Action chosen{0, std::numeric_limits<std::int64_t>::max()};
            for (const Shape& b : bets_) {
                const std::int64_t most = std::min(cap(i, b), chosen.stake - 1);
                for (std::int64_t s = 1; s <= most; ++s) {
                    if (q(i, b, s) >= threshold) {
                        chosen = {b.bet, s};  // a later bet wins only with a smaller stake
                        break;
                    }
                }
            }
            policy_[static_cast<std::size_t>(i)] = chosen;
            pace(i, done, total);
        }
    }

    // The policy's own chance from every position: its chain's equations solved by sparse
    // LU (with one step of refinement). Returns the largest residual left.
    double evaluate() {
        const int n = static_cast<int>(top_ - 1);
        std::vector<Eigen::Triplet<double>> entries;
        entries.reserve(3 * static_cast<std::size_t>(n));
        Eigen::VectorXd reach(n);
        for (std::int64_t i = 1; i < top_; ++i) {
            const Action a = policy_[static_cast<std::size_t>(i)];
            const Shape& b = shape(a.bet);
            const int row = static_cast<int>(i - 1);
            entries.emplace_back(row, row, 1.0);
            const std::int64_t up = i + a.stake * b.pays, down = i - a.stake;
            reach[row] = up >= top_ ? b.win : 0.0;
            if (up < top_) entries.emplace_back(row, static_cast<int>(up - 1), -b.win);
            if (down > 0) entries.emplace_back(row, static_cast<int>(down - 1), -b.lose);
        }
        chain_.resize(n, n);
        chain_.setFromTriplets(entries.begin(), entries.end());
        if (!lu_.factor(chain_)) throw std::runtime_error("a policy's chain could not be solved");
        Eigen::VectorXd x = lu_.solve(reach);
        x += lu_.solve(Eigen::VectorXd(reach - chain_ * x));
        for (int row = 0; row < n; ++row) value_[static_cast<std::size_t>(row) + 1] = x[row];
        return n == 0 ? 0.0 : (reach - chain_ * x).cwiseAbs().maxCoeff();
    }

    // The expected visits of each position from `start`, through the last chain evaluated.
    Eigen::VectorXd visits_from(std::int64_t start) {
        Eigen::VectorXd unit = Eigen::VectorXd::Zero(static_cast<int>(top_ - 1));
        unit[static_cast<int>(start - 1)] = 1.0;
        Eigen::VectorXd x = lu_.solve_transposed(unit);
        x += lu_.solve_transposed(Eigen::VectorXd(unit - chain_.transpose() * x));
        return x;
    }

    // The most any single change of action improves on the value, bounding the stakes left
    // out (above what a win needs) by how far the value ever falls as the balance grows.
    double largest_gain(std::uint64_t& done, std::uint64_t total) {
        double gain = 0, highest = value_[0], fall = 0;
        for (std::int64_t i = 1; i <= top_; ++i) {
            const double v = value_[static_cast<std::size_t>(i)];
            fall = std::max(fall, highest - v);
            highest = std::max(highest, v);
        }
        for (std::int64_t i = 1; i < top_; ++i) {
            gain = std::max(gain, best_at(i).second - value_[static_cast<std::size_t>(i)]);
            pace(i, done, total);
        }
        return gain + fall;
    }

private:
    struct Shape {
        std::uint8_t bet;
        std::int64_t pays;
        double win, lose;
    };

    const Shape& shape(std::uint8_t bet) const noexcept {
        for (const Shape& b : bets_)
            if (b.bet == bet) return b;
        return bets_.front();
    }

    // The most worth staking: what the floor and the table allow, and no more than a win needs.
    std::int64_t cap(std::int64_t i, const Shape& b) const noexcept {
        return std::min({i, table_, (top_ - i + b.pays - 1) / b.pays});
    }

    double q(std::int64_t i, const Shape& b, std::int64_t s) const noexcept {
        const std::int64_t up = std::min(i + s * b.pays, top_);
        return b.win * value_[static_cast<std::size_t>(up)] + b.lose * value_[static_cast<std::size_t>(i - s)];
    }
    double q(std::int64_t i, const Action& a) const noexcept { return q(i, shape(a.bet), a.stake); }

    // The best action at i (the first found of equal ones) and its chance.
    std::pair<Action, double> best_at(std::int64_t i) const noexcept {
        Action action;
        double best = -1;
        for (const Shape& b : bets_) {
            const std::int64_t most = cap(i, b);
            for (std::int64_t s = 1; s <= most; ++s) {
                const double v = q(i, b, s);
                if (v > best) {
                    best = v;
                    action = {b.bet, s};
                }
            }
        }
        return {action, best};
    }

    void pace(std::int64_t i, std::uint64_t& done, std::uint64_t total) {
        ++done;
        if (i % tick_every == 0) tick_(done, total);
    }

    std::int64_t top_, table_;
    const Tick& tick_;
    std::vector<Shape> bets_;
    std::vector<double> value_;    // per position, 0 .. top_
    std::vector<Action> policy_;   // per position, 1 .. top_ - 1 used
    Matrix chain_;
    EigenLU lu_;
};

std::string shown(double x) {
    char text[32];
    const int written = std::snprintf(text, sizeof text, "%.3g", x);
    return written > 0 ? std::string(text) : std::string();
}

double in_money(const systems::Money& money, std::int64_t units) {
    return static_cast<double>(money.initial_cents + units * money.unit_cents) / 100.0;
}

// A game that ends before its first spin, at its start.
Best ended(const systems::Money& money, End how) {
    Best out;
    out.figures.chance = how == End::goal ? 1.0 : 0.0;
    out.figures.loss_limit_chance = how == End::loss_limit ? 1.0 : 0.0;
    out.figures.table_limit_chance = how == End::table_limit ? 1.0 : 0.0;
    out.figures.expected_final_balance = out.figures.median_final_balance = in_money(money, 0);
    out.figures.final_balances = {{in_money(money, 0), 1.0}};
    return out;
}

// The figures of the policy from the start, from the expected visits of each position.
Figures figures_of(Solver& solver, const Problem& problem, const systems::Money& money, std::int64_t start) {
    const Eigen::VectorXd visits = solver.visits_from(start);
    const auto& policy = solver.policy();
    const std::int64_t top = solver.top();
    std::map<std::int64_t, double> ends;  // by position
    Sum spins, staked;
    for (std::int64_t i = 1; i < top; ++i) {
        const double x = visits[static_cast<int>(i - 1)];
        const Action a = policy[static_cast<std::size_t>(i)];
        spins += x;
        staked += x * static_cast<double>(a.stake);
        const std::int64_t up = i + a.stake * solver.pays(a.bet), down = i - a.stake;
        if (up >= top) ends[up] += x * solver.win_chance(a.bet);
        if (down == 0) ends[0] += x * (1.0 - solver.win_chance(a.bet));
    }
    Figures f;
    Sum total;
    for (const auto& [i, p] : ends) total += p;
    for (const auto& [i, p] : ends) {
        const double share = p / total.value();  // the flow loses no mass but its rounding
        const double balance = in_money(money, i + problem.floor);
        f.final_balances.emplace_back(balance, share);
        f.expected_final_balance += share * balance;
        (i == 0 ? f.loss_limit_chance : f.chance) += share;
    }
    f.expected_spins = spins.value();
    f.expected_staked = staked.value() * static_cast<double>(money.unit_cents) / 100.0;
    f.median_final_balance = median_of(f.final_balances);
    // The positions the game can reach, and the largest stake among them.
    std::vector<bool> seen(static_cast<std::size_t>(top), false);
    std::vector<std::int64_t> open{start};
    seen[static_cast<std::size_t>(start)] = true;
    std::int64_t largest = 0;
    while (!open.empty()) {
        const std::int64_t i = open.back();
        open.pop_back();
        ++f.states;
        const Action a = policy[static_cast<std::size_t>(i)];
        largest = std::max(largest, a.stake);
        for (const std::int64_t next : {i + a.stake * solver.pays(a.bet), i - a.stake}) {
            if (next <= 0 || next >= top || seen[static_cast<std::size_t>(next)]) continue;
            seen[static_cast<std::size_t>(next)] = true;
            open.push_back(next);
        }
    }
    f.largest_stake = static_cast<double>(largest * money.unit_cents) / 100.0;
    return f;
}

// Whether the value rose anywhere by more than rounding.
bool rose(const std::vector<double>& before, const std::vector<double>& after) {
    for (std::size_t i = 0; i < before.size(); ++i)
        if (after[i] > before[i] + least_rise) return true;
    return false;
}

}  // namespace

int layout_bet_named(std::string_view name) noexcept {
    for (std::size_t k = 0; k < layout_bets.size(); ++k)
        if (name_of(k) == name) return static_cast<int>(k);
    return -1;
}

std::string layout_bet_names() {
    return quoted(layout_bets, [](steps::Kind kind) { return steps::name_of(kind); });
}

std::uint64_t actions_of(const Problem& problem) {
    const std::int64_t top = problem.target - problem.floor;
    if (top - 1 > most_balances) return most_actions + 1;
    std::uint64_t actions = 0;
    for (std::int64_t i = 1; i < top; ++i)
        for (const int k : problem.bets) {
            const std::int64_t pays = pays_of(static_cast<std::size_t>(k));
            actions += static_cast<std::uint64_t>(std::min({i, problem.table_max, (top - i + pays - 1) / pays}));
        }
    return actions;
}

namespace {

// Judged as every system's game is: the goal, then the loss floor, then the table.
std::optional<End> ends_at_once(const Problem& problem) {
    if (problem.target <= 0) return End::goal;
    if (problem.floor == 0) return End::loss_limit;
    if (problem.table_max < 1) return End::table_limit;
    return std::nullopt;
}

}  // namespace

std::uint64_t checked_actions(const Problem& problem) {
    if (ends_at_once(problem)) return 0;
    const std::uint64_t actions = actions_of(problem);
    if (actions > most_actions) throw TooLarge(problem.target - problem.floor - 1, actions);
    return actions;
}

Best solve_best(const Problem& problem, const systems::Money& money, const Tick& tick) {
    if (const auto end = ends_at_once(problem)) return ended(money, *end);
    const std::uint64_t actions = checked_actions(problem);

    Solver solver(problem, tick);
    const auto positions = static_cast<std::uint64_t>(solver.top() - 1);
    // The work told in positions swept: a few value sweeps, a few policy rounds, the end.
    std::uint64_t done = 0, total = positions * (most_value_sweeps + 8);
    Best out;
    out.actions = actions;
    out.value_sweeps = solver.iterate_values(done, total);
    total = done + positions * 8;
    solver.improve(false, done, total);
    for (;;) {
        const std::vector<double> before = solver.value();
        solver.evaluate();
        ++out.policy_rounds;
        total = std::max(total, done + positions * 4);
        if (out.policy_rounds > 1 && !rose(before, solver.value())) break;
        if (solver.improve(true, done, total) == 0) break;
    }
    solver.break_ties(done, total);
    out.certificate.residual = solver.evaluate();
    out.certificate.largest_gain = solver.largest_gain(done, total);
    const std::int64_t start = -problem.floor;
    out.figures = figures_of(solver, problem, money, start);
    out.certificate.disagreement = std::fabs(out.figures.chance - solver.value()[static_cast<std::size_t>(start)]);
    tick(total, total);

    const Certificate& c = out.certificate;
    if (c.largest_gain > certified_within || c.residual > certified_within || c.disagreement > consistent_within)
        throw std::runtime_error("the best policy found could not be certified: a change of action gains " +
                                 shown(c.largest_gain) + ", its equations are off by " + shown(c.residual) +
                                 ", its chance and value differ by " + shown(c.disagreement) +
                                 " (a game this long may hold its chances no closer in double precision: a larger "
                                 "base unit or a higher table limit shortens it)");
    for (std::int64_t i = 1; i < solver.top(); ++i) {
        out.bet.push_back(solver.policy()[static_cast<std::size_t>(i)].bet);
        out.stake.push_back(solver.policy()[static_cast<std::size_t>(i)].stake);
    }
    return out;
}

}  // namespace odds::ceiling
