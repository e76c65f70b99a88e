// Reading whole answers: the item list, the categories, the sellers' credit.
#include <gtest/gtest.h>

#include "client/categories.h"
#include "client/encoding.h"
#include "client/item_list.h"
#include "present/credit_badges.h"

namespace pinlan {
namespace {

// The answer is GBK even though its prolog says utf-8. Entities in a field come back decoded
// (&amp; gives "&" and &lt; gives "<"). The price loses its leading blank and trailing CR LF. The
// trailing comment after the root element does not stop the read.
TEST(ReadItemList, FieldsInAnswerOrderAndMissingFieldsEmpty) {
  const Text answer = gbkFromUtf8(
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?><taobaoke_items_get_response>"
      "<taobaoke_items list=\"true\">"
      "<taobaoke_item><click_url>http://c/1?a=1&amp;b=2</click_url><commission>1.20</commission>"
      "<iid>9</iid><item_location>浙江 杭州</item_location><nick>店一</nick>"
      "<pic_url>http://p/1.jpg</pic_url><price> 129.00\r\n</price>"
      "<title>&lt;span class=H&gt;话费&lt;/span&gt;充值</title></taobaoke_item>"
      "<taobaoke_item><nick>b</nick><title>second</title></taobaoke_item>"
      "</taobaoke_items><total_results>2</total_results></taobaoke_items_get_response>"
      "<!--top-->");
  const auto items = readItemList(answer);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  const ItemRecord& a = (*items)[0];
  EXPECT_EQ(a.click_url, "http://c/1?a=1&b=2");
  EXPECT_EQ(a.commission, "1.20");
  EXPECT_EQ(a.item_location, gbkFromUtf8("浙江 杭州"));
  EXPECT_EQ(a.nick, gbkFromUtf8("店一"));
  EXPECT_EQ(a.pic_url, "http://p/1.jpg");
  EXPECT_EQ(a.price, "129.00");
  EXPECT_EQ(a.title, gbkFromUtf8("<span class=H>话费</span>充值"));
  // The second item lacks five fields: they are empty, not the first item's values.
  EXPECT_EQ((*items)[1], (ItemRecord{"", "", "", "b", "", "", "second"}));
}

// Every answer here lacks a list element, is truncated or is not XML at all, and each one reads as
// nothing. That is kept apart from a list element with no items, which reads as an empty list.
TEST(ReadItemList, AnswersWithoutAList) {
  const char* none[] = {
      "",
      "<taobaoke_items_get_response><total_results>0</total_results></taobaoke_items_get_response>",
      "<error_response><code>25</code><msg>Invalid signature</msg></error_response>",
      "<taobaoke_items_get_response><taobaoke_items><taobaoke_item>",  // truncated
      "\x01\x02garbage",
  };
  for (const char* answer : none) EXPECT_FALSE(readItemList(answer)) << answer;
  // The list element is matched by name inside an unrelated root "<r>", so the response wrapper is
  // not required.
  const auto empty = readItemList("<r><taobaoke_items list=\"true\"></taobaoke_items></r>");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// Categories keep answer order and drop an entry that lacks either cid or name, so four entries
// give two: 16 and 30. An error answer gives an empty vector, since this reader has no "nothing"
// result.
TEST(ReadCategories, EntriesWithoutCidOrNameAreSkipped) {
  const Text answer = gbkFromUtf8(
      "<itemcats_get_response><item_cats list=\"true\">"
      "<item_cat><cid>16</cid><name>女装</name></item_cat>"
      "<item_cat><cid>17</cid></item_cat>"
      "<item_cat><name>无编号</name></item_cat>"
      "<item_cat><cid>30</cid><is_parent>true</is_parent><name>男装</name></item_cat>"
      "</item_cats></itemcats_get_response>");
  const auto cats = readCategories(answer);
  ASSERT_EQ(cats.size(), 2u);
  EXPECT_EQ(cats[0].cid, "16");
  EXPECT_EQ(cats[0].name, gbkFromUtf8("女装"));
  EXPECT_EQ(cats[1].cid, "30");
  EXPECT_TRUE(readCategories("<error_response><code>31</code></error_response>").empty());
}

// Each band is tested at both its lowest and highest score. Negative scores fall into the first
// red badge, and everything from 10000000 up to the largest int falls into the last crown badge.
TEST(BadgeForScore, EveryBoundary) {
  const std::pair<int, const char*> rows[] = {
      {-5, "s_red_1.gif"},         {0, "s_red_1.gif"},          {9, "s_red_1.gif"},
      {10, "s_red_2.gif"},         {39, "s_red_2.gif"},         {40, "s_red_3.gif"},
      {89, "s_red_3.gif"},         {90, "s_red_4.gif"},         {149, "s_red_4.gif"},
      {150, "s_red_5.gif"},        {249, "s_red_5.gif"},        {250, "s_blue_1.gif"},
      {499, "s_blue_1.gif"},       {500, "s_blue_2.gif"},       {999, "s_blue_2.gif"},
      {1000, "s_blue_3.gif"},      {1999, "s_blue_3.gif"},      {2000, "s_blue_4.gif"},
      {4999, "s_blue_4.gif"},      {5000, "s_blue_5.gif"},      {9999, "s_blue_5.gif"},
      {10000, "s_cap_1.gif"},      {19999, "s_cap_1.gif"},      {20000, "s_cap_2.gif"},
      {49999, "s_cap_2.gif"},      {50000, "s_cap_3.gif"},      {99999, "s_cap_3.gif"},
      {100000, "s_cap_4.gif"},     {199999, "s_cap_4.gif"},     {200000, "s_cap_5.gif"},
      {499999, "s_cap_5.gif"},     {500000, "s_crown_1.gif"},   {999999, "s_crown_1.gif"},
      {1000000, "s_crown_2.gif"},  {1999999, "s_crown_2.gif"},  {2000000, "s_crown_3.gif"},
      {4999999, "s_crown_3.gif"},  {5000000, "s_crown_4.gif"},  {9999999, "s_crown_4.gif"},
      {10000000, "s_crown_5.gif"}, {2147483647, "s_crown_5.gif"},
  };
  for (const auto& [score, file] : rows) EXPECT_STREQ(badgeForScore(score), file) << score;
}

// Badges come one per user in answer order, each as the base URL + "/newrank/" + file. User b has
// no score and gets the lowest badge. User c's full-width digits read as 10000, which gives
// s_cap_1.
TEST(ReadBadges, OnePerUserInOrderAndMissingScoreIsLowest) {
  const Text answer = gbkFromUtf8(
      "<users_get_response><users list=\"true\">"
      "<user><nick>a</nick><seller_credit><score>250</score></seller_credit></user>"
      "<user><nick>b</nick></user>"
      "<user><nick>c</nick><seller_credit><score>１００００</score></seller_credit></user>"
      "</users></users_get_response>");
  EXPECT_EQ(readBadges(answer, "http://pics"),
            (std::vector<Text>{"http://pics/newrank/s_blue_1.gif", "http://pics/newrank/s_red_1.gif",
                               "http://pics/newrank/s_cap_1.gif"}));
  EXPECT_TRUE(readBadges("", "http://pics").empty());
}

// Builds items where only the fourth field, the nick, is set, so batching sees nothing but nick
// bytes.
std::vector<ItemRecord> itemsWithNicks(const std::vector<Text>& nicks) {
  std::vector<ItemRecord> items;
  for (const auto& n : nicks) items.push_back({"", "", "", n, "", "", ""});
  return items;
}

TEST(NickBatches, SplitAtTheEncodedLimit) {
  // 40 ASCII nicks: 39 encoded commas (117 bytes) plus 1647 nick bytes make 1764.
  std::vector<Text> nicks(39, Text(41, 'n'));
  nicks.push_back(Text(48, 'z'));
  // 1764 bytes is exactly at the limit and still fits in one batch. The batch itself joins nicks
  // with plain one-byte commas, which is why its size adds 39 rather than 117.
  auto batches = nickBatches(itemsWithNicks(nicks));
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].size(), 39u * 41 + 48 + 39);

  nicks.back() = Text(49, 'z');  // 1765 bytes: nicks 1-20, then 21-40
  batches = nickBatches(itemsWithNicks(nicks));
  // One byte over the limit splits the list in the middle, 20 and 20, rather than filling the
  // first batch greedily. The last nick ends the second batch.
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(std::count(batches[0].begin(), batches[0].end(), ','), 19);
  EXPECT_EQ(std::count(batches[1].begin(), batches[1].end(), ','), 19);
  EXPECT_EQ(batches[1].substr(batches[1].size() - 49), Text(49, 'z'));
}

TEST(NickBatches, ShortPagesOverTheLimitAreHalvedNeverEmpty) {
  // Chinese nicks encode at 9 bytes a character: 5 nicks of 40 characters pass the limit.
  const Text longNick = [] {
    Text t;
    for (int i = 0; i < 40; ++i) t += gbkFromUtf8("店");
    return t;
  }();
  // Five nicks of 40 characters each encode to 5 × 360 = 1800 bytes, which is over the limit. The
  // odd count halves into 3 then 2, so the first batch takes the larger half.
  auto batches = nickBatches(itemsWithNicks(std::vector<Text>(5, longNick)));
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(std::count(batches[0].begin(), batches[0].end(), ','), 2);  // 3 nicks
  EXPECT_EQ(std::count(batches[1].begin(), batches[1].end(), ','), 1);  // 2 nicks

  // A single nick of 300 characters encodes to 2700 bytes, far past the limit, yet it is still
  // sent as its own batch, because halving never produces an empty one.
  Text huge;
  for (int i = 0; i < 300; ++i) huge += gbkFromUtf8("店");
  EXPECT_EQ(nickBatches(itemsWithNicks({huge})), std::vector<Text>{huge});
  EXPECT_TRUE(nickBatches({}).empty());  // no nicks, no request
  EXPECT_TRUE(nickBatches(itemsWithNicks({"", " "})).size() == 1u);  // "," still names two
}

}  // namespace
}  // namespace pinlan
