// The processor restriction: every thread on the first processor the process may use, those
// running already and those started later, and the lift for one thread. A restriction has no
// undo, so the checks run in a child process of their own (a death test expected to live).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/processor.h"

namespace pinlan {
namespace {

[[noreturn]] void checkRestriction() {
  const std::uint64_t starting = processorsOfThisThread();
  if (starting == 0) {
    std::fputs("the thread's processors cannot be read\n", stderr);
    std::exit(1);
  }
  const std::uint64_t first = starting & (~starting + 1);

  // A thread running before the restriction, which reads its processors only after it. Its start
  // is waited for: a thread made but not yet running would be restricted as a new one.
  std::atomic<bool> running = false;
  std::atomic<bool> restricted = false;
  std::uint64_t earlier = 0;
  std::thread before([&] {
    running = true;
    while (!restricted) std::this_thread::yield();
    earlier = processorsOfThisThread();
  });
  while (!running) std::this_thread::yield();
  restrictToFirstProcessor();
  restricted = true;
  before.join();

  const std::uint64_t caller = processorsOfThisThread();
  std::uint64_t later = 0;
  std::thread([&] { later = processorsOfThisThread(); }).join();
  liftRestrictionOnThisThread();
  const std::uint64_t lifted = processorsOfThisThread();

  if (caller != first || earlier != first || later != first || lifted != starting) {
    std::fprintf(stderr,
                 "starting %llx: caller %llx, thread started before %llx, thread started after "
                 "%llx, caller lifted %llx\n",
                 static_cast<unsigned long long>(starting), static_cast<unsigned long long>(caller),
                 static_cast<unsigned long long>(earlier), static_cast<unsigned long long>(later),
                 static_cast<unsigned long long>(lifted));
    std::exit(1);
  }
  std::exit(0);
}

TEST(Processor, EveryThreadKeepsToTheFirstProcessorAndALiftIsTheCallersAlone) {
  // The child is the test program started anew (not a fork of this one with its threads).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(checkRestriction(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pinlan
