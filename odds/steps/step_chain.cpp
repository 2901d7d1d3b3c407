#include "odds/steps/step_chain.hpp"

#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "odds/sum.hpp"

namespace odds::steps {

namespace {

using systems::Money;
using systems::Terms;
using systems::WhenShort;

constexpr std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t ends_flag = 1U << 31;  // in a move's target: an end, numbered below it
constexpr std::uint32_t tick_every = 1U << 12;

// One spin's stakes from a state: the step played (the first one after a restart), each of
// its bets' stake in base units (0: not placed, after a cap) and their total in the chain's
// units; or the end the game meets there.
struct Placement {
    End end = End::none;
    std::uint32_t step = 0;
    std::vector<std::int64_t> stakes;
    std::int64_t total = 0;
};

// The game's rules in the chain's units: base units, or half units where a rule hands back
// half an even-money stake.
class Play {
public:
    Play(const Table& table, const Terms& terms)
        : t_(table), terms_(terms), unit_(halves(table.rule) ? 2 : 1), pockets_(pockets_on(table.wheel)),
          zeros_(zeros_of(table.wheel)) {
        bool held = false;
        for (const Step& s : t_.steps)
            for (const Bet& b : s.bets) held = held || even_money(b.kind);
        prisons_ = en_prison(t_.rule) && held ? zeros_.size() : 0;
    }

    std::int64_t unit() const noexcept { return unit_; }
    std::int64_t target() const noexcept { return terms_.target * unit_; }
    std::int64_t floor() const noexcept { return terms_.floor * unit_; }
    std::uint64_t layers() const noexcept { return 1 + prisons_; }
    std::uint64_t steps() const noexcept { return t_.steps.size(); }
    const Table& table() const noexcept { return t_; }

    Placement place(std::int64_t balance, std::uint32_t step) const {
        Placement p = placed(balance, step);
        if (p.end != End::none && terms_.when_short == WhenShort::restart) return placed(balance, 0);
        return p;
    }

    // Every pocket's move from the state at `balance` (before the spin, or before the spin
    // that sent a stake en prison on the zero `prison` - 1): emit(pockets, balance after, outcome)
    // once the spin is settled, emit_held(pockets, prison) while a stake stays held.
    template <class Settled, class Held>
    void moves(std::int64_t balance, const Placement& p, std::size_t prison, Settled settled, Held held) const {
        const auto& bets = t_.steps[p.step].bets;
        const auto covers = [&](std::size_t i, int pocket) { return (bets[i].pockets >> pocket & 1U) != 0; };
        // What the bets return on `pocket`, and what they send en prison there (base units).
        const auto returned = [&](int pocket, std::int64_t& sent) {
            std::int64_t back = 0;
            for (std::size_t i = 0; i < bets.size(); ++i) {
                if (p.stakes[i] == 0) continue;
                if (covers(i, pocket)) {
                    back += p.stakes[i] * (pays(bets[i].kind, t_.wheel) + 1) * unit_;
                } else if (even_money(bets[i].kind) && is_zero(pocket)) {
                    if (t_.rule == Rule::la_partage) back += p.stakes[i] * unit_ / 2;
                    if (en_prison(t_.rule)) sent += p.stakes[i];
                }
            }
            return back;
        };
        const auto judged = [&](std::int64_t back) { return back > p.total ? up : back == p.total ? even : down; };
        if (prison == 0) {
            for (int q = 0; q < pockets_; ++q) {
                std::int64_t sent = 0;
                const std::int64_t back = returned(q, sent);
                if (sent > 0)
                    held(zero_index(q) + 1);
                else
                    settled(balance - p.total + back, judged(back));
            }
            return;
        }
        std::int64_t unused = 0;
        const std::int64_t before = returned(zeros_[prison - 1], unused);
        for (int q = 0; q < pockets_; ++q) {
            std::int64_t released = 0;
            if (!is_zero(q)) {
                for (std::size_t i = 0; i < bets.size(); ++i)
                    if (even_money(bets[i].kind) && covers(i, q)) released += p.stakes[i] * unit_;
            } else if (t_.rule == Rule::en_prison_held) {
                held(prison);
                continue;
            } else if (t_.rule == Rule::en_prison_halved) {
                for (std::size_t i = 0; i < bets.size(); ++i)
                    if (even_money(bets[i].kind)) released += p.stakes[i] * unit_ / 2;
            }
            settled(balance - p.total + before + released, judged(before + released));
        }
    }

    double chance(std::uint32_t pockets) const noexcept {
        return static_cast<double>(pockets) / static_cast<double>(pockets_);
    }

private:
    std::size_t zero_index(int pocket) const {
        return static_cast<std::size_t>(std::find(zeros_.begin(), zeros_.end(), pocket) - zeros_.begin());
    }

    // The step's bets from `balance`, the terms applied (a restart left to place()).
    Placement placed(std::int64_t balance, std::uint32_t step) const {
        const auto& bets = t_.steps[step].bets;
        Placement p;
        p.step = step;
        p.stakes.resize(bets.size());
        const std::int64_t room = (balance - floor()) / unit_;  // whole base units above the floor
        std::int64_t total = 0;
        bool over_table = false;
        for (std::size_t i = 0; i < bets.size(); ++i) {
            p.stakes[i] = bets[i].stake;
            total += bets[i].stake;
            over_table = over_table || bets[i].stake > terms_.table_max;
        }
        if (total <= room && !over_table) {
            p.total = total * unit_;
            return p;
        }
        if (terms_.when_short != WhenShort::cap) {
            p.end = total > room ? End::loss_limit : End::table_limit;
            return p;
        }
        // Capped: each bet cut to the table's limit, then all in proportion to what the room
        // allows, rounded down to whole units.
        total = 0;
        for (std::int64_t& s : p.stakes) total += s = std::min(s, terms_.table_max);
        if (total > room) {
            const std::int64_t cut = total;
            total = 0;
            for (std::int64_t& s : p.stakes) total += s = s * std::max<std::int64_t>(room, 0) / cut;
        }
        if (total == 0) p.end = room < 1 || terms_.table_max >= 1 ? End::loss_limit : End::table_limit;
        p.total = total * unit_;
        return p;
    }

    const Table& t_;
    const Terms& terms_;
    std::int64_t unit_;
    int pockets_;
    std::vector<int> zeros_;
    std::size_t prisons_ = 0;
};

// The chain as found from the start: per state its index in the box, and its moves (a
// state's number, or ends_flag | an end's number, with the pockets that lead there).
struct Chain {
    std::vector<std::uint32_t> number;  // per box index: the state's number, or absent
    std::vector<std::uint64_t> at;      // per state: its box index
    std::vector<std::size_t> first_move{0};
    std::vector<std::uint32_t> to;
    std::vector<std::uint32_t> pockets;
    std::vector<std::pair<std::int64_t, End>> ends;  // (balance, how)
};

class Explorer {
public:
    Explorer(const Play& play, Chain& chain, std::uint64_t box, const Tick& tick)
        : play_(play), c_(chain), box_(box), tick_(tick) {
        c_.number.assign(box, absent);
    }

    std::uint32_t start() { return settle(0, 0); }

    void walk() {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;  // (target, pockets)
        for (std::size_t v = 0; v < c_.at.size(); ++v) {  // it grows while it is walked
            if (v % tick_every == 0) tick_(v, 3 * box_);
            const auto [balance, step, prison] = decode(c_.at[v]);
            const Placement p = play_.place(balance, step);
            out.clear();
            const auto add = [&](std::uint32_t target) {
                for (auto& [t, n] : out)
                    if (t == target) {
                        ++n;
                        return;
                    }
                out.emplace_back(target, 1);
            };
            play_.moves(
                balance, p, prison,
                [&](std::int64_t after, Outcome o) { add(settle(after, play_.table().steps[p.step].next[o])); },
                [&](std::size_t held) { add(state(balance, p.step, held)); });
            for (const auto& [t, n] : out) {
                c_.to.push_back(t);
                c_.pockets.push_back(n);
            }
            c_.first_move.push_back(c_.to.size());
        }
    }

    struct Decoded {
        std::int64_t balance;
        std::uint32_t step;
        std::size_t prison;
    };

    Decoded decode(std::uint64_t index) const {
        const std::uint64_t layers = play_.layers(), steps = play_.steps();
        return {static_cast<std::int64_t>(index / (layers * steps)) + play_.floor(),
                static_cast<std::uint32_t>(index / layers % steps), static_cast<std::size_t>(index % layers)};
    }

private:
    // Where the game goes with `balance` before a spin at `step`.
    std::uint32_t settle(std::int64_t balance, std::uint32_t step) {
        if (balance >= play_.target()) return end(balance, End::goal);
        const Placement p = play_.place(balance, step);
        if (p.end != End::none) return end(balance, p.end);
        return state(balance, p.step, 0);
    }

    std::uint32_t state(std::int64_t balance, std::uint32_t step, std::size_t prison) {
        const std::uint64_t index =
            (static_cast<std::uint64_t>(balance - play_.floor()) * play_.steps() + step) * play_.layers() + prison;
        std::uint32_t& n = c_.number[index];
        if (n == absent) {
            n = static_cast<std::uint32_t>(c_.at.size());
            c_.at.push_back(index);
        }
        return n;
    }

    std::uint32_t end(std::int64_t balance, End how) {
        const auto [it, added] = end_numbers_.try_emplace({balance, how}, static_cast<std::uint32_t>(c_.ends.size()));
        if (added) c_.ends.emplace_back(balance, how);
        return ends_flag | it->second;
    }

    const Play& play_;
    Chain& c_;
    std::uint64_t box_;
    const Tick& tick_;
    std::map<std::pair<std::int64_t, End>, std::uint32_t> end_numbers_;
};

}  // namespace

std::uint64_t box_size(const Table& table, const Terms& terms) {
    const Play play(table, terms);
    const std::int64_t width = std::max<std::int64_t>(play.target() - play.floor(), 0);
    return static_cast<std::uint64_t>(width) * play.steps() * play.layers();
}

Figures solve_steps(const Table& table, const Terms& terms, const Money& money, std::uint64_t max_states,
                    const Tick& tick) {
    const Play play(table, terms);
    const std::uint64_t box = box_size(table, terms);
    if (box > max_states || box >= ends_flag)
        throw std::length_error("this step table's chain spans " + std::to_string(box) +
                                " states (balances by steps), more than the cap of " + std::to_string(max_states));
    Chain c;
    Explorer explorer(play, c, box, tick);
    const std::uint32_t start = explorer.start();
    if ((start & ends_flag) == 0) explorer.walk();
    const std::size_t n = c.at.size();
    std::vector<double> visits;
    if ((start & ends_flag) == 0) {
        std::vector<std::uint32_t>().swap(c.number);
        // visits = e_start + Q^T visits: (I - Q^T) visits = e_start, Q's rows the moves.
        std::vector<Eigen::Triplet<double>> entries;
        entries.reserve(n + c.to.size());
        for (std::size_t v = 0; v < n; ++v) {
            entries.emplace_back(static_cast<int>(v), static_cast<int>(v), 1.0);
            for (std::size_t m = c.first_move[v]; m < c.first_move[v + 1]; ++m)
                if ((c.to[m] & ends_flag) == 0)
                    entries.emplace_back(static_cast<int>(c.to[m]), static_cast<int>(v), -play.chance(c.pockets[m]));
        }
        Eigen::SparseMatrix<double> a(static_cast<int>(n), static_cast<int>(n));
        a.setFromTriplets(entries.begin(), entries.end());
        std::vector<Eigen::Triplet<double>>().swap(entries);
        tick(n, 3 * n);
        Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::COLAMDOrdering<int>> lu;
        lu.compute(a);
        if (lu.info() != Eigen::Success) throw std::runtime_error("the step table's chain could not be solved");
        Eigen::VectorXd e = Eigen::VectorXd::Zero(static_cast<int>(n));
        e[static_cast<int>(start)] = 1.0;
        const Eigen::VectorXd x = lu.solve(e);
        visits.assign(x.data(), x.data() + n);
        tick(2 * n, 3 * n);
    }

    // What flows out to each end, the spins, and the stakes per kind of bet.
    std::vector<double> mass(c.ends.size(), 0.0);
    if ((start & ends_flag) != 0) mass[start & ~ends_flag] = 1.0;
    Sum spins;
    std::array<Sum, kinds> staked;
    std::int64_t largest = 0;
    for (std::size_t v = 0; v < n; ++v) {
        const double x = visits[v];
        spins += x;
        for (std::size_t m = c.first_move[v]; m < c.first_move[v + 1]; ++m)
            if ((c.to[m] & ends_flag) != 0) mass[c.to[m] & ~ends_flag] += x * play.chance(c.pockets[m]);
        const auto state = explorer.decode(c.at[v]);
        if (state.prison != 0) continue;  // the stake was counted when it was placed
        const Placement p = play.place(state.balance, state.step);
        largest = std::max(largest, p.total);
        const auto& bets = table.steps[p.step].bets;
        for (std::size_t i = 0; i < bets.size(); ++i)
            staked[static_cast<std::size_t>(bets[i].kind)] += x * static_cast<double>(p.stakes[i]);
    }

    const double unit = static_cast<double>(money.unit_cents) / 100.0;
    const auto in_money = [&](std::int64_t units) {
        return static_cast<double>(money.initial_cents) / 100.0 +
               static_cast<double>(units) / static_cast<double>(play.unit()) * unit;
    };
    Figures f;
    f.states = n;
    f.expected_spins = spins.value();
    double total = 0;
    for (const double p : mass) total += p;
    std::map<std::int64_t, double> by_balance;
    for (std::size_t i = 0; i < c.ends.size(); ++i) {
        // The flow loses no mass but its rounding; the probabilities are scaled to sum to 1.
        const double p = mass[i] / total;
        by_balance[c.ends[i].first] += p;
        if (c.ends[i].second == End::goal) f.chance += p;
        if (c.ends[i].second == End::loss_limit) f.loss_limit_chance += p;
        if (c.ends[i].second == End::table_limit) f.table_limit_chance += p;
    }
    for (const auto& [units, p] : by_balance) {
        f.final_balances.emplace_back(in_money(units), p);
        f.expected_final_balance += p * in_money(units);
    }
    f.median_final_balance = median_of(f.final_balances);
    double all_staked = 0;
    for (std::size_t k = 0; k < kinds; ++k) {
        const double units = staked[k].value();
        all_staked += units;
        if (units > 0) f.staked_by_bet.emplace_back(name_of(static_cast<Kind>(k)), units * unit);
    }
    f.expected_staked = all_staked * unit;
    f.largest_stake = static_cast<double>(largest) / static_cast<double>(play.unit()) * unit;
    return f;
}

}  // namespace odds::steps
