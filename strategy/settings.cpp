// The user's saved form: reading form_data.txt and picking out the two choices.
#include "frame/namespace.hpp"
#include "strategy/entry.hpp"

namespace strategy {
namespace {

using frame::check;
using frame::Name;
using frame::PyError;
using frame::Ref;

Ref call_method(PyObject* object, const char* method, PyObject* argument) {
    Ref name = Ref::take(PyUnicode_InternFromString(method));
    PyObject* args[] = {object, argument};
    return Ref::take(PyObject_VectorcallMethod(name.get(), args,
                                               (argument ? 2 : 1) | PY_VECTORCALL_ARGUMENTS_OFFSET,
                                               nullptr));
}

// json.load(f) on the opened file, closing it on every path as a `with` block does.
Ref load_and_close(PyObject* json, PyObject* file) {
    Ref parsed = Ref::steal(PyObject_CallMethod(json, "load", "O", file));
    Ref pending = Ref::steal(PyErr_GetRaisedException());
    Ref closed = Ref::steal(PyObject_CallMethod(file, "close", nullptr));
    if (!closed) {
        if (pending) {
            // The error of close() wins, with the parse error as its context.
            Ref raised = Ref::steal(PyErr_GetRaisedException());
            PyException_SetContext(raised.get(), pending.release());
            PyErr_SetRaisedException(raised.release());
        }
        throw PyError{};
    }
    if (pending) {
        PyErr_SetRaisedException(pending.release());
        throw PyError{};
    }
    return parsed;
}

}  // namespace

PyObject* read_data_from_file(PyObject*, PyObject* file_path) {
    return frame::guarded([&] {
        static const Name os_name("os"), json_name("json"), open_name("open");
        Ref os = frame::global(os_name);
        Ref path = Ref::take(PyObject_GetAttrString(os.get(), "path"));
        Ref size = Ref::take(PyObject_CallMethod(path.get(), "getsize", "O", file_path));
        Ref zero = Ref::take(PyLong_FromLong(0));
        if (check(PyObject_RichCompareBool(size.get(), zero.get(), Py_EQ))) return Ref::borrow(Py_None);

        Ref open = frame::global(open_name);
        Ref file = Ref::take(PyObject_CallOneArg(open.get(), file_path));
        Ref json = frame::global(json_name);
        return load_and_close(json.get(), file.get());
    });
}

PyObject* process_data(PyObject*, PyObject* data) {
    return frame::guarded([&] {
        Ref option = call_method(data, "get", Ref::take(PyUnicode_FromString("Drifting_Lanterns_option")).get());
        Ref mode = call_method(data, "get", Ref::take(PyUnicode_FromString("option_menu_mode")).get());
        return Ref::take(PyTuple_Pack(2, option.get(), mode.get()));
    });
}

}  // namespace strategy
