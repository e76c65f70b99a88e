// What decorates the cells of a page: the seller credit badges of the designed platform (read on
// the client side, client/seller_badges.h), whatever the platform in use gives.
#pragma once

#include <cstdint>

#include "client/seller_badges.h"
#include "core/session.h"

namespace pinlan {

// The job started after a parse: asks the platform in use to decorate search `serial`'s items
// (the designed platform: the credit of their sellers), replaces the badge list, has the page
// built, and gives the next-page button back. A page without sellers sends no request and is
// built without badges. A lookup overtaken by a newer search changes nothing (neither badges,
// page nor button), and sends nothing when overtaken before it began.
void lookupSellerCredit(Session& session, std::uint64_t serial);

}  // namespace pinlan
