// The one way from a job thread to the widgets: a call is run on the UI thread.
//
// post() hands a call over and returns at once; call() hands it over and waits for its result
// (a value read from a widget, a message box closed). A call made on the UI thread itself runs
// there and then, so the UI thread never waits on anything. Once close() has been called, nothing
// more runs: calls handed over earlier and still queued are dropped, and every caller waiting or
// yet to come gets a default-made result at once, so jobs finish without the window and shutdown
// can wait for them.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pinlan {

class UiBridge {
 public:
  UiBridge();
  UiBridge(const UiBridge&) = delete;
  UiBridge& operator=(const UiBridge&) = delete;

  void post(std::function<void()> work);
  // Like post(), but always queued, even on the UI thread: for work that must not run inside its
  // caller (a modal box while the caller holds a lock a handler may need).
  void queue(std::function<void()> work);

  template <typename R>
  R call(std::function<R()> work) {
    if (onUiThread()) return core_->closed() ? R{} : work();
    // Shared with the queued call, which may still run after a closed bridge let this caller go.
    auto result = std::make_shared<std::optional<R>>();
    const bool ran = handOverAndWait([work = std::move(work), result] { *result = work(); });
    return ran && result->has_value() ? std::move(**result) : R{};
  }

  void close();
  bool closed() const { return core_->closed(); }

  static bool onUiThread();

 private:
  // Shared with the queued calls, so a call still queued when the bridge goes finds it closed
  // rather than gone.
  struct Core {
    mutable std::mutex mutex;
    std::condition_variable answered;
    bool isClosed = false;
    bool closed() const {
      std::lock_guard lock(mutex);
      return isClosed;
    }
  };

  // Queues `work` on the UI thread and waits until it has run (true) or the bridge closed (false).
  bool handOverAndWait(std::function<void()> work);

  std::shared_ptr<Core> core_;
};

}  // namespace pinlan
