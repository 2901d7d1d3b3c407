#include "installer/text_file.hpp"

#include <utility>

#include "frame/namespace.hpp"
#include "frame/objects.hpp"

namespace installer {
namespace {

using frame::call_method;
using frame::Name;
using frame::Ref;

// Runs `use(file)` and then closes the file on every path, as a `with` block does:
// an error of close() wins, with the earlier error as its context.
template <class Use>
Ref use_then_close(PyObject* file, Use&& use) {
    Ref result;
    Ref error = frame::error_of([&] { result = std::forward<Use>(use)(file); });
    Ref close_error = frame::error_of([&] { call_method(file, "close"); });
    if (close_error) frame::raise(std::move(close_error), std::move(error));
    if (error) frame::raise(std::move(error));
    return result;
}

// `open(path[, mode])` with the `open` that module-level code sees.
Ref open_file(PyObject* path, const char* mode = nullptr) {
    static const Name open_name("open");
    Ref open = frame::global(open_name);
    if (mode == nullptr) return frame::call(open.get(), {path});
    Ref mode_text = frame::text(mode);
    return frame::call(open.get(), {path, mode_text.get()});
}

struct Temporary {
    Ref path;
    Ref file;
};

// Creates a new file beside `target` for writing, exclusively (an existing file or a
// planted link under the same name is never opened), in the interpreter's text mode.
Temporary create_temporary(PyObject* os, PyObject* os_path, PyObject* target) {
    constexpr int attempts = 100;
    Ref folder = call_method(os_path, "dirname", {target});
    Ref name = call_method(os_path, "basename", {target});
    Ref pid = call_method(os, "getpid");
    for (int attempt = 0;; ++attempt) {
        Ref temp_name = Ref::take(PyUnicode_FromFormat(".%U.%S.%d.tmp", name.get(), pid.get(), attempt));
        Ref temp_path = call_method(os_path, "join", {folder.get(), temp_name.get()});
        Ref opened;
        Ref error = frame::error_of([&] { opened = open_file(temp_path.get(), "x"); });
        if (!error) return {std::move(temp_path), std::move(opened)};
        if (attempt + 1 == attempts || !PyErr_GivenExceptionMatches(error.get(), PyExc_FileExistsError))
            frame::raise(std::move(error));
    }
}

// Removes the temporary file after `error`, which stays the failure raised.
[[noreturn]] void remove_keeping_error(PyObject* os, PyObject* temp_path, Ref error) {
    Ref removal_error = frame::error_of([&] { call_method(os, "remove", {temp_path}); });
    // An interrupt during the clean-up is not swallowed.
    const bool interrupted = removal_error && !PyErr_GivenExceptionMatches(removal_error.get(), PyExc_Exception);
    // An interrupt is raised with `error` as its context; otherwise `error` alone.
    if (interrupted) std::swap(error, removal_error);
    frame::raise(std::move(error), interrupted ? std::move(removal_error) : Ref{});
}

}  // namespace

Ref text_path(PyObject* file_path) {
    Ref path = Ref::take(PyOS_FSPath(file_path));
    if (PyBytes_Check(path.get())) {
        path = Ref::take(PyUnicode_DecodeFSDefaultAndSize(PyBytes_AS_STRING(path.get()),
                                                          PyBytes_GET_SIZE(path.get())));
    }
    return path;
}

Ref read_lines(PyObject* path) {
    Ref file = open_file(path);
    return use_then_close(file.get(), [](PyObject* f) { return call_method(f, "readlines"); });
}

Ref read_text(PyObject* path) {
    Ref file = open_file(path);
    return use_then_close(file.get(), [](PyObject* f) { return call_method(f, "read"); });
}

void replace_content(PyObject* path, PyObject* pieces) {
    Ref os = Ref::take(PyImport_ImportModule("os"));
    Ref os_path = Ref::take(PyObject_GetAttrString(os.get(), "path"));
    // Through a symbolic link the file it points to is rewritten, as a write in place would.
    Ref target = call_method(os_path.get(), "realpath", {path});
    // A file that could not be opened for writing in place is refused just the same.
    Ref probe = open_file(target.get(), "a");
    call_method(probe.get(), "close");
    Ref status = call_method(os.get(), "stat", {target.get()});
    Ref st_mode = Ref::take(PyObject_GetAttrString(status.get(), "st_mode"));
    Ref permission_mask = frame::integer(07777);
    Ref permissions = Ref::take(PyNumber_And(st_mode.get(), permission_mask.get()));

    Temporary temp = create_temporary(os.get(), os_path.get(), target.get());
    Ref error = frame::error_of([&] {
        use_then_close(temp.file.get(), [&](PyObject* f) {
            call_method(f, "writelines", {pieces});
            call_method(f, "flush");
            // Flushed to the disk before it replaces the original, so a full disk shows here.
            Ref descriptor = call_method(f, "fileno");
            return call_method(os.get(), "fsync", {descriptor.get()});
        });
        call_method(os.get(), "chmod", {temp.path.get(), permissions.get()});
        call_method(os.get(), "replace", {temp.path.get(), target.get()});
    });
    if (error) remove_keeping_error(os.get(), temp.path.get(), std::move(error));
}

}  // namespace installer
