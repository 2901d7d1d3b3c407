// The states met so far, numbered in the order they are found: their packed keys in one
// array, and an open-addressing index of 32-bit numbers over it (about 7 bytes a state).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace odds {

class StateTable {
public:
    static constexpr std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();

    explicit StateTable(std::size_t expected = 0) {
        keys_.reserve(expected);
        std::size_t capacity = 1024;
        while (capacity * 5 < expected * 8) capacity *= 2;  // room for a load of 5/8
        slots_.assign(capacity, absent);
    }

    std::size_t size() const noexcept { return keys_.size(); }
    std::uint64_t key(std::uint32_t id) const noexcept { return keys_[id]; }

    std::uint32_t find(std::uint64_t key) const noexcept {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            const std::uint32_t id = slots_[i];
            if (id == absent || keys_[id] == key) return id;
        }
    }

    // The number of `key`, added at the end when new; `added` tells which.
    std::uint32_t insert(std::uint64_t key, bool& added) {
        if ((keys_.size() + 1) * 8 > slots_.size() * 5) grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash(key) & mask;
        for (;; i = (i + 1) & mask) {
            const std::uint32_t id = slots_[i];
            if (id == absent) break;
            if (keys_[id] == key) {
                added = false;
                return id;
            }
        }
        const auto id = static_cast<std::uint32_t>(keys_.size());
        keys_.push_back(key);
        slots_[i] = id;
        added = true;
        return id;
    }

    // Frees the index; keys stay readable, finding no longer works.
    void drop_index() { std::vector<std::uint32_t>().swap(slots_); }

private:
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
        std::vector<std::uint32_t> bigger(slots_.size() * 2, absent);
        const std::size_t mask = bigger.size() - 1;
        for (std::uint32_t id = 0; id < keys_.size(); ++id) {
            std::size_t i = hash(keys_[id]) & mask;
            while (bigger[i] != absent) i = (i + 1) & mask;
            bigger[i] = id;
        }
        slots_.swap(bigger);
    }

    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> slots_;
};

}  // namespace odds
