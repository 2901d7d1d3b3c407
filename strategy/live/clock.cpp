/*
 * Waits and reads the time through the `time` and `datetime` names of the module's namespace,
 * looked up at each call, so a clock put in their place governs both. The two pauses differ only
 * in the number object they hand to `sleep_for`.
 */
#include "strategy/live/clock.hpp"

#include "frame/namespace.hpp"
#include "frame/objects.hpp"

namespace strategy::live::clock {
namespace {

using frame::Name;
using frame::Ref;

const Name time_name("time"), datetime_name("datetime");
const Name sleep_name("sleep"), today_name("today"), strftime_name("strftime");

// The result is dropped, but it still goes through Ref::take so that an exception raised during
// the sleep is not lost.
void sleep_for(PyObject* seconds) {
    Ref time = frame::global(time_name);
    Ref::take(PyObject_CallMethodOneArg(time.get(), sleep_name.get(), seconds));
}

}  // namespace

void pause(double seconds) {
    Ref value = Ref::take(PyFloat_FromDouble(seconds));
    sleep_for(value.get());
}

// Passes an int where `pause` passes a float, a difference that a replaced `sleep` can see.
void pause_whole(long seconds) {
    Ref value = Ref::take(PyLong_FromLong(seconds));
    sleep_for(value.get());
}

Ref now() {
    static const Name time_function("time");
    Ref time = frame::global(time_name);
    return Ref::take(PyObject_CallMethodNoArgs(time.get(), time_function.get()));
}

// `datetime` must be bound to the class, not to the standard module of that name, which has no
// `today`.
Ref today_as(const char* format) {
    Ref datetime = frame::global(datetime_name);
    Ref today = Ref::take(PyObject_CallMethodNoArgs(datetime.get(), today_name.get()));
    Ref pattern = frame::text(format);
    return Ref::take(PyObject_CallMethodOneArg(today.get(), strftime_name.get(), pattern.get()));
}

}  // namespace strategy::live::clock
