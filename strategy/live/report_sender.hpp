// The mailbox the end-of-game reports are sent from: a setting of the plug-in.
#pragma once

#include "frame/handle.hpp"

namespace strategy::live {

// The environment variable that names the sender, and the address used when it is
// unset or empty.
inline constexpr const char* report_sender_variable = "DRIFTING_LANTERNS_FROM_ADDR";
inline constexpr const char* default_report_sender = "noreply@drifting-lanterns.invalid";

// os.getenv(report_sender_variable) or default_report_sender, read when the report goes out.
frame::Ref report_sender();

}  // namespace strategy::live
