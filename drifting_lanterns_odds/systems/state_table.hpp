// The states met so far, numbered in the order they are found: their packed keys in one
// array, and an open-addressing index whose slots hold the key beside its number, so that
// a look-up costs one cache miss. No state's key is 0 (the packer keeps it above 0): 0
// marks an empty slot. A system's chain has no level to index densely, so it keeps this.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace odds::systems {

class StateTable {
public:
    static constexpr std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();

    explicit StateTable(std::size_t expected = 0) {
        keys_.reserve(expected);
        std::size_t capacity = 1024;
        while (capacity * 5 < expected * 8) capacity *= 2;  // room for a load of 5/8
        slots_.assign(capacity, Slot{});
    }

    std::size_t size() const noexcept { return keys_.size(); }
    std::uint64_t key(std::uint32_t id) const noexcept { return keys_[id]; }

    // The number of `key`, added at the end when new; `added` tells which.
    std::uint32_t insert(std::uint64_t key, bool& added) {
        if ((keys_.size() + 1) * 8 > slots_.size() * 5) grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash(key) & mask;
        for (; slots_[i].key != 0; i = (i + 1) & mask) {
            if (slots_[i].key == key) {
                added = false;
                return slots_[i].id;
            }
        }
        const auto id = static_cast<std::uint32_t>(keys_.size());
        keys_.push_back(key);
        slots_[i] = Slot{key, id};
        added = true;
        return id;
    }

    // Frees the index; keys stay readable, finding no longer works.
    void drop_index() { std::vector<Slot>().swap(slots_); }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t id = absent;
    };

    static std::size_t hash(std::uint64_t x) noexcept {
        // splitmix64's finaliser: neighbouring keys spread over the whole table.
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebULL;
        x ^= x >> 31;
        return static_cast<std::size_t>(x);
    }

    void grow() {
        std::vector<Slot> bigger(slots_.size() * 2);
        const std::size_t mask = bigger.size() - 1;
        for (const Slot& s : slots_) {
            if (s.key == 0) continue;
            std::size_t i = hash(s.key) & mask;
            while (bigger[i].key != 0) i = (i + 1) & mask;
            bigger[i] = s;
        }
        slots_.swap(bigger);
    }

    std::vector<std::uint64_t> keys_;
    std::vector<Slot> slots_;
};

}  // namespace odds::systems
