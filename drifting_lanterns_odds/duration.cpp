#include "drifting_lanterns_odds/duration.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_map>

#include "drifting_lanterns_odds/chain.hpp"
#include "drifting_lanterns_odds/refusals.hpp"
#include "drifting_lanterns_odds/steps/layout.hpp"
#include "drifting_lanterns_odds/sum.hpp"

namespace odds {

namespace {

constexpr std::uint64_t tick_every = 1U << 14;
// Progress is told in thousandths.
constexpr std::uint64_t progress_total = 1000;

std::string more_states_than(std::uint64_t most) {
    return "this game's chain has more than " + std::to_string(most) +
           " states, more than its length can be stepped over in memory: choose a larger base unit or a "
           "narrower goal and loss limit";
}

// Numbers the states as they are found and lays their moves out flat, in that order.
template <class Key, class Hash = std::hash<Key>>
class Finder {
public:
    explicit Finder(const LengthBudget& budget, std::uint64_t expected) : most_(budget.most_states) {
        index_.reserve(static_cast<std::size_t>(std::min(expected, most_)));
    }

    // The number of `key`, new ones added to be walked later.
    std::uint32_t number(const Key& key, bool& added) {
        const auto [at, fresh] = index_.try_emplace(key, static_cast<std::uint32_t>(index_.size()));
        added = fresh;
        if (fresh && index_.size() > most_) throw TooLongToStep(more_states_than(most_));
        return at->second;
    }

    void move(ForwardChain& chain, std::uint32_t to, double chance) {
        chain.to.push_back(to);
        chain.chance.push_back(chance);
    }

private:
    std::uint64_t most_;
    std::unordered_map<Key, std::uint32_t, Hash> index_;
};

}  // namespace

ForwardChain lanterns_chain(const Game& game, const LengthBudget& budget, const Tick& tick) {
    ForwardChain chain;
    if (game.end_at(0, 1) != End::none) return chain;
    // Counted before anything is kept: a game of billions of states is refused at once.
    // (Its ticks only let Ctrl-C in: the progress told is the stepping's.)
    const Size size = size_of(game, 0, [&tick](std::uint64_t, std::uint64_t) { tick(0, progress_total); },
                              budget.most_states);
    if (size.states > budget.most_states) throw TooLongToStep(more_states_than(budget.most_states));
    // Balances and cycle starts span at most widest_range from the lowest (check_width),
    // steps stay below 128: the three fit one key.
    const std::int64_t lowest = game.lowest();
    const auto key = [lowest](const State& s) {
        return (static_cast<std::uint64_t>(s.balance - lowest) << 35) |
               (static_cast<std::uint64_t>(s.cycle_start - lowest) << 7) | static_cast<std::uint64_t>(s.step);
    };
    Finder<std::uint64_t> finder(budget, size.states);
    std::vector<State> states{State{0, 0, 1}};
    bool added = false;
    finder.number(key(states[0]), added);
    std::array<Move, 3> moves{};
    for (std::size_t v = 0; v < states.size(); ++v) {  // grows while it is walked
        if ((v & (tick_every - 1)) == 0) tick(0, progress_total);
        const int count = moves_from(game, states[v], moves);
        for (int k = 0; k < count; ++k) {
            const Move& m = moves[static_cast<std::size_t>(k)];
            if (m.end != End::none) continue;
            const std::uint32_t to = finder.number(key(m.to), added);
            if (added) states.push_back(m.to);
            finder.move(chain, to, m.chance);
        }
        chain.first.push_back(static_cast<std::uint32_t>(chain.to.size()));
    }
    return chain;
}

namespace {

struct SystemKey {
    std::int64_t balance;
    systems::Position position;
    bool operator==(const SystemKey&) const = default;
};

struct SystemKeyHash {
    std::size_t operator()(const SystemKey& k) const noexcept {
        std::uint64_t h = static_cast<std::uint64_t>(k.balance) * 0x9e3779b97f4a7c15ULL;
        h ^= static_cast<std::uint64_t>(k.position.a) + 0xbf58476d1ce4e5b9ULL + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint64_t>(k.position.b) + 0x94d049bb133111ebULL + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

}  // namespace

ForwardChain system_chain(const systems::Rule& rule, const LengthBudget& budget, const Tick& tick) {
    ForwardChain chain;
    const systems::Terms& terms = rule.terms();
    const systems::Placement start = rule.place(0, rule.first());
    if (terms.target <= 0 || start.end != End::none) return chain;
    const double win = terms.win_chance();
    const std::int64_t runaway = rule.runaway_index();
    Finder<SystemKey, SystemKeyHash> finder(budget, 0);
    // Each state before a spin: its balance and the stake placed there.
    std::vector<std::pair<std::int64_t, systems::Placement>> states{{0, start}};
    bool added = false;
    finder.number(SystemKey{0, start.position}, added);
    for (std::size_t v = 0; v < states.size(); ++v) {  // grows while it is walked
        if ((v & (tick_every - 1)) == 0) tick(0, progress_total);
        const auto [balance, here] = states[v];
        for (const bool won : {true, false}) {
            const std::int64_t to = won ? balance + here.stake * terms.pays : balance - here.stake;
            if (to >= terms.target) continue;  // the goal
            const systems::Placement next = rule.place(to, rule.after(here.position, won, here.wanted, here.stake));
            if (next.end != End::none) continue;
            // Past the proven runaway index the progression climbs for good: no bound to step within.
            if (next.position.a > runaway) throw Endless(rule.endless());
            const std::uint32_t id = finder.number(SystemKey{to, next.position}, added);
            if (added) states.emplace_back(to, next);
            finder.move(chain, id, won ? win : 1.0 - win);
        }
        chain.first.push_back(static_cast<std::uint32_t>(chain.to.size()));
    }
    return chain;
}

ForwardChain list_chain(systems::ListSystem system, const systems::Terms& terms,
                        const std::vector<std::int64_t>& start_list, const LengthBudget& budget, const Tick& tick) {
    ForwardChain chain;
    // The walk's own ticks tell its states found: here they only let Ctrl-C in (the
    // progress told is the stepping's).
    const Tick quiet = [&tick](std::uint64_t, std::uint64_t) { tick(0, progress_total); };
    systems::FoundList found;
    try {
        found = systems::find_list_chain(system, terms, start_list, budget.most_states, quiet);
    } catch (const TooManyStates&) {
        throw TooLongToStep(more_states_than(budget.most_states));
    }
    if (found.ended != End::none) return chain;
    found.chain.table.drop_index();  // the moves are all that is read from here on
    // The solve's chain, read as moves: a win with the bet's chance, a loss with the rest;
    // a move to an end leaves the chain.
    const systems::FoundChain& c = found.chain;
    const double win = terms.win_chance();
    const std::size_t n = c.next.size();
    // In the order the walk found them (breadth first from the start), which keeps a spin's
    // moves closer together than the keys' order does (measured: 10 to 40% less time).
    chain.first.reserve(n + 1);
    chain.to.reserve(2 * n);
    chain.chance.reserve(2 * n);
    for (std::size_t v = 0; v < n; ++v) {
        if ((v & (tick_every - 1)) == 0) tick(0, progress_total);
        for (std::size_t k = 0; k < 2; ++k) {
            const std::uint32_t to = c.next[v][k];
            if ((to & systems::ends_flag) != 0) continue;
            chain.to.push_back(to);
            chain.chance.push_back(k == 0 ? win : 1.0 - win);
        }
        chain.first.push_back(static_cast<std::uint32_t>(chain.to.size()));
    }
    return chain;
}

namespace {

// The length's visitor of a step table's walk: each state's moves to states kept with their
// chances (pockets over the wheel's), those to ends left out; refused past the moves the
// budget keeps.
class StepMoves final : public steps::ChainVisitor {
public:
    StepMoves(ForwardChain& chain, int pockets, const LengthBudget& budget, const Tick& tick)
        : chain_(chain), pockets_(static_cast<double>(pockets)),
          most_moves_(budget.most_states * LengthBudget::moves_per_state), tick_(tick) {}

    void state(std::span<const steps::StepMove> moves) override {
        if ((chain_.states() & (tick_every - 1)) == 0) tick_(0, progress_total);
        for (const auto& [to, pockets] : moves) {
            if ((to & steps::ends_flag) != 0) continue;
            chain_.to.push_back(to);
            chain_.chance.push_back(static_cast<double>(pockets) / pockets_);
        }
        if (chain_.to.size() > most_moves_)
            throw TooLongToStep("this game's chain has more than " + std::to_string(most_moves_) +
                                " moves between its states, more than its length can be stepped over in memory: "
                                "choose a larger base unit or a narrower goal and loss limit");
        chain_.first.push_back(static_cast<std::uint32_t>(chain_.to.size()));
    }

private:
    ForwardChain& chain_;
    double pockets_;
    std::uint64_t most_moves_;
    const Tick& tick_;
};

}  // namespace

ForwardChain steps_chain(const steps::Table& table, const systems::Terms& terms, const LengthBudget& budget,
                         const Tick& tick) {
    ForwardChain chain;
    // The box is known from the terms: a game past the budget is refused before any walk.
    const std::uint64_t box = steps::box_size(table, terms);
    if (box > budget.most_states || box >= steps::ends_flag)
        throw TooLongToStep("this step table's chain spans " + std::to_string(box) +
                            " states (balances by steps), more than the " + std::to_string(budget.most_states) +
                            " its length can be stepped over in memory: choose a larger base unit or a narrower "
                            "goal and loss limit");
    // The walk's own ticks tell its states found: here they only let Ctrl-C in.
    const Tick quiet = [&tick](std::uint64_t, std::uint64_t) { tick(0, progress_total); };
    StepMoves moves(chain, steps::pockets_on(table.wheel), budget, tick);
    steps::walk_steps(table, terms, moves, quiet);
    return chain;
}

ForwardChain policy_chain(const Policy& policy, const LengthBudget& budget, const Tick& tick) {
    ForwardChain chain;
    // It ends before its first spin: at the goal, at the loss limit, or with no stake allowed.
    if (policy.floor >= 0 || policy.target <= 0 || policy.stake.empty()) return chain;
    const auto at = [&](std::int64_t balance) { return static_cast<std::size_t>(balance - policy.floor - 1); };
    std::vector<std::uint32_t> number(policy.stake.size(), std::numeric_limits<std::uint32_t>::max());
    std::vector<std::int64_t> order{0};  // the balances reached, in the order they are numbered
    number[at(0)] = 0;
    for (std::size_t v = 0; v < order.size(); ++v) {  // grows while it is walked
        if ((v & (tick_every - 1)) == 0) tick(0, progress_total);
        if (order.size() > budget.most_states)
            throw TooLongToStep("this game's chain has more than " + std::to_string(budget.most_states) +
                                " states, more than its length can be stepped over in memory");
        const std::int64_t b = order[v];
        const std::size_t i = at(b);
        for (const bool won : {true, false}) {
            const std::int64_t to = won ? b + policy.stake[i] * policy.pays[i] : b - policy.stake[i];
            if (to >= policy.target || to <= policy.floor) continue;  // the goal, or nothing left to stake
            std::uint32_t& id = number[at(to)];
            if (id == std::numeric_limits<std::uint32_t>::max()) {
                id = static_cast<std::uint32_t>(order.size());
                order.push_back(to);
            }
            chain.to.push_back(id);
            chain.chance.push_back(won ? policy.win[i] : 1.0 - policy.win[i]);
        }
        chain.first.push_back(static_cast<std::uint32_t>(chain.to.size()));
    }
    return chain;
}

std::uint64_t spins_allowed(std::uint64_t states, std::uint64_t asked) {
    if (states == 0) return asked;
    const std::uint64_t most = LengthBudget::most_state_spins / states;
    if (most == 0 || asked > most)
        throw TooLongToStep("stepping this game's " + std::to_string(states) + " states over " +
                            std::to_string(asked) + " spins is more than the " +
                            std::to_string(LengthBudget::most_state_spins) +
                            " state-spins allowed: ask for at most " + std::to_string(most) +
                            " spins, or choose a larger base unit or a narrower goal and loss limit");
    return asked == 0 ? most : asked;
}

Length step_forward(const ForwardChain& chain, std::uint64_t spins, const Tick& tick) {
    Length out;
    const std::uint64_t n = chain.states();
    out.states = n;
    if (n == 0) {  // the game ends before its first spin
        out.still_going.push_back(0.0);
        out.ended = 1.0;
        return out;
    }
    // What leaves the chain from each state in one spin, summed from its moves' own chances
    // so that the mass that ended and the mass still in play are added up apart.
    std::vector<double> leaving(n);
    for (std::uint64_t v = 0; v < n; ++v) {
        double kept = 0;
        for (std::uint32_t k = chain.first[v]; k < chain.first[v + 1]; ++k) kept += chain.chance[k];
        leaving[v] = 1.0 - kept;
    }
    std::vector<double> now(n, 0.0), next(n, 0.0);
    now[0] = 1.0;
    out.still_going.push_back(1.0);
    Sum expected, ended;
    expected += 1.0;
    const double log_negligible = std::log(negligible);
    tick(0, progress_total);
    for (std::uint64_t spin = 1; spin <= spins; ++spin) {
        std::fill(next.begin(), next.end(), 0.0);
        for (std::uint64_t v = 0; v < n; ++v) {
            const double x = now[v];
            if (x == 0.0) continue;
            ended += x * leaving[v];
            for (std::uint32_t k = chain.first[v]; k < chain.first[v + 1]; ++k) next[chain.to[k]] += x * chain.chance[k];
        }
        Sum in_play;
        for (const double x : next) in_play += x;
        const double left = in_play.value();
        out.still_going.push_back(left);
        expected += left;
        now.swap(next);
        if (left < negligible) break;
        // Thousandths of the way down to the negligible mass, or of the spins allowed.
        const auto by_mass = static_cast<std::uint64_t>(
            std::clamp(std::log(left) / log_negligible, 0.0, 1.0) * static_cast<double>(progress_total));
        const std::uint64_t by_spins = spin * progress_total / spins;
        tick(std::min(std::max(by_mass, by_spins), progress_total - 1), progress_total);
    }
    tick(progress_total, progress_total);
    out.expected_spins = expected.value();
    out.ended = ended.value();
    return out;
}

}  // namespace odds
