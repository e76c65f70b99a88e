#include "core/item_parse.h"

#include "client/encoding.h"
#include "client/item_list.h"
#include "core/newest_gate.h"

namespace pinlan {

void parseItemList(Session& session, const Bytes& answer, std::uint64_t serial) {
  std::optional<std::vector<ItemRecord>> items = readItemList(asText(answer));
  MainControls& c = session.controls;
  if (!items) {
    whenNewest(session, serial, [&] {
      session.state.with([&](SearchState& s) {
        --s.pageNumber;
        // The items held (those of the page still shown) become this search's, so the display
        // modes still rebuild that page rather than taking it for an overtaken one.
        s.itemsSerial = serial;
      });
      c.enable(Control::categoryList, true);
      c.notify(gbkFromUtf8("没有找到您需要的宝贝"), gbkFromUtf8("信息"));
    });
    return;
  }
  whenNewest(session, serial, [&] {
    session.state.with([&](SearchState& s) {
      s.items = std::move(*items);
      s.itemsSerial = serial;
    });
    if (session.steps.lookupCredit)
      session.jobs.start([&session, serial] { session.steps.lookupCredit(session, serial); });
  });
}

}  // namespace pinlan
