// The installer's run at import: the four patch calls on the host's front end.
#pragma once

#include "frame/handle.hpp"

namespace installer {

// Makes the patch calls in order, each reporting its own failure. A call whose snippet
// its file already holds (line ends aside) is skipped, so that every start of the host
// does not add the strategy to its front end once more.
void patch_front_end(PyObject* page_path, PyObject* script_path, PyObject* const (&codes)[4]);

}  // namespace installer
