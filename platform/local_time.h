// The local time of a moment, from the C library of the system (localtime_r
// on POSIX, localtime_s on Windows), safe to call from any thread.
#pragma once

#include <ctime>

namespace telvane::platform {

// Fills `local` with the local calendar time of `moment`; false when the
// system cannot (local is then left as it was).
bool LocalTime(std::time_t moment, std::tm& local);

}  // namespace telvane::platform
