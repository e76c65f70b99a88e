/*
 * Decorates a parsed page. The items are copied only if both the newest search and the held items
 * are `serial`'s, and the platform is asked outside the state lock. The badges, the page and the
 * button follow only while `serial` stays newest.
 */
#include "present/credit_badges.h"

#include <optional>

#include "core/newest_gate.h"

namespace pinlan {

void lookupSellerCredit(Session& session, std::uint64_t serial) {
  const std::optional<std::vector<ItemRecord>> items =
      session.state.with([&](SearchState& s) -> std::optional<std::vector<ItemRecord>> {
        if (s.searchSerial != serial || s.itemsSerial != serial) return std::nullopt;
        return s.items;
      });
  if (!items) return;  // overtaken before it began: the newer search looks up its own sellers
  const PlatformJob platform = platformForJob(session);
  std::vector<Text> badges = platform.client->decorate(platform.exchange, *items);
  const bool current = whenNewest(session, serial, [&] {
    session.state.with([&](SearchState& s) { s.badges = std::move(badges); });
  });
  if (!current) return;
  if (session.steps.buildPage) session.steps.buildPage(session, serial);
  // Checked again, so a search started while the page was built leaves the button as it is.
  whenNewest(session, serial, [&] { session.controls.enable(Control::nextPageButton, true); });
}

}  // namespace pinlan
