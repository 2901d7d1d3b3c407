// Objects kept across calls belong to the interpreter that made them. A host may finalize
// its interpreter and start another in the same process; nothing of the first may reach
// the second, so every such object is kept here, released when its interpreter is torn
// down and never handed to a later one.
#pragma once

#include <cstdint>

#include "frame/handle.hpp"

namespace frame {

namespace detail {
// Moves on when the loading interpreter is torn down and again when the next one loads.
extern std::uint64_t current_generation;
}  // namespace detail

// A strong reference kept across calls for the running interpreter. Only for objects of
// static storage duration: once it has kept something it stays on the process's list of
// kept references.
class Kept {
public:
    constexpr Kept() noexcept = default;
    Kept(const Kept&) = delete;
    Kept(Kept&&) = delete;
    Kept& operator=(const Kept&) = delete;
    Kept& operator=(Kept&&) = delete;
    ~Kept() = default;

    // The kept object (borrowed), or nullptr when none is kept for the running interpreter.
    PyObject* get() const noexcept {
        return generation_ == detail::current_generation ? object_ : nullptr;
    }
    // Keeps the new reference `object`, releasing what was kept before.
    void keep(PyObject* object) noexcept;

private:
    friend void release_kept_objects() noexcept;

    PyObject* object_ = nullptr;
    std::uint64_t generation_ = 0;
    Kept* next_ = nullptr;
    bool listed_ = false;
};

// Releases every kept object; runs while the interpreter that made them is torn down and
// can still release objects. What is kept afterwards, during the rest of the teardown, is
// never handed out again.
void release_kept_objects() noexcept;

// Marks the start of the next interpreter that loads the module.
void start_kept_generation() noexcept;

}  // namespace frame
