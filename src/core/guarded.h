// A value shared between threads behind its own lock.
#pragma once

#include <mutex>

namespace pinlan {

// A value shared between threads, reachable only under its lock.
template <typename T>
class Guarded {
 public:
  template <typename F>
  auto with(F&& f) {
    std::lock_guard lock(mutex_);
    return f(value_);
  }
  template <typename F>
  auto with(F&& f) const {
    std::lock_guard lock(mutex_);
    return f(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace pinlan
