#include "drifting_lanterns_odds/steps/step_chain.hpp"

#include "drifting_lanterns_odds/refusals.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "drifting_lanterns_odds/steps/visits.hpp"
#include "drifting_lanterns_odds/sum.hpp"

namespace odds::steps {

namespace {

using systems::Money;
using systems::Terms;
using systems::WhenShort;

constexpr std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t tick_every = 1U << 12;

// One spin's stakes from a state: the step played (the first one after a restart) and the
// total in the chain's units; each bet's stake in base units only where the terms cut them
// (`cut`; otherwise the step's own); or the end the game meets there.
struct Placement {
    End end = End::none;
    std::uint32_t step = 0;
    bool cut = false;
    std::vector<std::int64_t> stakes;
    std::int64_t total = 0;

    std::int64_t stake(const Step& s, std::size_t i) const noexcept { return cut ? stakes[i] : s.bets[i].stake; }
};

// Where the pockets of one spin take the game: the balance moves by `change` and the step's
// `outcome` picks the next one, or the stake stays held on the zero numbered `held` (1 on).
struct Move {
    std::int64_t change = 0;
    Outcome outcome = even;
    std::size_t held = 0;
    std::uint32_t pockets = 0;
};
using Moves = std::vector<Move>;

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
        // A step's moves with its own stakes, per held zero: read, not worked out, per state.
        for (std::uint32_t step = 0; step < t_.steps.size(); ++step) {
            Placement own;
            own.step = step;
            for (const Bet& b : t_.steps[step].bets) own.total += b.stake * unit_;
            for (std::size_t prison = 0; prison < layers(); ++prison) own_moves_.push_back(work_out(own, prison));
        }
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

    // The moves of a spin of `p` from a state with nothing held (prison 0) or with a stake
    // held on the zero numbered `prison`, grouped by where they lead (cut stakes' worked out
    // into `scratch`).
    const Moves& moves(const Placement& p, std::size_t prison, Moves& scratch) const {
        if (!p.cut) return own_moves_[p.step * layers() + prison];
        return scratch = work_out(p, prison);
    }

    int pockets() const noexcept { return pockets_; }
    double chance(std::uint32_t pockets) const noexcept {
        return static_cast<double>(pockets) / static_cast<double>(pockets_);
    }

private:
    static bool covers(const Bet& bet, int pocket) noexcept { return (bet.pockets >> pocket & 1U) != 0; }

    // What the bets return on `pocket` (money), adding to `sent` what they send en prison
    // there (base units).
    std::int64_t returned(const Placement& p, int pocket, std::int64_t& sent) const {
        const Step& step = t_.steps[p.step];
        std::int64_t back = 0;
        for (std::size_t i = 0; i < step.bets.size(); ++i) {
            const std::int64_t stake = p.stake(step, i);
            if (stake == 0) continue;
            const Bet& bet = step.bets[i];
            if (covers(bet, pocket)) {
                back += stake * (pays(bet.kind, t_.wheel) + 1) * unit_;
            } else if (even_money(bet.kind) && is_zero(pocket)) {
                if (t_.rule == Rule::la_partage) back += stake * unit_ / 2;
                if (en_prison(t_.rule)) sent += stake;
            }
        }
        return back;
    }

    // What a held stake gives back on `pocket` (money): all of it where its bet wins, half
    // on a further zero when the house halves it.
    std::int64_t released(const Placement& p, int pocket) const {
        const Step& step = t_.steps[p.step];
        std::int64_t out = 0;
        for (std::size_t i = 0; i < step.bets.size(); ++i) {
            const Bet& bet = step.bets[i];
            if (!even_money(bet.kind)) continue;
            if (!is_zero(pocket) && covers(bet, pocket)) out += p.stake(step, i) * unit_;
            if (is_zero(pocket) && t_.rule == Rule::en_prison_halved) out += p.stake(step, i) * unit_ / 2;
        }
        return out;
    }

    // A move counted once per pocket that makes it.
    static void add(Moves& out, Move m) {
        for (Move& o : out)
            if (o.change == m.change && o.outcome == m.outcome && o.held == m.held) {
                ++o.pockets;
                return;
            }
        m.pockets = 1;
        out.push_back(m);
    }

    static Move settled(const Placement& p, std::int64_t back) {
        return {back - p.total, back > p.total ? up : back == p.total ? even : down, 0, 0};
    }

    // Pocket by pocket: what the bets return, what they hold en prison, and the move.
    Moves work_out(const Placement& p, std::size_t prison) const {
        Moves out;
        if (prison == 0) {
            for (int q = 0; q < pockets_; ++q) {
                std::int64_t sent = 0;
                const std::int64_t back = returned(p, q, sent);
                add(out, sent > 0 ? Move{0, even, zero_index(q) + 1, 0} : settled(p, back));
            }
            return out;
        }
        std::int64_t unused = 0;
        const std::int64_t before = returned(p, zeros_[prison - 1], unused);
        for (int q = 0; q < pockets_; ++q) {
            if (is_zero(q) && t_.rule == Rule::en_prison_held) add(out, {0, even, prison, 0});
            else add(out, settled(p, before + released(p, q)));
        }
        return out;
    }

    std::size_t zero_index(int pocket) const {
        return static_cast<std::size_t>(std::find(zeros_.begin(), zeros_.end(), pocket) - zeros_.begin());
    }

    // The step's bets from `balance`, the terms applied (a restart left to place()).
    Placement placed(std::int64_t balance, std::uint32_t step) const {
        const auto& bets = t_.steps[step].bets;
        Placement p;
        p.step = step;
        const std::int64_t room = (balance - floor()) / unit_;  // whole base units above the floor
        std::int64_t total = 0;
        bool over_table = false;
        for (const Bet& b : bets) {
            total += b.stake;
            over_table = over_table || b.stake > terms_.table_max;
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
        p.cut = true;
        p.stakes.resize(bets.size());
        total = 0;
        for (std::size_t i = 0; i < bets.size(); ++i) total += p.stakes[i] = std::min(bets[i].stake, terms_.table_max);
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
    std::vector<Moves> own_moves_;  // per step and held zero
};

// The chain as found from the start: per state its index in the box, and its moves (a
// state's number, or ends_flag | an end's number, with the pockets that lead there) where
// the solve keeps them (Keep).
struct Chain {
    std::vector<std::uint32_t> number;  // per box index: the state's number, or absent
    std::vector<std::uint64_t> at;      // per state: its box index
    std::vector<std::size_t> first_move{0};
    std::vector<std::uint32_t> to;
    std::vector<std::uint32_t> pockets;
    std::vector<std::pair<std::int64_t, End>> ends;  // (balance, how)
};

// The solve's visitor: each state's moves kept in the chain.
class Keep final : public ChainVisitor {
public:
    explicit Keep(Chain& chain) : c_(chain) {}

    void state(std::span<const StepMove> moves) override {
        for (const auto& [t, n] : moves) {
            c_.to.push_back(t);
            c_.pockets.push_back(n);
        }
        c_.first_move.push_back(c_.to.size());
    }

private:
    Chain& c_;
};

class Explorer {
public:
    Explorer(const Play& play, Chain& chain, std::uint64_t box, const Tick& tick)
        : play_(play), c_(chain), box_(box), tick_(tick) {
        c_.number.assign(box, absent);
    }

    std::uint32_t start() { return settle(0, 0); }

    // Every state reachable from the start, its moves told to `visitor` (a start that is
    // an end: none).
    void walk(ChainVisitor& visitor) {
        std::vector<StepMove> out;
        Moves scratch;
        for (std::size_t v = 0; v < c_.at.size(); ++v) {  // it grows while it is walked
            if (v % tick_every == 0) tick_(v, 3 * box_);
            const auto [balance, step, prison] = decode(c_.at[v]);
            const Placement p = play_.place(balance, step);
            out.clear();
            const auto add = [&](std::uint32_t target, std::uint32_t pockets) {
                for (auto& [t, n] : out)
                    if (t == target) {
                        n += pockets;
                        return;
                    }
                out.emplace_back(target, pockets);
            };
            for (const Move& m : play_.moves(p, prison, scratch)) {
                const auto& next = play_.table().steps[p.step].next;
                const std::uint32_t to =
                    m.held != 0 ? state(balance, p.step, m.held) : settle(balance + m.change, next[m.outcome]);
                add(to, m.pockets);
            }
            visitor.state(out);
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

// What the chain holds while its system is solved, in bytes.
std::uint64_t bytes_of(const Chain& c) {
    return c.at.capacity() * sizeof(std::uint64_t) + c.first_move.capacity() * sizeof(std::size_t) +
           (c.to.capacity() + c.pockets.capacity()) * sizeof(std::uint32_t) +
           c.ends.capacity() * sizeof(std::pair<std::int64_t, End>);
}

}  // namespace

void walk_steps(const Table& table, const Terms& terms, ChainVisitor& visitor, const Tick& tick) {
    const Play play(table, terms);
    Chain c;
    Explorer explorer(play, c, box_size(table, terms), tick);
    if ((explorer.start() & ends_flag) == 0) explorer.walk(visitor);
}

std::uint64_t box_size(const Table& table, const Terms& terms) {
    const Play play(table, terms);
    const std::int64_t width = std::max<std::int64_t>(play.target() - play.floor(), 0);
    return static_cast<std::uint64_t>(width) * play.steps() * play.layers();
}

Figures solve_steps(const Table& table, const Terms& terms, const Money& money, std::uint64_t max_states,
                    std::uint64_t memory_budget, const Tick& tick) {
    const Play play(table, terms);
    const std::uint64_t box = box_size(table, terms);
    if (box > max_states || box >= ends_flag)
        throw TooLarge("this step table's chain spans " + std::to_string(box) +
                           " states (balances by steps), more than the cap of " + std::to_string(max_states) + ": " +
                           what_to_change,
                       box, 0, max_states);
    Chain c;
    Explorer explorer(play, c, box, tick);
    const std::uint32_t start = explorer.start();
    Keep keep(c);
    if ((start & ends_flag) == 0) explorer.walk(keep);
    const std::size_t n = c.at.size();
    std::vector<double> visits;
    if ((start & ends_flag) == 0) {
        // Each state's place in balance order, which keeps the system banded.
        std::vector<std::uint32_t> position(n);
        std::uint32_t next = 0;
        for (const std::uint32_t v : c.number)
            if (v != absent) position[v] = next++;
        std::vector<std::uint32_t>().swap(c.number);
        // Held meanwhile: the chain and the places.
        const MovesView moves{c.first_move, c.to, c.pockets, ends_flag, static_cast<double>(play.pockets())};
        visits = visits_of(moves, position, start, bytes_of(c) + n * sizeof(std::uint32_t), memory_budget, n, tick);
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
            staked[static_cast<std::size_t>(bets[i].kind)] += x * static_cast<double>(p.stake(table.steps[p.step], i));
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
