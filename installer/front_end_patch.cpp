#include "installer/front_end_patch.hpp"

#include "frame/objects.hpp"
#include "installer/insertion.hpp"
#include "installer/snippets.hpp"
#include "installer/text_file.hpp"

namespace installer {
namespace {

using frame::check;
using frame::PyError;
using frame::Ref;

Ref replace_all(PyObject* text, const char* old_text, const char* new_text) {
    Ref from = frame::text(old_text);
    Ref to = frame::text(new_text);
    return Ref::take(PyUnicode_Replace(text, from.get(), to.get(), -1));
}

// Whether the file already holds `code`, every CR LF and lone CR taken as LF (the file is
// read with universal newlines). A file that cannot be read is left to the patch call,
// which reads it again and reports why it cannot.
bool already_holds(PyObject* path, PyObject* code) {
    Ref content;
    try {
        content = read_text(path);
    } catch (const PyError&) {
        if (!PyErr_ExceptionMatches(PyExc_Exception)) throw;
        PyErr_Clear();
        return false;
    }
    Ref normalised = replace_all(replace_all(code, "\r\n", "\n").get(), "\r", "\n");
    return check(PySequence_Contains(content.get(), normalised.get())) == 1;
}

}  // namespace

void patch_front_end(PyObject* page_path, PyObject* script_path, PyObject* const (&codes)[4]) {
    for (const PatchCall& call : patch_calls) {
        PyObject* path = call.file == FrontEndFile::page ? page_path : script_path;
        PyObject* code = codes[call.snippet];
        if (already_holds(path, code)) continue;
        const std::string anchor_text = layout(call.anchor);
        Ref anchor = Ref::take(PyUnicode_FromStringAndSize(anchor_text.data(),
                                                           static_cast<Py_ssize_t>(anchor_text.size())));
        insert_reporting(call.placement, path, code, anchor.get());
    }
}

}  // namespace installer
