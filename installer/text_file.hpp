// Reading and rewriting the host's front-end files through the interpreter's own text
// I/O (the `open` that module-level code sees: default encoding, strict decoding,
// universal newlines on reading, the platform's line end on writing), so every file
// comes back exactly as Python code would have written it.
#pragma once

#include "frame/handle.hpp"

namespace installer {

// The path as text: str, bytes or os.PathLike. Anything else, an int descriptor
// included, is a TypeError, so that no descriptor of the host is read or closed.
frame::Ref text_path(PyObject* file_path);

// The file's lines (a list of str, each with its LF, the last one maybe without).
frame::Ref read_lines(PyObject* path);

// The file's whole content as one str.
frame::Ref read_text(PyObject* path);

// Replaces the file's content with the pieces of `pieces` (written with writelines).
// The content goes to a new file in the same folder that then takes the original's
// place in one step, with the original's permission bits: a write that fails leaves
// the original byte for byte as it was, and the new file is removed.
void replace_content(PyObject* path, PyObject* pieces);

}  // namespace installer
