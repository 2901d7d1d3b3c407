#include "installer/insertion.hpp"

#include "frame/arguments.hpp"
#include "frame/namespace.hpp"
#include "frame/objects.hpp"
#include "installer/text_file.hpp"

namespace installer {
namespace {

using frame::check;
using frame::Ref;

// How many of the lines after the anchor line are copied ahead of the snippet: all of
// them when that many follow, otherwise none.
Py_ssize_t copied_line_count(Placement placement) {
    switch (placement) {
        case Placement::after_line:
            return 0;
        case Placement::after_two_lines:
            return 1;
        case Placement::after_three_lines:
            return 3;
    }
    return 0;
}

// `line.rstrip("\n")`.
Ref without_line_end(PyObject* line) {
    if (!PyUnicode_CheckExact(line)) return frame::call_method(line, "rstrip", {frame::text("\n").get()});
    const Py_ssize_t length = PyUnicode_GET_LENGTH(line);
    Py_ssize_t end = length;
    while (end > 0 && PyUnicode_READ_CHAR(line, end - 1) == '\n') --end;
    if (end == length) return Ref::borrow(line);
    return Ref::take(PyUnicode_Substring(line, 0, end));
}

Ref empty_text() { return Ref::take(PyUnicode_FromStringAndSize(nullptr, 0)); }

void insert(Placement placement, PyObject* file_path, PyObject* code_to_add, PyObject* target_line) {
    Ref path = text_path(file_path);
    // A tuple of our own: no code run during the pass can change the lines under it.
    Ref lines = Ref::take(PySequence_Tuple(read_lines(path.get()).get()));
    const Py_ssize_t count = PyTuple_GET_SIZE(lines.get());
    const Py_ssize_t copied = copied_line_count(placement);

    Ref new_lines = frame::list_of({});
    bool found = false;
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* line = PyTuple_GET_ITEM(lines.get(), i);
        const bool anchor = check(PySequence_Contains(line, target_line)) == 1 && !found;
        if (anchor && placement == Placement::after_line) {
            check(PyList_Append(new_lines.get(), without_line_end(line).get()));
        } else {
            check(PyList_Append(new_lines.get(), line));
        }
        if (!anchor) continue;
        if (i + copied < count) {
            for (Py_ssize_t j = 1; j <= copied; ++j)
                check(PyList_Append(new_lines.get(), PyTuple_GET_ITEM(lines.get(), i + j)));
        }
        check(PyList_Append(new_lines.get(), code_to_add));
        found = true;
    }
    if (!found) {
        Ref anchor_text = Ref::take(PyObject_Format(target_line, empty_text().get()));
        Ref message = Ref::take(PyUnicode_FromFormat(
            "Target line '%U' not found in file. Code not added.", anchor_text.get()));
        frame::print(message.get());
        return;
    }
    replace_content(path.get(), new_lines.get());
}

// Prints `error`, an Exception, as one line; anything else (an interrupt, an exit) is
// raised again.
void report(Ref error) {
    if (!PyErr_GivenExceptionMatches(error.get(), PyExc_Exception)) frame::raise(std::move(error));
    Ref failure = frame::error_of([&] {
        Ref description = Ref::take(PyObject_Format(error.get(), empty_text().get()));
        Ref line = Ref::take(PyUnicode_FromFormat("An error occurred: %U", description.get()));
        frame::print(line.get());
    });
    // A failure while reporting is raised with the reported error as its context.
    if (failure) frame::raise(std::move(failure), std::move(error));
}

PyObject* entry(Placement placement, PyObject* args, PyObject* kwargs) {
    return frame::guarded([&] {
        const auto bound = frame::bind(functions[static_cast<std::size_t>(placement)], args, kwargs);
        // Held for the call: the arguments may be borrowed from a dictionary the caller still owns.
        Ref file_path = Ref::borrow(bound[0]);
        Ref code_to_add = Ref::borrow(bound[1]);
        Ref target_line = Ref::borrow(bound[2]);
        insert_reporting(placement, file_path.get(), code_to_add.get(), target_line.get());
        return Ref::borrow(Py_None);
    });
}

}  // namespace

void insert_reporting(Placement placement, PyObject* file_path, PyObject* code_to_add,
                      PyObject* target_line) {
    Ref error = frame::error_of([&] { insert(placement, file_path, code_to_add, target_line); });
    if (error) report(std::move(error));
}

PyObject* add_code_after_line(PyObject*, PyObject* args, PyObject* kwargs) {
    return entry(Placement::after_line, args, kwargs);
}

PyObject* add_code_after_two_lines(PyObject*, PyObject* args, PyObject* kwargs) {
    return entry(Placement::after_two_lines, args, kwargs);
}

PyObject* add_code_after_three_lines(PyObject*, PyObject* args, PyObject* kwargs) {
    return entry(Placement::after_three_lines, args, kwargs);
}

}  // namespace installer
