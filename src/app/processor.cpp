#include "app/processor.h"

#include <sched.h>

namespace pinlan {

void restrictToFirstProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  // Processor 0 when the process may use it (the mask 1), else the lowest one it may use: a
  // container can withhold processor 0.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t first;
    CPU_ZERO(&first);
    CPU_SET(cpu, &first);
    sched_setaffinity(0, sizeof first, &first);
    return;
  }
}

}  // namespace pinlan
