// Seller credit badges of the designed platform: the credit score of every seller on the page
// (taobao.users.get), as one of twenty icons.
#pragma once

#include <string_view>
#include <vector>

#include "client/item_record.h"
#include "client/text.h"

namespace pinlan {

// The icon file of a seller_credit score: "s_red_1.gif" below 10 up to "s_crown_5.gif" from
// 10,000,000 on. Each range includes its lower end.
const char* badgeForScore(int score);

// Icon addresses (pictureBase + "/newrank/" + file) for the users of one converted
// taobao.users.get answer, in answer order; a user without a score gets the lowest badge. No
// user list gives none.
std::vector<Text> readBadges(std::string_view answer, const Text& pictureBase);

// The nick lists to ask for, one per request: all nicks joined by "," when their encoded form
// stays under 1765 bytes, otherwise two lists (items 1-20 and the rest; a page of 20 or fewer
// is halved instead, and a single nick is never split into an empty batch). None when there is
// no nick to ask for (no items, or only blank nicks).
std::vector<Text> nickBatches(const std::vector<ItemRecord>& items);

}  // namespace pinlan
