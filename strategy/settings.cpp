// The user's saved form: reading form_data.txt and picking out the two choices.
#include "frame/namespace.hpp"
#include "frame/objects.hpp"
#include "strategy/entry.hpp"

namespace strategy {
namespace {

using frame::call_method;
using frame::Name;
using frame::Ref;

// json.load(f) on the opened file, closing it on every path as a `with` block does.
Ref load_and_close(PyObject* json, PyObject* file) {
    Ref parsed;
    Ref error = frame::error_of([&] { parsed = call_method(json, "load", {file}); });
    Ref close_error = frame::error_of([&] { call_method(file, "close"); });
    // The error of close() wins, with the parse error as its context.
    if (close_error) frame::raise(std::move(close_error), std::move(error));
    if (error) frame::raise(std::move(error));
    return parsed;
}

}  // namespace

PyObject* read_data_from_file(PyObject*, PyObject* file_path) {
    return frame::guarded([&] {
        static const Name os_name("os"), json_name("json"), open_name("open");
        Ref os = frame::global(os_name);
        Ref path = Ref::take(PyObject_GetAttrString(os.get(), "path"));
        Ref size = call_method(path.get(), "getsize", {file_path});
        Ref zero = frame::integer(0);
        if (frame::equals(size.get(), zero.get())) return Ref::borrow(Py_None);

        Ref open = frame::global(open_name);
        Ref file = frame::call(open.get(), {file_path});
        Ref json = frame::global(json_name);
        return load_and_close(json.get(), file.get());
    });
}

PyObject* process_data(PyObject*, PyObject* data) {
    return frame::guarded([&] {
        Ref option = call_method(data, "get", {frame::text("Drifting_Lanterns_option").get()});
        Ref mode = call_method(data, "get", {frame::text("option_menu_mode").get()});
        return Ref::take(PyTuple_Pack(2, option.get(), mode.get()));
    });
}

}  // namespace strategy
