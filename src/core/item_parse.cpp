#include "core/item_parse.h"

#include "client/encoding.h"
#include "core/newest_gate.h"

namespace pinlan {

void parseItemList(Session& session, const Bytes& answer, std::uint64_t serial) {
  ItemsReading reading = platformForJob(session).client->readItems(answer);
  std::optional<std::vector<ItemRecord>>& items = reading.items;
  MainControls& c = session.controls;
  if (!items) {
    // The platform's own words when it gave a reason: a refused key or ad zone is not
    // "nothing found", and the user can only mend what they are told.
    const Text message =
        reading.problem.empty() ? gbkFromUtf8("没有找到您需要的宝贝") : reading.problem;
    whenNewest(session, serial, [&] {
      session.state.with([&](SearchState& s) {
        --s.pageNumber;
        // The items held (those of the page still shown) become this search's, so the display
        // modes still rebuild that page rather than taking it for an overtaken one.
        s.itemsSerial = serial;
      });
      c.enable(Control::categoryList, true);
      c.notify(message, gbkFromUtf8("信息"));
    });
    return;
  }
  // On a search's own job thread the lookup follows on that thread, once the gate is let go (it
  // goes through the gate itself); the UI thread hands it to a job. Either way it begins only
  // after the items are taken, and checks at its start whether they are still the newest.
  const bool lookupHere = session.jobs.onJobThread();
  const bool taken = whenNewest(session, serial, [&] {
    session.state.with([&](SearchState& s) {
      s.items = std::move(*items);
      s.itemsSerial = serial;
    });
    if (session.steps.lookupCredit && !lookupHere)
      session.jobs.start([&session, serial] { session.steps.lookupCredit(session, serial); });
  });
  if (taken && lookupHere && session.steps.lookupCredit) session.steps.lookupCredit(session, serial);
}

}  // namespace pinlan
