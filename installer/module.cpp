// Add_strategy_Drifting_Lanterns: the installer module's init export and its exec steps.
#include "frame/module_frame.hpp"

namespace installer {
namespace {

void exec_body(PyObject*) {}

const frame::ModuleDescription g_description = {"Add_strategy_Drifting_Lanterns", exec_body};

}  // namespace
}  // namespace installer

PyMODINIT_FUNC PyInit_Add_strategy_Drifting_Lanterns() {
    return frame::init_module(installer::g_description);
}
