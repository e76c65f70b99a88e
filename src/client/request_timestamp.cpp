/*
 * Formats a moment as date and time strings on UTC+8: the clock's seconds are shifted eight hours
 * and then split as UTC.
 */
#include "client/request_timestamp.h"

#include "client/platform/utc_time.h"

#include <cstdio>
#include <ctime>

namespace pinlan {

RequestTimestamp makeTimestamp(std::chrono::system_clock::time_point now) {
  // 23:30 UTC, shifted, reads 07:30 on the next day.
  const std::time_t shifted = std::chrono::system_clock::to_time_t(now) + 8 * 3600;
  std::tm t{};
  platform::utcCalendar(shifted, t);
  char date[32];
  char time[16];
  std::snprintf(date, sizeof date, "%d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return {date, time};
}

RequestTimestamp currentTimestamp() { return makeTimestamp(std::chrono::system_clock::now()); }

}  // namespace pinlan
