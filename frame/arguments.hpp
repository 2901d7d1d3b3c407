// Positional-or-keyword argument binding for METH_VARARGS | METH_KEYWORDS functions,
// with the interpreter's usual TypeError messages.
#pragma once

#include <array>
#include <cstddef>

#include "frame/handle.hpp"

namespace frame {

// Fills `out` (borrowed references) with the arguments for `names`, all required.
// Throws PyError with a TypeError set when the call does not bind.
void bind_arguments(const char* function, const char* const* names, std::size_t count,
                    PyObject* args, PyObject* kwargs, PyObject** out);

template <std::size_t N>
struct Arguments {
    std::array<PyObject*, N> values{};
    // cppcheck-suppress CastIntegerToAddressAtReturn ; it does not see the array's element type
    PyObject* operator[](std::size_t i) const { return values[i]; }
};

// Binds the call to the parameter list `names` (N parameter names, all required).
template <std::size_t N>
Arguments<N> bind(const char* function, const char* const (&names)[N], PyObject* args,
                  PyObject* kwargs) {
    Arguments<N> bound;
    bind_arguments(function, names, N, args, kwargs, bound.values.data());
    return bound;
}

}  // namespace frame
