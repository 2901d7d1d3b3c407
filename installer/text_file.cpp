#include "installer/text_file.hpp"

#include <new>
#include <utility>

#include "frame/namespace.hpp"

namespace installer {
namespace {

using frame::check;
using frame::Name;
using frame::PyError;
using frame::Ref;

// Stores the pending error of a failed step (a PyError, or bad_alloc turned into
// MemoryError) so that clean-up can run before it is raised again.
template <class Step>
Ref pending_error_of(Step&& step) {
    try {
        step();
        return Ref();
    } catch (const PyError&) {
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    }
    return Ref::steal(PyErr_GetRaisedException());
}

[[noreturn]] void raise_again(Ref error) {
    PyErr_SetRaisedException(error.release());
    throw PyError{};
}

// Runs `use(file)` and then closes the file on every path, as a `with` block does:
// an error of close() wins, with the earlier error as its context.
template <class Use>
Ref use_then_close(PyObject* file, Use&& use) {
    Ref result;
    Ref error = pending_error_of([&] { result = use(file); });
    Ref closed = Ref::steal(PyObject_CallMethod(file, "close", nullptr));
    if (!closed) {
        if (error) {
            Ref raised = Ref::steal(PyErr_GetRaisedException());
            PyException_SetContext(raised.get(), error.release());
            raise_again(std::move(raised));
        }
        throw PyError{};
    }
    if (error) raise_again(std::move(error));
    return result;
}

// `open(path[, mode])` with the `open` that module-level code sees.
Ref open_file(PyObject* path, const char* mode = nullptr) {
    static const Name open_name("open");
    Ref open = frame::global(open_name);
    if (mode == nullptr) return Ref::take(PyObject_CallOneArg(open.get(), path));
    Ref mode_text = Ref::take(PyUnicode_FromString(mode));
    PyObject* args[] = {path, mode_text.get()};
    return Ref::take(PyObject_Vectorcall(open.get(), args, 2, nullptr));
}

Ref call_method(PyObject* object, const char* method) {
    return Ref::take(PyObject_CallMethod(object, method, nullptr));
}

Ref call_method(PyObject* object, const char* method, PyObject* argument) {
    return Ref::take(PyObject_CallMethod(object, method, "O", argument));
}

Ref call_method(PyObject* object, const char* method, PyObject* first, PyObject* second) {
    return Ref::take(PyObject_CallMethod(object, method, "OO", first, second));
}

struct Temporary {
    Ref path;
    Ref file;
};

// Creates a new file beside `target` for writing, exclusively (an existing file or a
// planted link under the same name is never opened), in the interpreter's text mode.
Temporary create_temporary(PyObject* os, PyObject* os_path, PyObject* target) {
    constexpr int attempts = 100;
    Ref folder = call_method(os_path, "dirname", target);
    Ref name = call_method(os_path, "basename", target);
    Ref pid = call_method(os, "getpid");
    for (int attempt = 0;; ++attempt) {
        Ref temp_name = Ref::take(PyUnicode_FromFormat(".%U.%S.%d.tmp", name.get(), pid.get(), attempt));
        Ref temp_path = call_method(os_path, "join", folder.get(), temp_name.get());
        Ref opened;
        Ref error = pending_error_of([&] { opened = open_file(temp_path.get(), "x"); });
        if (!error) return {std::move(temp_path), std::move(opened)};
        if (attempt + 1 == attempts || !PyErr_GivenExceptionMatches(error.get(), PyExc_FileExistsError))
            raise_again(std::move(error));
    }
}

// Removes the temporary file while a failure is pending; the failure stays the one raised.
[[noreturn]] void remove_keeping_error(PyObject* os, PyObject* temp_path) {
    Ref error = Ref::steal(PyErr_GetRaisedException());
    Ref removed = Ref::steal(PyObject_CallMethod(os, "remove", "O", temp_path));
    if (!removed) {
        Ref removal_error = Ref::steal(PyErr_GetRaisedException());
        // An interrupt during the clean-up is not swallowed.
        if (!PyErr_GivenExceptionMatches(removal_error.get(), PyExc_Exception)) {
            PyException_SetContext(removal_error.get(), error.release());
            raise_again(std::move(removal_error));
        }
    }
    raise_again(std::move(error));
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
    Ref target = call_method(os_path.get(), "realpath", path);
    // A file that could not be opened for writing in place is refused just the same.
    Ref probe = open_file(target.get(), "a");
    call_method(probe.get(), "close");
    Ref status = call_method(os.get(), "stat", target.get());
    Ref st_mode = Ref::take(PyObject_GetAttrString(status.get(), "st_mode"));
    Ref permission_mask = Ref::take(PyLong_FromLong(07777));
    Ref permissions = Ref::take(PyNumber_And(st_mode.get(), permission_mask.get()));

    Temporary temp = create_temporary(os.get(), os_path.get(), target.get());
    Ref error = pending_error_of([&] {
        use_then_close(temp.file.get(), [&](PyObject* f) {
            call_method(f, "writelines", pieces);
            call_method(f, "flush");
            // Flushed to the disk before it replaces the original, so a full disk shows here.
            Ref descriptor = call_method(f, "fileno");
            return call_method(os.get(), "fsync", descriptor.get());
        });
        call_method(os.get(), "chmod", temp.path.get(), permissions.get());
        call_method(os.get(), "replace", temp.path.get(), target.get());
    });
    if (error) {
        PyErr_SetRaisedException(error.release());
        remove_keeping_error(os.get(), temp.path.get());
    }
}

}  // namespace installer
