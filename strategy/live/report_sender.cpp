/*
 * Asks the namespace's `os` anew at each call; None and an empty text both fail the truth test and
 * yield the default.
 */
#include "strategy/live/report_sender.hpp"

#include "frame/namespace.hpp"
#include "strategy/live/game.hpp"

namespace strategy::live {

Ref report_sender() {
    static const frame::Name os_name("os");
    Ref os = frame::global(os_name);
    Ref value = frame::call_method(os.get(), "getenv", {text(report_sender_variable).get()});
    if (truth(value.get())) return value;
    return text(default_report_sender);
}

}  // namespace strategy::live
