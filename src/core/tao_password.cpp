/*
 * Turns a click on a page cell into a tao password on the clipboard. The link is read from the
 * held items under the state lock, and then a job asks the platform that is in use when the job
 * starts. The job reports the result on the status label.
 */
#include "core/tao_password.h"

#include <optional>

#include "client/encoding.h"

namespace pinlan {

Text taoPasswordCopiedText(const Text& password) {
  return gbkFromUtf8("淘口令已复制：") + password;
}

void copyTaoPassword(Session& session, std::size_t index) {
  const std::optional<Text> link = session.state.with([&](SearchState& s) -> std::optional<Text> {
    if (index >= s.items.size() || s.items[index].share_link.empty()) return std::nullopt;
    return s.items[index].share_link;
  });
  if (!link) return;
  session.jobs.start([&session, link = *link] {
    const PlatformJob platform = platformForJob(session);
    const TaoPassword answer = platform.client->taoPassword(platform.exchange, link);
    MainControls& c = session.controls;
    if (answer.password) {
      c.setClipboard(*answer.password);
      c.setText(Control::StatusLabel, taoPasswordCopiedText(*answer.password));
    } else if (!answer.problem.empty()) {
      c.setText(Control::StatusLabel, answer.problem);
    } else {
      // Neither a password nor a problem: the label keeps its text and is not shown.
      return;
    }
    c.show(Control::StatusLabel, true);
  });
}

}  // namespace pinlan
