// The Python error for each C++ exception that reaches the boundary of a function the
// interpreter calls.
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>

#include "frame/handle.hpp"

namespace frame {
namespace {

// Sets `type` with the exception's own text (bytes that are not UTF-8 replaced).
void set_with_text(PyObject* type, const char* what) noexcept {
    PyObject* message = PyUnicode_DecodeUTF8(what, static_cast<Py_ssize_t>(std::strlen(what)), "replace");
    if (message == nullptr) return;  // the decoding's own error (a MemoryError) stays set
    PyErr_SetObject(type, message);
    Py_DECREF(message);
}

// Sets the error for `exception`, which is not a PyError. Derived kinds come before their
// bases.
void set_for(const std::exception_ptr& exception) noexcept {
    try {
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::invalid_argument& e) {
        set_with_text(PyExc_ValueError, e.what());
    } catch (const std::domain_error& e) {
        set_with_text(PyExc_ValueError, e.what());
    } catch (const std::out_of_range& e) {
        set_with_text(PyExc_IndexError, e.what());
    } catch (const std::length_error& e) {
        set_with_text(PyExc_OverflowError, e.what());
    } catch (const std::overflow_error& e) {
        set_with_text(PyExc_OverflowError, e.what());
    } catch (const std::range_error& e) {
        set_with_text(PyExc_OverflowError, e.what());
    } catch (const std::underflow_error& e) {
        set_with_text(PyExc_ArithmeticError, e.what());
    } catch (const std::system_error& e) {
        set_with_text(PyExc_OSError, e.what());
    } catch (const std::exception& e) {
        set_with_text(PyExc_RuntimeError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_SystemError, "an unknown C++ exception reached the interpreter");
    }
}

// Sets the error for `exception`; an error that was pending already becomes the context of
// the new one.
void set_in_context(const std::exception_ptr& exception) noexcept {
    PyObject* earlier = PyErr_GetRaisedException();
    set_for(exception);
    if (earlier == nullptr) return;
    PyObject* raised = PyErr_GetRaisedException();
    if (raised == nullptr) {
        PyErr_SetRaisedException(earlier);
        return;
    }
    PyException_SetContext(raised, earlier);  // takes `earlier`
    PyErr_SetRaisedException(raised);
}

}  // namespace

void set_error_from_exception() noexcept {
    const std::exception_ptr exception = std::current_exception();
    try {
        std::rethrow_exception(exception);
    } catch (const PyError&) {
        // It carries the pending error itself.
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "an error was signalled without a Python exception set");
    } catch (...) {
        set_in_context(exception);
    }
}

}  // namespace frame
