// The calendar fields of a moment in UTC, thread-safe on every platform (gmtime_r on Linux,
// gmtime_s on Windows).
#pragma once

#include <ctime>

namespace pinlan::platform {

// False when the moment cannot be expressed.
bool utcCalendar(std::time_t moment, std::tm& fields);

}  // namespace pinlan::platform
