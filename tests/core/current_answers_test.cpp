// Reading today's JSON answers: a whole stand-in answer, fields of odd types, and answers that
// cannot be read at all (each must end in a clear outcome, never a crash).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "client/current_answers.h"
#include "client/encoding.h"

namespace pinlan {
namespace {

// Converts a UTF-8 literal to GBK, because the reader hands back every text field in GBK and the
// expected values must be in the same bytes.
Text g(const char* utf8) { return gbkFromUtf8(utf8); }

// Reads the named file from the test data directory in binary mode, so the JSON reaches the reader
// byte for byte as stored.
std::string fixture(const char* name) {
  std::ifstream in(std::string(PINLAN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A search answer holding `entries` (the text of the map_data array's elements).
std::string searchAnswer(const std::string& entries) {
  // The entries text is spliced in raw, so it must already be a valid list of JSON elements; an
  // empty string gives an empty map_data array.
  return R"({"tbk_dg_material_optional_upgrade_response":{"result_list":{"map_data":[)" + entries +
         R"(]},"total_results":1}})";
}

// The gateway scheme passed here is "http", which is what turns the answer's protocol-relative
// links into http links while the share link stays https.
TEST(CurrentAnswers, ReadsAStandinAnswerWhole) {
  // tests/data/current_search_40.json: the stand-in's answer to q=包邮, page_size=40, with the
  // stand-in on http://127.0.0.1:8080.
  const ItemsReading reading = readCurrentItems(fixture("current_search_40.json"), "http");
  ASSERT_TRUE(reading.items);
  EXPECT_EQ(reading.problem, "");
  ASSERT_EQ(reading.items->size(), 40u);
  const ItemRecord& first = reading.items->front();
  const Text coupon =
      "127.0.0.1:8080/click?iid=3000025898&pid=mm_123456_789012_345678901&activityId="
      "000000000000000000000000f21371a7&e=m%3D2%26s%3D77410264%2B8985200003";
  EXPECT_EQ(first.item_id, "Zqacznbqzk");
  EXPECT_EQ(first.title, g("2011新款 条纹POLO衫 包邮"));
  EXPECT_EQ(first.pic_url, "http://127.0.0.1:8080/bao/uploaded/i3/3000025898.jpg");
  EXPECT_EQ(first.shop_title, g("金冠优品工作室"));
  EXPECT_EQ(first.shop_type, g("淘宝"));
  EXPECT_EQ(first.item_location, g("广西南宁"));
  EXPECT_EQ(first.price, "28.47") << "the price after the coupon";
  EXPECT_EQ(first.promotion, g("单品券 50元"));
  EXPECT_EQ(first.click_url, "http://" + coupon) << "the coupon link, protocol taken from http";
  EXPECT_EQ(first.share_link, "https://" + coupon);
  EXPECT_EQ(first.commission, "0.43");
  EXPECT_EQ(first.nick, "") << "the answer names no seller";

  // The stand-in leaves fields out of some entries; none of them costs the entry.
  int withoutPicture = 0, tmall = 0;
  // Every entry must keep its title, price and both links even when other fields are missing.
  for (const ItemRecord& item : *reading.items) {
    SCOPED_TRACE(item.item_id);
    EXPECT_FALSE(item.title.empty());
    EXPECT_FALSE(item.price.empty());
    EXPECT_TRUE(item.click_url.starts_with("http://127.0.0.1:8080/click?iid="));
    EXPECT_TRUE(item.share_link.starts_with("https://127.0.0.1:8080/click?iid="));
    withoutPicture += item.pic_url.empty();
    tmall += item.shop_type == g("天猫");
  }
  // These counts prove the fixture really holds entries with no picture and Tmall entries; if
  // either were zero, the loop above would not have exercised those cases.
  EXPECT_GT(withoutPicture, 0);
  EXPECT_GT(tmall, 0);
}

// Each row is one entry wrapped by searchAnswer and read with the "https" scheme, and the whole
// record is compared, so every field a row does not set must come out empty.
TEST(CurrentAnswers, FieldsOfOtherTypesOrShapes) {
  struct Row {
    const char* what;
    std::string entry;
    ItemRecord expected;
  };
  // Starts from a default ItemRecord and applies only the given change, so the expected record
  // names just the fields the entry should fill.
  auto item = [](auto change) {
    ItemRecord r;
    change(r);
    return r;
  };
  const Row rows[] = {
      {"numbers given as numbers",
       R"({"item_id":123,"item_basic_info":{"title":"t","user_type":1,"volume":7},
           "price_promotion_info":{"zk_final_price":12.5,"final_promotion_price":10},
           "publish_info":{"income_info":{"commission_amount":0.25}}})",
       item([](ItemRecord& r) {
         // JSON numbers come out as their decimal text (123 as "123", 0.25 as "0.25"). A user_type
         // of 1 gives the Tmall shop type. The final promotion price of 10 wins over the
         // discounted price of 12.5. The volume of 7 leaves no trace in the record.
         r.item_id = "123", r.title = "t", r.shop_type = g("天猫"), r.price = "10";
         r.commission = "0.25";
       })},
      {"user type as text; no promotion price: the discounted one",
       R"({"item_basic_info":{"user_type":"3"},"price_promotion_info":{"zk_final_price":"9.90"}})",
       item([](ItemRecord& r) { r.shop_type = g("特价版"), r.price = "9.90"; })},
      {"unknown user type, title of no usable type",
       R"({"item_basic_info":{"user_type":2,"title":true,"provcity":null}})", ItemRecord{}},
      {"every part of the wrong shape",
       R"({"item_basic_info":[],"price_promotion_info":"x","publish_info":5})", ItemRecord{}},
      {"empty coupon link: the click link",
       R"({"publish_info":{"coupon_share_url":"","click_url":"https://s.example/c?x=1"}})",
       item([](ItemRecord& r) {
         // An empty coupon_share_url does not count as a link: the click_url fills both the click
         // link and the share link.
         r.click_url = "https://s.example/c?x=1", r.share_link = "https://s.example/c?x=1";
       })},
      {"links that are no web addresses are dropped",
       R"j({"item_basic_info":{"pict_url":"javascript:alert(1)"},
           "publish_info":{"coupon_share_url":"data:text/html,x","click_url":"/relative"}})j",
       ItemRecord{}},
      {"an http link is shared in its https form",
       R"({"publish_info":{"click_url":"HTTP://s.example/c"}})",
       item([](ItemRecord& r) {
         // The click link keeps its upper-case scheme as given, while the share link is rewritten
         // with a lower-case https scheme.
         r.click_url = "HTTP://s.example/c", r.share_link = "https://s.example/c";
       })},
      {"promotion path as a bare list, fee alone",
       R"({"price_promotion_info":{"final_promotion_path_list":[{"promotion_fee":3}]}})",
       item([](ItemRecord& r) { r.promotion = g("3元"); })},
      {"promotion title alone",
       R"({"price_promotion_info":{"final_promotion_path_list":
           {"final_promotion_path_map_data":[{"promotion_title":"满减"}]}}})",
       item([](ItemRecord& r) { r.promotion = g("满减"); })},
      {"a NUL inside a text ends it", R"({"item_basic_info":{"title":"a\u0000<script>"}})",
       item([](ItemRecord& r) { r.title = "a"; })},
      {"a character GBK lacks becomes a question mark",
       R"({"item_basic_info":{"title":"好\ud83d\ude00"}})",
       item([](ItemRecord& r) { r.title = g("好?"); })},
  };
  // Each row must still give exactly one item, so none of these odd shapes may cost the entry or
  // be mistaken for an unreadable answer.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ItemsReading reading = readCurrentItems(searchAnswer(row.entry), "https");
    ASSERT_TRUE(reading.items);
    ASSERT_EQ(reading.items->size(), 1u);
    EXPECT_EQ(reading.items->front(), row.expected);
  }
}

// Here no row may yield items. The problem text tells three outcomes apart: empty means nothing
// was found, a refusal quotes the platform's message and code, and anything malformed is the
// single unreadable text.
TEST(CurrentAnswers, AnswersWithoutItemsGiveAClearOutcome) {
  const Text unreadable = g("开放平台的回答无法读取");
  const std::string whole = fixture("current_search_40.json");
  struct Row {
    const char* what;
    std::string answer;
    Text problem;  // empty: "nothing found"
  };
  // For refusals, sub_msg is quoted when it is present and msg otherwise, followed by the code in
  // parentheses; the code may arrive as a number or as a string, as in "11".
  const Row rows[] = {
      // Nothing found.
      {"no result_list", R"({"tbk_dg_material_optional_upgrade_response":{"total_results":0}})",
       ""},
      {"no map_data", R"({"tbk_dg_material_optional_upgrade_response":{"result_list":{}}})", ""},
      {"empty map_data", searchAnswer(""), ""},
      {"no entry is an object", searchAnswer(R"(1,"a",null,[])"), ""},
      // Platform refusals.
      {"refusal with sub_msg",
       R"({"error_response":{"code":15,"msg":"Remote service error","sub_code":"2",
           "sub_msg":"pid不正确"}})",
       g("开放平台返回错误：pid不正确 (15)")},
      {"refusal with msg only, code as text",
       R"({"error_response":{"code":"11","msg":"Insufficient isv permissions"}})",
       g("开放平台返回错误：Insufficient isv permissions (11)")},
      // Not JSON, or not of the method's shape.
      {"empty", "", unreadable},
      {"not JSON", "<html>500 Internal Server Error</html>", unreadable},
      {"cut in half", whole.substr(0, whole.size() / 2), unreadable},
      {"trailing garbage", whole + "}", unreadable},
      {"an array", "[]", unreadable},
      {"another method's answer", R"({"itemcats_get_response":{}})", unreadable},
      {"response not an object", R"({"tbk_dg_material_optional_upgrade_response":[]})",
       unreadable},
      {"result_list not an object",
       R"({"tbk_dg_material_optional_upgrade_response":{"result_list":"x"}})", unreadable},
      {"map_data not a list",
       R"({"tbk_dg_material_optional_upgrade_response":{"result_list":{"map_data":{}}}})",
       unreadable},
      {"error_response not an object", R"({"error_response":"x"})", unreadable},
      {"bytes that are not UTF-8", searchAnswer("{\"item_id\":\"\xff\xfe\"}"), unreadable},
      {"nested past any sense", std::string(100000, '[') + std::string(100000, ']'), unreadable},
      {"an object nested past any sense",
       searchAnswer([] {
         // Builds an entry nested 50000 objects deep; like the 100000 nested arrays above, it must
         // end as unreadable, not as a crash.
         std::string deep;
         for (int i = 0; i < 50000; ++i) deep += R"({"a":)";
         return deep + "1" + std::string(50000, '}');
       }()),
       unreadable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ItemsReading reading = readCurrentItems(row.answer, "https");
    EXPECT_FALSE(reading.items);
    EXPECT_EQ(reading.problem, row.problem);
  }
}

// Builds 100000 entries; only the first kMaxCurrentItems are kept, in their order, so the front is
// "0" and the back is kMaxCurrentItems - 1 written as text.
TEST(CurrentAnswers, AHugeListIsReadUpToThePageLimit) {
  std::string entries;
  for (int i = 0; i < 100000; ++i) {
    if (i) entries += ',';
    entries += R"({"item_id":")" + std::to_string(i) + R"(","item_basic_info":{"title":"x"}})";
  }
  const ItemsReading reading = readCurrentItems(searchAnswer(entries), "https");
  ASSERT_TRUE(reading.items);
  ASSERT_EQ(reading.items->size(), kMaxCurrentItems);
  EXPECT_EQ(reading.items->front().item_id, "0");
  EXPECT_EQ(reading.items->back().item_id, decimal(kMaxCurrentItems - 1));
}

// Only entries with a name and a cid given as a number or a string are kept. Here the nameless cid
// 31, the entry with no id, the boolean id and the bare 7 are all dropped, leaving 16 and 30.
// Extra fields such as parent_cid and is_parent leave no trace.
TEST(CurrentAnswers, Categories) {
  const CategoriesReading read = readCurrentCategories(
      R"({"itemcats_get_response":{"item_cats":{"item_cat":[
          {"cid":16,"parent_cid":0,"name":"女装/女士精品","is_parent":true},
          {"cid":"30","name":"男装"},
          {"cid":31},{"name":"no id"},{"cid":true,"name":"bad id"},7]}}})");
  EXPECT_EQ(read.problem, "");
  ASSERT_EQ(read.categories.size(), 2u);
  EXPECT_EQ(read.categories[0].cid, "16");
  EXPECT_EQ(read.categories[0].name, g("女装/女士精品"));
  EXPECT_EQ(read.categories[1].cid, "30");
  EXPECT_EQ(read.categories[1].name, g("男装"));

  // A response with no item_cats means no categories and no problem, but item_cats of the wrong
  // shape or text that is not JSON gives the unreadable text.
  EXPECT_TRUE(readCurrentCategories(R"({"itemcats_get_response":{}})").categories.empty());
  EXPECT_EQ(readCurrentCategories(R"({"itemcats_get_response":{}})").problem, "");
  EXPECT_EQ(readCurrentCategories(R"({"error_response":{"code":25,"msg":"Invalid signature"}})")
                .problem,
            g("开放平台返回错误：Invalid signature (25)"));
  EXPECT_EQ(readCurrentCategories(R"({"itemcats_get_response":{"item_cats":[]}})").problem,
            g("开放平台的回答无法读取"));
  EXPECT_EQ(readCurrentCategories("{").problem, g("开放平台的回答无法读取"));
}

// password_simple is preferred over model, and model alone is taken as it stands. A data object
// with neither, or data that is no object, gives no password and the unreadable text.
TEST(CurrentAnswers, TaoPassword) {
  struct Row {
    const char* what;
    const char* answer;
    std::optional<Text> password;
    Text problem;
  };
  const Row rows[] = {
      {"simple form",
       R"({"tbk_tpwd_create_response":{"data":{"model":"￥Ab1￥/ 打开","password_simple":"￥Ab1￥"}}})",
       g("￥Ab1￥"), ""},
      {"model only", R"({"tbk_tpwd_create_response":{"data":{"model":"￥Cd2￥/ 打开"}}})",
       g("￥Cd2￥/ 打开"), ""},
      {"no password", R"({"tbk_tpwd_create_response":{"data":{}}})", std::nullopt,
       g("开放平台的回答无法读取")},
      {"no data", R"({"tbk_tpwd_create_response":{"data":"x"}})", std::nullopt,
       g("开放平台的回答无法读取")},
      {"refused",
       R"({"error_response":{"code":15,"msg":"Remote service error","sub_code":"20000",
           "sub_msg":"口令跳转url必须是https链接"}})",
       std::nullopt, g("开放平台返回错误：口令跳转url必须是https链接 (15)")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const TaoPassword read = readTaoPassword(row.answer);
    EXPECT_EQ(read.password, row.password);
    EXPECT_EQ(read.problem, row.problem);
  }
}

// A protocol-relative link takes the given scheme, and an absolute http or https link keeps its
// own scheme whatever the given one; anything else becomes empty. httpsForm matches the scheme in
// any case, rewrites it as lower-case https, and empties any other scheme.
TEST(CurrentAnswers, LinksResolveAgainstTheGatewaysScheme) {
  EXPECT_EQ(resolveLink("//img.example/a.jpg", "https"), "https://img.example/a.jpg");
  EXPECT_EQ(resolveLink("//127.0.0.1:9/a.jpg", "http"), "http://127.0.0.1:9/a.jpg");
  EXPECT_EQ(resolveLink("https://a/b", "http"), "https://a/b");
  EXPECT_EQ(resolveLink("http://a/b", "https"), "http://a/b");
  EXPECT_EQ(resolveLink("javascript://a", "https"), "");
  EXPECT_EQ(resolveLink("/a/b", "https"), "");
  EXPECT_EQ(httpsForm("//a/b?x=%2B"), "https://a/b?x=%2B");
  EXPECT_EQ(httpsForm("http://a/b"), "https://a/b");
  EXPECT_EQ(httpsForm("HTTPS://a/b"), "https://a/b");
  EXPECT_EQ(httpsForm("ftp://a/b"), "");
}

}  // namespace
}  // namespace pinlan
