// One item of a search answer.
#pragma once

#include "client/text.h"

namespace pinlan {

// GBK fields. The first seven are named after the designed answer's elements and held exactly as
// read; the current platform's reader fills them from its own fields (click_url is the coupon
// link when there is one, commission the commission amount, item_location the province or city,
// pic_url the picture, price the price after promotions; nick stays empty, as that answer names
// no seller).
struct ItemRecord {
  Text click_url;
  Text commission;
  Text item_location;
  Text nick;
  Text pic_url;
  Text price;
  Text title;
  // Filled only by the current platform's reader; empty in the designed mode. (The empty
  // initialisers let a record still be written with the first seven alone.)
  Text item_id{};     // the platform's opaque item id
  Text shop_title{};  // the shop's name
  Text shop_type{};   // "天猫", "淘宝" or "特价版"; empty when the answer does not say
  Text promotion{};   // the coupon or promotion to show ("单品券 5元"); empty when none
  Text share_link{};  // https link a sharing password is made for (coupon link, else the click)
  bool operator==(const ItemRecord&) const = default;
};

}  // namespace pinlan
