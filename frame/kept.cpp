#include "frame/kept.hpp"

namespace frame {

namespace detail {
std::uint64_t current_generation = 1;  // 0 is the generation of a Kept that never kept anything
}  // namespace detail

namespace {

Kept* g_listed = nullptr;  // every Kept that has kept something, linked through next_

}  // namespace

void Kept::keep(PyObject* object) noexcept {
    PyObject* previous = get();
    object_ = object;
    generation_ = detail::current_generation;
    if (!listed_) {
        listed_ = true;
        next_ = g_listed;
        g_listed = this;
    }
    Py_XDECREF(previous);
}

void release_kept_objects() noexcept {
    // Unhooked first: releasing one object can run code that asks another for its object.
    for (Kept* kept = g_listed; kept != nullptr; kept = kept->next_) {
        PyObject* object = kept->get();
        kept->object_ = nullptr;
        Py_XDECREF(object);
    }
    ++detail::current_generation;
}

void start_kept_generation() noexcept { ++detail::current_generation; }

}  // namespace frame
