// One item of a search answer.
#pragma once

#include "client/text.h"

namespace pinlan {

// Seven GBK fields named after the answer's elements, held exactly as read.
struct ItemRecord {
  Text click_url;
  Text commission;
  Text item_location;
  Text nick;
  Text pic_url;
  Text price;
  Text title;
  bool operator==(const ItemRecord&) const = default;
};

}  // namespace pinlan
