#include "app/processor.h"

#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <string>
#include <system_error>

namespace pinlan {

void restrictToFirstProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  // Processor 0 when the process may use it (the mask 1), else the lowest one it may use: a
  // container can withhold processor 0.
  int first = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) first = cpu;
  if (first < 0) return;
  cpu_set_t only;
  CPU_ZERO(&only);
  CPU_SET(first, &only);
  sched_setaffinity(0, sizeof only, &only);

  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    const pid_t tid = static_cast<pid_t>(std::strtol(task.path().filename().c_str(), nullptr, 10));
    if (tid > 0) sched_setaffinity(tid, sizeof only, &only);
  }
}

}  // namespace pinlan
