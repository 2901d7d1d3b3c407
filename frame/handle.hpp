// Owning and borrowed handles over PyObject*, and the C++ exception that carries
// "a Python exception is set" through C++ frames up to the function boundary.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace frame {

// Thrown when a Python exception has been set; the entry point returns NULL.
struct PyError {};

// Throws PyError when `p` is NULL (the callee set the exception).
inline PyObject* check(PyObject* p) {
    if (p == nullptr) throw PyError{};
    return p;
}
inline int check(int rc) {
    if (rc < 0) throw PyError{};
    return rc;
}

// A strong reference, released on destruction. The by-value assignment serves copying and
// moving alike.
class Ref {  // NOLINT(cppcoreguidelines-special-member-functions)
public:
    Ref() noexcept = default;
    // Takes ownership of a new reference.
    static Ref steal(PyObject* p) noexcept { return Ref(p); }
    // Takes ownership, throwing PyError when the call that produced `p` failed.
    static Ref take(PyObject* p) { return Ref(check(p)); }
    // Adds a reference to a borrowed pointer.
    static Ref borrow(PyObject* p) noexcept {
        Py_XINCREF(p);
        return Ref(p);
    }

    Ref(const Ref& o) noexcept : p_(o.p_) { Py_XINCREF(p_); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ref() { Py_XDECREF(p_); }

    PyObject* get() const noexcept { return p_; }
    // Hands the reference to the caller.
    PyObject* release() noexcept { return std::exchange(p_, nullptr); }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept { Py_CLEAR(p_); }

private:
    explicit Ref(PyObject* p) noexcept : p_(p) {}
    PyObject* p_ = nullptr;
};

// Sets the Python error that stands for the C++ exception being handled; only to be
// called from a catch block. A PyError keeps its pending error (a SystemError when none is
// pending); std::bad_alloc becomes a MemoryError, any other std::exception a Python error
// of its kind with its what(), and anything else a SystemError. A Python error pending
// before such an exception becomes the context of the new one.
void set_error_from_exception() noexcept;

// Runs `body` and turns any exception into the C API's NULL return with a Python error
// set: no C++ exception leaves a function that the interpreter calls.
template <class F>
PyObject* guarded(F&& body) noexcept {
    try {
        return std::forward<F>(body)().release();
    } catch (const PyError&) {
        return nullptr;  // the common case, its error already set
    } catch (...) {
        set_error_from_exception();
        return nullptr;
    }
}

}  // namespace frame
