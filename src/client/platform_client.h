// The platform as the search flow sees it: a page of items, the categories under a parent, what
// decorates the cells and, where the platform has one, a sharing password for an item's link.
//
// Two implementations answer it: the designed methods (XML, taobao.taobaoke.items.get,
// taobao.users.get) and today's affiliate methods (JSON, taobao.tbk.dg.material.optional.upgrade,
// signed with the user's own app key). Everything above this interface - the paging store, the
// display modes, the filters, the page, the gate - is the same code for both.
//
// Every method may be called from any job thread, concurrently; implementations keep no state
// that changes after construction. Nothing here touches the window.
#pragma once

#include <atomic>
#include <optional>
#include <vector>

#include "client/categories.h"
#include "client/item_record.h"
#include "client/search_request.h"
#include "client/text.h"

namespace pinlan {

// How one exchange is made: where to, how long silence may last, what abandons it.
struct ExchangeContext {
  Text gatewayUrl;
  int timeoutSeconds = 0;                     // 0: the usual 10 seconds
  const std::atomic<bool>* cancel = nullptr;  // set: abandon at once
};

// What an answer of an items request yields.
struct ItemsReading {
  std::optional<std::vector<ItemRecord>> items;  // nothing: the answer holds no item list
  // Why there is no list, for the user, GBK: empty means the designed "没有找到您需要的宝贝"
  // (no items, or an answer the designed mode cannot read); otherwise the platform's refusal
  // ("开放平台返回错误：..." ) or a gateway that could not be reached.
  Text problem;
};

// A sharing password, or the reason there is none (GBK, for the status label).
struct TaoPassword {
  std::optional<Text> password;  // GBK
  Text problem;
};

class PlatformClient {
 public:
  virtual ~PlatformClient() = default;

  // Fetches page `query.pageNumber` of the query; returns the answer as the page store keeps it
  // (opaque above this interface: only readItems reads it). A failed exchange gives an answer
  // that readItems turns into no list (with a problem where the platform says why).
  virtual Bytes fetchItems(const ExchangeContext& exchange, const SearchQuery& query) const = 0;

  // Reads an answer fetchItems gave (also one kept in the page store, read again when paging).
  virtual ItemsReading readItems(const Bytes& answer) const = 0;

  // The categories under `parentCid` (0: top level), in answer order; none when the fetch failed.
  virtual std::vector<Category> fetchCategories(const ExchangeContext& exchange,
                                                long parentCid) const = 0;

  // [k] decorates items[k]: a credit icon address in the designed mode (looked up with the
  // platform), a shop-type mark of our own in the current mode. Fewer entries than items are
  // allowed: a cell without one shows none.
  virtual std::vector<Text> decorate(const ExchangeContext& exchange,
                                     const std::vector<ItemRecord>& items) const = 0;

  // True when the platform filters and sorts by seller credit (the credit boxes apply).
  virtual bool filtersByCredit() const = 0;

  // A password for sharing `link`, an address taken from one of this client's answers (never one
  // a page supplied). The designed platform has none.
  virtual TaoPassword taoPassword(const ExchangeContext& exchange, const Text& link) const {
    (void)exchange;
    (void)link;
    return {std::nullopt, Text()};
  }
};

}  // namespace pinlan
