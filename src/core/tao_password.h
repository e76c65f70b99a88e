// The tao password of an item on the page: asked of the platform, put on the clipboard.
#pragma once

#include <cstddef>

#include "client/text.h"
#include "core/session.h"

namespace pinlan {

// What the status label says once `password` (GBK) is on the clipboard: "淘口令已复制：" + it.
Text taoPasswordCopiedText(const Text& password);

// A click on the "复制淘口令" link of cell `index` of the page shown. Returns at once; on a job,
// the link to share is taken from items[index] of the items held (never an address the page
// gave: the page supplies only the number), the platform in use is asked for its password, the
// password goes on the clipboard and the status label says so; a refusal puts the platform's
// problem on the label instead. An index past the items held, an item without a link to share,
// or a platform without passwords that gives no reason does nothing.
void copyTaoPassword(Session& session, std::size_t index);

}  // namespace pinlan
