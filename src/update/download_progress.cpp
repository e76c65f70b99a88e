#include "update/download_progress.h"

#include <cmath>
#include <cstdio>

#include "client/encoding.h"

namespace pinlan {

namespace {

// Half up to two decimals, then six decimals with the zeros (and a bare point) cut off: the
// rounding is done on the value, so "%.6f" only ever shows what is left of it.
Text twoDecimals(double x) {
  const double rounded = std::floor(x * 100.0 + 0.5) / 100.0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", rounded);
  Text out(buffer);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

std::int64_t elapsedMillis(std::chrono::steady_clock::duration elapsed) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return ms == 0 ? 10 : ms;
}

std::int64_t elapsedMillis(std::chrono::steady_clock::time_point start,
                           std::chrono::steady_clock::time_point now) {
  return elapsedMillis(now - start);
}

Text downloadProgressText(const DownloadCounts& counts) {
  static const Text size = gbkFromUtf8("大小:");
  static const Text done = gbkFromUtf8("KB 下载:");
  static const Text speed = gbkFromUtf8("KB  速度:");
  const double elapsed = counts.elapsed != 0 ? static_cast<double>(counts.elapsed) : 10.0;
  const double kbPerSecond = static_cast<double>(counts.received) * 1000.0 / 1024.0 / elapsed;
  return size + twoDecimals(static_cast<double>(counts.total) / 1024.0) + done +
         twoDecimals(static_cast<double>(counts.position) / 1024.0) + speed +
         twoDecimals(kbPerSecond) + "KB/s";
}

void DownloadProgress(MainControls& controls, const DownloadCounts& counts) {
  controls.setText(Control::StatusLabel, downloadProgressText(counts));
}

}  // namespace pinlan
