// Name lookups through the module's namespace at the moment of use, as module-level
// Python code does them (the namespace, then the built-ins), and a cheap way to know
// that a name still holds the module's own object.
#pragma once

#include <cstdint>

#include "frame/handle.hpp"

namespace frame {

// Starts watching `dict`: any change to it bumps namespace_epoch().
void watch_namespace(PyObject* dict);
// Also watches another dictionary (for example a host module's) with the same watcher.
void watch_dict(PyObject* dict);

// Changes whenever a watched dictionary changes. Values cached under an epoch stay
// valid while the epoch is unchanged.
std::uint64_t namespace_epoch() noexcept;

// An interned name, made once and kept for the process.
class Name {
public:
    explicit constexpr Name(const char* text) noexcept : text_(text) {}
    PyObject* get() const;  // borrowed, interned; throws PyError on failure
    const char* text() const { return text_; }

private:
    const char* text_;
    mutable PyObject* object_ = nullptr;
};

// The value `name` has for module-level code: the namespace, else the built-ins,
// else NameError.
Ref global(const Name& name);

// Whether the namespace binds `name` to `own` right now, answered from a cache that is
// refreshed only when the namespace has changed.
class OwnBinding {
public:
    explicit constexpr OwnBinding(const char* name) noexcept : name_(name) {}
    // Takes the reference `own`, keeping it for the process.
    void set_own(PyObject* own) noexcept {
        Py_XSETREF(own_, own);
        epoch_ = ~std::uint64_t{0};
    }
    bool holds_own() const;

private:
    Name name_;
    PyObject* own_ = nullptr;  // strong reference kept for the process
    mutable std::uint64_t epoch_ = ~std::uint64_t{0};
    mutable bool holds_ = false;
};

// Calls `print(value)` as module-level code would (the name looked up at each call).
void print(PyObject* value);
void print(const char* line);

}  // namespace frame
