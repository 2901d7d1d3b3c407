// Pauses, clock reads and the date of a live game, through the `time` and `datetime`
// the module's namespace holds at the moment of each use.
#pragma once

#include "frame/handle.hpp"

namespace strategy::live::clock {

// time.sleep(seconds)
void pause(double seconds);
void pause_whole(long seconds);

// time.time()
frame::Ref now();

// datetime.today().strftime(format): today's local date as a text.
frame::Ref today_as(const char* format);

}  // namespace strategy::live::clock
