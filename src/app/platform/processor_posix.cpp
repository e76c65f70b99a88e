#include "app/processor.h"

#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace pinlan {

namespace {

// The mask the process was started with; written once, before the first restriction.
cpu_set_t startingMask;
bool haveStartingMask = false;

// Runs in a child between fork and exec: the user's browser and a new version are started that
// way, and would otherwise inherit the program's restriction. sched_setaffinity is a plain system
// call, safe in a forked child.
void giveChildTheStartingMask() {
  if (haveStartingMask) sched_setaffinity(0, sizeof startingMask, &startingMask);
}

void rememberStartingMask(const cpu_set_t& mask) {
  static std::once_flag remembered;
  std::call_once(remembered, [&mask] {
    startingMask = mask;
    haveStartingMask = true;
    pthread_atfork(nullptr, nullptr, &giveChildTheStartingMask);
  });
}

}  // namespace

void restrictToFirstProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  rememberStartingMask(allowed);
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

void liftRestrictionOnThisThread() {
  if (haveStartingMask) sched_setaffinity(0, sizeof startingMask, &startingMask);
}

std::uint64_t processorsOfThisThread() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 0;
  std::uint64_t bits = 0;
  for (int cpu = 0; cpu < 64; ++cpu)
    if (CPU_ISSET(cpu, &mask)) bits |= std::uint64_t{1} << cpu;
  return bits;
}

}  // namespace pinlan
