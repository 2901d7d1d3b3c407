// Anchored line insertion: a snippet goes in next to the first line of a file that
// contains an anchor text. Failures are reported by one printed line, never raised.
#pragma once

#include <cstddef>

#include "frame/function_spec.hpp"
#include "frame/handle.hpp"

namespace installer {

// Where the snippet lands relative to the anchor line.
enum class Placement : std::size_t {
    after_line,         // right after the anchor text, the anchor line's line end removed
    after_two_lines,    // after a copy of the one line that follows the anchor line
    after_three_lines,  // after copies of the three lines that follow it (none if fewer follow)
};

// One insertion. Every Exception is reported as one "An error occurred: " line and the
// call returns normally; an interrupt or exit throws PyError with it pending.
void insert_reporting(Placement placement, PyObject* file_path, PyObject* code_to_add,
                      PyObject* target_line);

// The module-level functions (METH_VARARGS | METH_KEYWORDS); each returns None.
PyObject* add_code_after_line(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* add_code_after_two_lines(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* add_code_after_three_lines(PyObject* self, PyObject* args, PyObject* kwargs);

// The module's functions, in the order they are bound, which is the order of Placement.
inline constexpr frame::FunctionSpec functions[] = {
    {"add_code_after_line", {"file_path", "code_to_add", "target_line"}, add_code_after_line},
    {"add_code_after_two_lines", {"file_path", "code_to_add", "target_line"}, add_code_after_two_lines},
    {"add_code_after_three_lines", {"file_path", "code_to_add", "target_line"},
     add_code_after_three_lines},
};

}  // namespace installer
