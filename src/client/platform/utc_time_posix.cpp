/*
 * Calendar fields in UTC through gmtime_r, which fills the caller's struct.
 */
#include "client/platform/utc_time.h"

namespace pinlan::platform {

bool utcCalendar(std::time_t moment, std::tm& fields) { return gmtime_r(&moment, &fields) != nullptr; }

}  // namespace pinlan::platform
