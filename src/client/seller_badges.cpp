#include "client/seller_badges.h"

#include "client/url_encode.h"
#include "client/xml_doc.h"

namespace pinlan {

namespace {

struct BadgeRow {
  int below;  // first score of the next row
  const char* file;
};

// In the order of the twenty credit levels of the credit filter, one heart to five golden crowns.
constexpr BadgeRow kCreditBadges[] = {
    {10, "s_red_1.gif"},        {40, "s_red_2.gif"},       {90, "s_red_3.gif"},
    {150, "s_red_4.gif"},       {250, "s_red_5.gif"},      {500, "s_blue_1.gif"},
    {1000, "s_blue_2.gif"},     {2000, "s_blue_3.gif"},    {5000, "s_blue_4.gif"},
    {10000, "s_blue_5.gif"},    {20000, "s_cap_1.gif"},    {50000, "s_cap_2.gif"},
    {100000, "s_cap_3.gif"},    {200000, "s_cap_4.gif"},   {500000, "s_cap_5.gif"},
    {1000000, "s_crown_1.gif"}, {2000000, "s_crown_2.gif"}, {5000000, "s_crown_3.gif"},
    {10000000, "s_crown_4.gif"},
};

constexpr std::size_t kNickListLimit = 1765;  // encoded bytes; keeps the URL within gateway limits
constexpr std::size_t kFirstBatchItems = 20;

Text joinNicks(const std::vector<ItemRecord>& items, std::size_t from, std::size_t to) {
  Text out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += ',';
    out += items[i].nick;
  }
  return out;
}

}  // namespace

const char* badgeForScore(int score) {
  for (const BadgeRow& row : kCreditBadges)
    if (score < row.below) return row.file;
  return "s_crown_5.gif";
}

std::vector<Text> readBadges(std::string_view answer, const Text& pictureBase) {
  XmlDoc doc;
  doc.loadInPlace(answer);  // `answer` outlives the document
  const XmlDoc::Element users = doc.element("@1/users");
  const int count = users.childCount();
  std::vector<Text> badges;
  badges.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    Text score;  // a user without a score reads as 0, the lowest badge
    users.child(static_cast<std::uint64_t>(n)).child("seller_credit").child("score").readText(score);
    badges.push_back(pictureBase + "/newrank/" + badgeForScore(integerValue(score)));
  }
  return badges;
}

std::vector<Text> nickBatches(const std::vector<ItemRecord>& items) {
  const std::size_t n = items.size();
  Text all = joinNicks(items, 0, n);
  Text encoded = all;
  if (trimBlanks(all).empty()) return {};
  if (EncodeWholeValue(encoded, true).size() < kNickListLimit || n < 2) return {all};
  const std::size_t first = n > kFirstBatchItems ? kFirstBatchItems : (n + 1) / 2;
  return {joinNicks(items, 0, first), joinNicks(items, first, n)};
}

}  // namespace pinlan
