#include "core/jobs.h"

namespace pinlan {

namespace {

// The owner of the job this thread runs; null on every other thread.
thread_local const Jobs* runningFor = nullptr;

}  // namespace

Jobs::~Jobs() { waitIdle(); }

void Jobs::reapFinishedLocked(std::list<std::thread>& toJoin) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done) {
      toJoin.push_back(std::move(it->thread));
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void Jobs::start(std::function<void()> job) {
  std::list<std::thread> finished;
  {
    std::lock_guard lock(mutex_);
    reapFinishedLocked(finished);
    workers_.emplace_back();
    Worker* self = &workers_.back();
    // The thread is created under the lock so that `self->thread` is assigned before the job
    // can mark itself done and be reaped.
    self->thread = std::thread([this, self, job = std::move(job)] {
      runningFor = this;
      job();
      std::lock_guard inner(mutex_);
      self->done = true;
      idle_.notify_all();
    });
  }
  for (auto& t : finished) t.join();
}

bool Jobs::onJobThread() const { return runningFor == this; }

void Jobs::waitIdle() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::list<std::thread> finished;
    reapFinishedLocked(finished);
    if (!finished.empty()) {
      lock.unlock();
      for (auto& t : finished) t.join();
      lock.lock();
      continue;
    }
    if (workers_.empty()) return;
    idle_.wait(lock);
  }
}

}  // namespace pinlan
