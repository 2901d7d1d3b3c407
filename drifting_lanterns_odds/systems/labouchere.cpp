#include "drifting_lanterns_odds/systems/labouchere.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>

#include "drifting_lanterns_odds/systems/state_table.hpp"

namespace odds::systems {

namespace {

constexpr std::uint32_t tick_every = 1U << 14;

// The lists met, each once. Node 0 is the empty list; node n > 0 is its parent (the list
// without its last number) followed by `last`, with the list's first number and length kept
// beside it. A list's content decides its node, whatever the history that made it.
class ListTrie {
public:
    using Node = std::uint32_t;
    static constexpr Node empty = 0;
    static constexpr Node unknown = std::numeric_limits<Node>::max();

    ListTrie() : nodes_{Entry{}}, without_first_{empty} {}

    Node append(Node list, std::int64_t number) {
        // Numbers stay below 2^32 (they are cut at the chain's `beyond`, below 2^31).
        const std::uint64_t key = (static_cast<std::uint64_t>(list) << 32) | static_cast<std::uint64_t>(number);
        bool added = false;
        const Node node = index_.insert(key, added) + 1;  // no key is 0: every number is 1 or more
        if (added) {
            const Entry& p = nodes_[list];
            nodes_.push_back(Entry{list, static_cast<std::uint32_t>(number),
                                   list == empty ? static_cast<std::uint32_t>(number) : p.first, p.length + 1});
            without_first_.push_back(unknown);
        }
        return node;
    }

    Node parent(Node list) const noexcept { return nodes_[list].parent; }
    std::int64_t first(Node list) const noexcept { return nodes_[list].first; }
    std::int64_t last(Node list) const noexcept { return nodes_[list].last; }
    std::uint32_t length(Node list) const noexcept { return nodes_[list].length; }

    // The list with its first number crossed off: its numbers re-interned after the first,
    // once per list.
    Node without_first(Node list) {
        if (without_first_[list] != unknown) return without_first_[list];
        numbers_.clear();
        for (Node n = list; n != empty; n = nodes_[n].parent) numbers_.push_back(nodes_[n].last);
        Node rest = empty;
        for (std::size_t i = numbers_.size() - 1; i-- > 0;) rest = append(rest, numbers_[i]);
        without_first_[list] = rest;
        return rest;
    }

    std::size_t size() const noexcept { return nodes_.size(); }

private:
    struct Entry {
        Node parent = empty;
        std::uint32_t last = 0;
        std::uint32_t first = 0;
        std::uint32_t length = 0;
    };

    std::vector<Entry> nodes_;
    std::vector<Node> without_first_;
    StateTable index_;
    std::vector<std::uint32_t> numbers_;
};

// One spin's stake from a state, the terms applied: the game ends (`end` is not none), or
// `stake` units are placed while the list (the starting one after a restart) asks `asked`.
struct Stake {
    End end = End::none;
    ListTrie::Node list = ListTrie::empty;
    std::int64_t asked = 0;
    std::int64_t stake = 0;
};

class Explorer {
public:
    Explorer(ListSystem system, const Terms& terms, const std::vector<std::int64_t>& start_list, FoundChain& chain,
             std::uint64_t max_states, const Tick& tick)
        : system_(system), terms_(terms), c_(chain), max_states_(max_states), tick_(tick),
          // A number from here up asks a stake no floor or table lets through, alone or in a
          // sum: cutting the numbers there changes no spin and keeps them small.
          beyond_(std::max<std::int64_t>(terms.largest_room(), 0) + 1) {
        if (terms.target - terms.floor > widest_system_range) throw TooWide(widest_system_range);
        for (const std::int64_t n : start_list) start_ = lists_.append(start_, n);
    }

    Stake place(std::int64_t balance, ListTrie::Node list) const {
        const std::int64_t room = terms_.room(balance);
        const auto fits = [&](std::int64_t k) { return k <= room && k <= terms_.table_max; };
        const auto end_for = [&](std::int64_t k) { return Stake{k > room ? End::loss_limit : End::table_limit, list, k, 0}; };
        const std::int64_t k = asked(list);
        if (fits(k)) return {End::none, list, k, k};
        switch (terms_.when_short) {
            case WhenShort::stop:
                return end_for(k);
            case WhenShort::cap: {
                const std::int64_t most = std::min({k, room, terms_.table_max});
                if (most < 1) return {room < 1 ? End::loss_limit : End::table_limit, list, k, 0};
                return {End::none, list, k, most};
            }
            case WhenShort::restart: {
                const std::int64_t k0 = asked(start_);
                if (fits(k0)) return {End::none, start_, k0, k0};
                return end_for(k0);
            }
        }
        return end_for(k);
    }

    // Every state reachable from the start, which goes on.
    void from(const Stake& start) {
        add(0, start);
        std::uint32_t until_tick = tick_every;
        for (std::size_t walked = 0; walked < pending_.size();) {  // it grows while it is walked
            if (--until_tick == 0) {
                until_tick = tick_every;
                tick_(c_.table.size(), 2 * std::max<std::uint64_t>(c_.table.size(), max_states_ / 64));
            }
            const std::uint32_t v = pending_[walked++];
            const std::int64_t balance = balance_of(c_.table.key(v));
            const Stake here = place(balance, list_of(c_.table.key(v)));
            for (const bool won : {true, false}) {
                const std::int64_t to = won ? balance + here.stake * terms_.pays : balance - here.stake;
                c_.next[v][won ? 0 : 1] = target(to, after(here, won));
            }
        }
        std::vector<std::uint32_t>().swap(pending_);
    }

    ListTrie::Node start() const noexcept { return start_; }

private:
    std::int64_t asked(ListTrie::Node list) const noexcept {
        return lists_.length(list) == 1 ? lists_.first(list) : lists_.first(list) + lists_.last(list);
    }

    // The list after a spin: both ends crossed off (the only number, when one) on a win of
    // Labouchère or a loss of the reverse, the stake asked appended otherwise; emptied, the
    // starting list again.
    ListTrie::Node after(const Stake& bet, bool won) {
        if (won != (system_ == ListSystem::labouchere)) return lists_.append(bet.list, std::min(bet.asked, beyond_));
        const ListTrie::Node rest =
            lists_.length(bet.list) == 1 ? ListTrie::empty : lists_.without_first(lists_.parent(bet.list));
        return rest == ListTrie::empty ? start_ : rest;
    }

    std::uint64_t key(std::int64_t balance, ListTrie::Node list) const noexcept {
        return (static_cast<std::uint64_t>(balance - terms_.floor + 1) << 32) | list;
    }
    std::int64_t balance_of(std::uint64_t key) const noexcept {
        return static_cast<std::int64_t>(key >> 32) + terms_.floor - 1;
    }
    static ListTrie::Node list_of(std::uint64_t key) noexcept { return static_cast<ListTrie::Node>(key); }

    std::uint32_t target(std::int64_t balance, ListTrie::Node list) {
        if (balance >= terms_.target) return end(balance, End::goal);
        const Stake bet = place(balance, list);
        if (bet.end != End::none) return end(balance, bet.end);
        return add(balance, bet);
    }

    std::uint32_t end(std::int64_t balance, End how) {
        const auto [at, added] = end_numbers_.try_emplace({balance, how}, static_cast<std::uint32_t>(c_.ends.size()));
        if (added) c_.ends.emplace_back(balance, how);
        return ends_flag | at->second;
    }

    std::uint32_t add(std::int64_t balance, const Stake& bet) {
        bool added = false;
        const std::uint32_t id = c_.table.insert(key(balance, bet.list), added);
        if (added) {
            if (c_.table.size() > max_states_) throw TooManyStates(max_states_);
            c_.stake.push_back(static_cast<std::uint32_t>(bet.stake));
            c_.next.push_back({0, 0});
            pending_.push_back(id);
        }
        return id;
    }

    ListSystem system_;
    const Terms& terms_;
    FoundChain& c_;
    std::uint64_t max_states_;
    const Tick& tick_;
    std::int64_t beyond_;
    ListTrie lists_;
    ListTrie::Node start_ = ListTrie::empty;
    std::vector<std::uint32_t> pending_;
    std::map<std::pair<std::int64_t, End>, std::uint32_t> end_numbers_;
};

}  // namespace

std::optional<ListSystem> list_system_named(std::string_view name) {
    for (const auto& [n, s] : list_system_table)
        if (n == name) return s;
    return std::nullopt;
}

std::string list_system_names() {
    std::string out;
    for (const auto& [n, s] : list_system_table) {
        if (!out.empty()) out += ", ";
        out += '"';
        out += n;
        out += '"';
    }
    return out;
}

std::string endless_list(ListSystem system, const Terms& terms) {
    // Past the table's limit T the stake placed stays at T while the list asks more. On a bet
    // paying p >= 2 to 1, one win and p losses leave the balance where it was and Labouchère's
    // list as long (p = 2) or longer, its last number larger each time: no end to its lists.
    // That loop needs room for (p + 1)·T below the goal; (p + 2)·T leaves it reachable from
    // anywhere by stakes of T or less. Below that, the cap on the states decides.
    const std::int64_t limit = terms.table_max;
    if (system != ListSystem::labouchere || terms.when_short != WhenShort::cap || terms.pays < 2 || limit < 1 ||
        limit > terms.largest_room() / (terms.pays + 2) || terms.room(0) < 1)
        return {};
    return R"(labouchere with when_short="cap" has no end to its progression here: under a table limit of )" +
           std::to_string(limit) + " base units a bet paying " + std::to_string(terms.pays) +
           R"( to 1 lets its list grow for good while the balance stays in range; choose when_short="stop" or "restart", )"
           "an even-money bet, or a table limit of at least the loss limit plus the goal";
}

Size list_size(ListSystem, const Terms& terms, const std::vector<std::int64_t>&,
               std::uint64_t max_states) {
    // Bytes a solve holds per state, measured as peak resident memory less the import's over
    // the states: with "stop" the chain has no cycles, 102 to 147 bytes a state on games of
    // 44,000 to 279,000 states (a trie node and the walk's arrays); with "cap" or "restart"
    // the series feed one another and the sparse LU's fill grows faster than the states, 170
    // to 5,430 bytes a state on games of 3,000 to 30,000 (the most at the most states).
    const std::uint64_t per_state = terms.when_short == WhenShort::stop ? 160 : 5600;
    constexpr std::uint64_t end_entry = 64;
    Size size;
    if (terms.target <= 0) return size;
    if (terms.target - terms.floor > widest_system_range) throw TooWide(widest_system_range);
    const auto range = static_cast<std::uint64_t>(terms.target - terms.floor);
    size.states = max_states;
    size.levels = range;  // a series starts at one balance each
    size.largest_level = max_states;
    const std::uint64_t most = ~std::uint64_t{0};
    const std::uint64_t states_bytes = max_states > most / per_state ? most : max_states * per_state;
    const std::uint64_t ends_bytes = 3 * range * end_entry;
    size.bytes = states_bytes > most - ends_bytes ? most : states_bytes + ends_bytes;
    return size;
}

FoundList find_list_chain(ListSystem system, const Terms& terms, const std::vector<std::int64_t>& start_list,
                          std::uint64_t max_states, const Tick& tick) {
    FoundList found;
    if (terms.target <= 0) {
        found.ended = End::goal;
        return found;
    }
    // The explorer's lists go with it: what is found needs none of them.
    Explorer explorer(system, terms, start_list, found.chain, max_states, tick);
    const Stake start = explorer.place(0, explorer.start());
    found.ended = start.end;
    if (start.end == End::none) explorer.from(start);
    return found;
}

Figures solve_list_system(ListSystem system, const Terms& terms, const std::vector<std::int64_t>& start_list,
                          const Money& money, std::uint64_t max_states, const Tick& tick) {
    FoundList found = find_list_chain(system, terms, start_list, max_states, tick);
    if (found.ended != End::none) return ended_at_start(found.ended, money);
    return solve_found(found.chain, terms.win_chance(), money, tick);
}

}  // namespace odds::systems
