// Worker threads for jobs that touch the network: one thread per job, started and forgotten by
// the caller. The owner can still wait for all of them, which shutdown and tests need.
#pragma once

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace pinlan {

class Jobs {
 public:
  Jobs() = default;
  ~Jobs();  // waits for every job still running
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  // Runs `job` on a new thread and returns at once. A job may start further jobs.
  void start(std::function<void()> job);

  // Blocks until no job is running, including jobs started by jobs meanwhile.
  void waitIdle();

  // Whether the calling thread is running one of this owner's jobs. Such a job may do the work
  // that follows it on its own thread rather than start a new one: a thread start costs more than
  // a whole step of a search.
  bool onJobThread() const;

 private:
  struct Worker {
    std::thread thread;
    bool done = false;
  };
  void reapFinishedLocked(std::list<std::thread>& toJoin);

  std::mutex mutex_;
  std::condition_variable idle_;
  std::list<Worker> workers_;
};

}  // namespace pinlan
