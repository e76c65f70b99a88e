// The platform as designed: XML answers of taobao.taobaoke.items.get, taobao.itemcats.get and
// taobao.users.get, signed with the program's own key. What the program does when the user has
// set no open-platform credentials of their own.
#pragma once

#include "client/platform_client.h"

namespace pinlan {

class DesignedClient final : public PlatformClient {
 public:
  // `pictureBase`: where the credit icons live (pictureBase + "/newrank/").
  explicit DesignedClient(Text pictureBase) : pictureBase_(std::move(pictureBase)) {}

  // The converted XML answer, kept whole.
  Bytes fetchItems(const ExchangeContext& exchange, const SearchQuery& query) const override;
  // The item list; an answer without one (empty, malformed, an error answer) has no list and no
  // problem: the designed "nothing found".
  ItemsReading readItems(const Bytes& answer) const override;
  std::vector<Category> fetchCategories(const ExchangeContext& exchange,
                                        long parentCid) const override;
  // The credit icon of each item's seller: one taobao.users.get per nick batch (nickBatches),
  // none for a page without a seller nick.
  std::vector<Text> decorate(const ExchangeContext& exchange,
                             const std::vector<ItemRecord>& items) const override;
  bool filtersByCredit() const override { return true; }

 private:
  Text pictureBase_;
};

}  // namespace pinlan
