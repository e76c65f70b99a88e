// The progress display of a download: size, bytes so far and average speed on the status label.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/main_controls.h"
#include "client/text.h"

namespace pinlan {

// What a download reports after every chunk.
struct DownloadCounts {
  std::int64_t total = 0;     // the answer's Content-Length in bytes; 0 when it gave none
  std::int64_t position = 0;  // bytes in the file: the resume offset plus those received so far
  std::int64_t elapsed = 0;   // milliseconds since the reading began, never 0
  std::int64_t received = 0;  // bytes received by this download only
};

// Whole milliseconds from `start` to `now`, or of `elapsed`; 10 when that is 0 (a chunk that came
// within the millisecond the reading began), so a speed can always be worked out.
std::int64_t elapsedMillis(std::chrono::steady_clock::duration elapsed);
std::int64_t elapsedMillis(std::chrono::steady_clock::time_point start,
                           std::chrono::steady_clock::time_point now);

// "大小:" size "KB 下载:" done "KB  速度:" speed "KB/s" in GBK, where size = total / 1024,
// done = position / 1024 and speed = received × 1000 / 1024 / elapsed (the average since the
// download began), each rounded half up to two decimals and written without trailing zeros or a
// bare decimal point (1205.63, 12.5, 3).
Text downloadProgressText(const DownloadCounts& counts);

// The progress routine of the update: the text above as the caption of the status label.
void DownloadProgress(MainControls& controls, const DownloadCounts& counts);

}  // namespace pinlan
