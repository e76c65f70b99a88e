/*
 * Runs job-thread calls on the UI thread through wxWidgets' CallAfter. One mutex-guarded Core is
 * shared by the bridge and every queued call. close() sets its flag, which each queued call checks
 * before running, and wakes every caller still waiting.
 */
#include "app/ui_bridge.h"

#include <wx/app.h>
#include <wx/thread.h>

namespace pinlan {

UiBridge::UiBridge() : core_(std::make_shared<Core>()) {}

bool UiBridge::onUiThread() { return wxThread::IsMain(); }

void UiBridge::post(std::function<void()> work) {
  if (onUiThread()) {
    if (!closed()) work();
    return;
  }
  queue(std::move(work));
}

void UiBridge::queue(std::function<void()> work) {
  std::lock_guard lock(core_->mutex);
  // Queued under the lock: close() cannot slip in between the check and the hand-over, and the
  // application object outlives every open bridge.
  if (core_->isClosed || !wxTheApp) return;
  wxTheApp->CallAfter([core = core_, work = std::move(work)] {
    if (!core->closed()) work();
  });
}

bool UiBridge::handOverAndWait(std::function<void()> work) {
  struct Done {
    bool ran = false;
  };
  auto done = std::make_shared<Done>();
  std::unique_lock lock(core_->mutex);
  if (core_->isClosed || !wxTheApp) return false;
  wxTheApp->CallAfter([core = core_, work = std::move(work), done] {
    if (core->closed()) return;
    work();
    {
      std::lock_guard inner(core->mutex);
      done->ran = true;
    }
    core->answered.notify_all();
  });
  // The queued call takes this same mutex to set ran, so its notify cannot be missed between the
  // check and the wait; close() also wakes this, and false comes back.
  core_->answered.wait(lock, [&] { return done->ran || core_->isClosed; });
  return done->ran;
}

void UiBridge::close() {
  {
    std::lock_guard lock(core_->mutex);
    core_->isClosed = true;
  }
  core_->answered.notify_all();
}

}  // namespace pinlan
