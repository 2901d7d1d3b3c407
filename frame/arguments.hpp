// Positional-or-keyword argument binding for METH_VARARGS | METH_KEYWORDS functions,
// with the interpreter's usual TypeError messages.
#pragma once

#include <array>
#include <cstddef>

#include "frame/function_spec.hpp"
#include "frame/handle.hpp"

namespace frame {

// The arguments of one call (borrowed references), in the order of the parameters.
struct Arguments {
    std::array<PyObject*, FunctionSpec::max_parameters> values{};
    // cppcheck-suppress CastIntegerToAddressAtReturn ; it does not see the array's element type
    PyObject* operator[](std::size_t i) const { return values[i]; }
};

// Binds the call to the parameters of the function `spec`, all required. Throws PyError with a
// TypeError set when the call does not bind.
Arguments bind(const FunctionSpec& spec, PyObject* args, PyObject* kwargs);

}  // namespace frame
