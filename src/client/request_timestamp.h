// The timestamp every platform request carries.
#pragma once

#include <chrono>

#include "client/text.h"

namespace pinlan {

struct RequestTimestamp {
  Text date;  // "2011-07-10": year in full, month and day with two digits
  Text time;  // "09:05:07": 24-hour clock, two digits each
};

// The platform reads timestamps in its own zone, UTC+8, and refuses one that is more than ten
// minutes off its clock; so each request takes a fresh one in that zone, whatever the local zone.
RequestTimestamp makeTimestamp(std::chrono::system_clock::time_point now);
RequestTimestamp currentTimestamp();

}  // namespace pinlan
