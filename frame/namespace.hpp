// Name lookups through the module's namespace at the moment of use, as module-level
// Python code does them (the namespace, then the built-ins), and the watcher that tells
// when what was looked up may have changed.
#pragma once

#include <cstdint>

#include "frame/handle.hpp"
#include "frame/kept.hpp"

namespace frame {

// Starts watching `dict`: any change to it bumps namespace_epoch().
void watch_namespace(PyObject* dict);
// Also watches another dictionary (for example a host module's) with the same watcher.
void watch_dict(PyObject* dict);

namespace detail {
inline std::uint64_t epoch = 0;
}  // namespace detail

// Changes whenever a watched dictionary changes. Values cached under an epoch stay
// valid while the epoch is unchanged.
inline std::uint64_t namespace_epoch() noexcept { return detail::epoch; }

// The interpreter that registered the watcher is torn down: its watcher and the
// dictionaries it watched are gone, so the next interpreter registers its own, and every
// value cached under an earlier epoch is stale.
void forget_watcher() noexcept;

// An interned name, made once per interpreter.
class Name {
public:
    explicit constexpr Name(const char* text) noexcept : text_(text) {}
    PyObject* get() const;  // borrowed, interned; throws PyError on failure
    const char* text() const { return text_; }

private:
    const char* text_;
    mutable Kept object_;
};

// The value `name` has for module-level code: the namespace, else the built-ins,
// else NameError.
Ref global(const Name& name);

// Calls `print(value)` as module-level code would (the name looked up at each call).
void print(PyObject* value);
void print(const char* line);

}  // namespace frame
