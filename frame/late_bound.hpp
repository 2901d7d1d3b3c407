// A name that module-level code looks up at each use: the module's namespace, then the
// built-ins, optionally followed by one attribute of what the name holds
// (`Percentages.spin_wheel`). What it resolves to is kept while no watched dictionary has
// changed, so a use in a hot loop costs a comparison; and while it resolves to our own
// object, callers may run our C++ in place of the call.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "frame/handle.hpp"
#include "frame/kept.hpp"
#include "frame/namespace.hpp"

namespace frame {

class LateBound {
public:
    explicit constexpr LateBound(const char* name, const char* attribute = nullptr) noexcept
        : name_(name), attribute_(attribute == nullptr ? "" : attribute), has_attribute_(attribute != nullptr) {}

    // Our own object for the name, kept for the running interpreter (takes the reference).
    void set_own(PyObject* own) noexcept {
        own_.keep(own);
        epoch_ = stale;
    }

    // Whether the name resolves to our own object right now.
    bool holds_own() const {
        if (epoch_ != namespace_epoch()) refresh();
        PyObject* own = own_.get();
        return own != nullptr && value_ == own;
    }

    // What the name resolves to right now.
    Ref current() const {
        if (epoch_ != namespace_epoch()) refresh();
        // A module's class can be reassigned without touching any dictionary.
        if (value_ != nullptr && (holder_ == nullptr || Py_IS_TYPE(holder_, &PyModule_Type)))
            return Ref::borrow(value_);
        return look_up();
    }

    // Calls what the name resolves to right now with `args`, positionally.
    Ref call(std::initializer_list<PyObject*> args) const {
        const Ref function = current();
        return Ref::take(PyObject_Vectorcall(function.get(), args.begin(), args.size(), nullptr));
    }

private:
    static constexpr std::uint64_t stale = ~std::uint64_t{0};

    // Works out what can be kept: the namespace's entry for the name, or for an attribute
    // the entry of an exact module's own dictionary (which is then watched as well).
    void refresh() const;
    // The full lookup, as Python code does it, running whatever that runs.
    Ref look_up() const;

    Name name_;
    Name attribute_;
    bool has_attribute_;
    Kept own_;
    // Borrowed: while the epoch is unchanged the watched bindings keep them alive.
    mutable std::uint64_t epoch_ = stale;
    mutable PyObject* value_ = nullptr;   // the value kept, or nullptr when none is
    mutable PyObject* holder_ = nullptr;  // the module whose attribute value_ is
};

}  // namespace frame
