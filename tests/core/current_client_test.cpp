// CurrentClient against the stand-in's current mode: every request it sends must pass the
// stand-in's own checks (signature, timestamp, app key, ad zone, argument values), every answer
// and every fault end in the outcome the user is told about, and the secret goes nowhere.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <map>

#include "client/current_answers.h"
#include "client/current_client.h"
#include "client/current_requests.h"
#include "client/encoding.h"
#include "client/http_client.h"
#include "support/standin_process.h"

namespace pinlan {
namespace {

using test::StandinProcess;

// The app secret; TheSecretGoesNowhere searches the signed requests for this exact text.
constexpr const char* kSecret = "9d613fd73926a5a710fd7c7f63bd64ef";
// App key, secret and pid. The last part of the pid, 345678901, is the adzone_id every search
// request is expected to carry.
const PlatformCredentials kCredentials{"34120587", kSecret, "mm_123456_789012_345678901"};

Text g(const char* utf8) { return gbkFromUtf8(utf8); }

// One gateway request as the stand-in logged it.
struct Logged {
  std::string method;
  std::map<std::string, std::string> params;  // decoded
  bool signatureOk = false;
  bool timestampOk = false;
  long errorCode = 0;  // 0: answered without error
};

class CurrentStandin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin = &StandinProcess::shared(); }

  void SetUp() override {
    ASSERT_TRUE(standin->running());
    ASSERT_TRUE(standin->reset());
    exchange.gatewayUrl = standin->baseUrl() + "/router/rest";
  }

  std::vector<Logged> gatewayLog() const {
    std::vector<Logged> out;
    simdjson::dom::parser parser;
    simdjson::dom::array entries;
    if (parser.parse(standin->log())["gateway"].get(entries) != simdjson::SUCCESS) {
      ADD_FAILURE() << "the stand-in's log is not readable";
      return out;
    }
    for (simdjson::dom::element e : entries) {
      Logged l;
      l.method = std::string(e["method"].get_string().value_unsafe());
      simdjson::dom::object params = e["params"].get_object().value_unsafe();
      for (auto [name, value] : params)
        l.params[std::string(name)] = std::string(value.get_string().value_unsafe());
      l.signatureOk = e["signature_ok"].get_bool().value_unsafe();
      l.timestampOk = e["timestamp_ok"].get_bool().value_unsafe();
      int64_t code = 0;
      if (e["error_code"].get(code) == simdjson::SUCCESS) l.errorCode = static_cast<long>(code);
      out.push_back(std::move(l));
    }
    return out;
  }

  // The only gateway request since the last reset; fails the test when there was not just one.
  Logged onlyRequest() const {
    // The size check reports the failure, and an empty log still returns a default Logged, so the
    // later checks fail rather than read a missing element.
    const std::vector<Logged> log = gatewayLog();
    EXPECT_EQ(log.size(), 1u);
    return log.empty() ? Logged{} : log.front();
  }

  // fetchItems gives the raw answer text and readItems turns it into items or a problem, so
  // transport failures also reach the caller as a problem from readItems.
  ItemsReading search(const SearchQuery& query) const {
    return client.readItems(client.fetchItems(exchange, query));
  }

  // A single pointer for the suite, set once in SetUpTestSuite.
  static inline StandinProcess* standin = nullptr;
  CurrentClient client{kCredentials};
  // Starts with default settings; SetUp fills in gatewayUrl, and tests copy it to change the
  // timeout or add a cancel flag.
  ExchangeContext exchange;
};

// The keyword is stored in GBK, as the client takes it, and the filters are left at their
// defaults.
SearchQuery keywordQuery(const char* utf8, int page = 1) {
  SearchQuery q;
  q.keyword = g(utf8);
  q.pageNumber = page;
  return q;
}

TEST_F(CurrentStandin, EverySearchFilterIsAcceptedAsSent) {
  struct Row {
    const char* what;
    SearchQuery query;
    std::map<std::string, std::string> sent;  // beyond the system parameters and adzone_id
  };
  // Copies the query and changes only its filters, so each row starts from an unchanged base
  // query.
  auto with = [](SearchQuery q, auto change) {
    change(q.filters);
    return q;
  };
  const SearchQuery baoyou = keywordQuery("包邮");
  const Row rows[] = {
      {"keyword", baoyou, {{"q", "包邮"}, {"page_no", "1"}, {"page_size", "40"}}},
      {"keyword with separators", keywordQuery("正品 & 100%+="),
       {{"q", "正品 & 100%+="}, {"page_no", "1"}, {"page_size", "40"}}},
      {"category alone", with(keywordQuery(""), [](auto& f) { f.cid = "16"; }),
       {{"cat", "16"}, {"page_no", "1"}, {"page_size", "40"}}},
      {"second page", keywordQuery("包邮", 2), {{"q", "包邮"}, {"page_no", "2"}, {"page_size", "40"}}},
      {"price range", with(baoyou, [](auto& f) { f.startPrice = "0", f.endPrice = "100"; }),
       {{"q", "包邮"}, {"page_no", "1"}, {"page_size", "40"}, {"start_price", "0"},
        {"end_price", "100"}}},
      {"location", with(baoyou, [](auto& f) { f.area = g("浙江"); }),
       {{"q", "包邮"}, {"page_no", "1"}, {"page_size", "40"}, {"itemloc", "浙江"}}},
      {"sort", with(baoyou, [](auto& f) { f.sort = "commissionNum_desc"; }),
       {{"q", "包邮"}, {"page_no", "1"}, {"page_size", "40"}, {"sort", "total_sales_des"}}},
      {"credit sort and range", with(baoyou, [](auto& f) {
         f.sort = "credit_desc", f.startCredit = "1heart", f.endCredit = "";
       }),
       {{"q", "包邮"}, {"page_no", "1"}, {"page_size", "40"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(standin->reset());
    const ItemsReading reading = search(row.query);
    EXPECT_EQ(reading.problem, "");
    const Logged sent = onlyRequest();
    EXPECT_EQ(sent.method, "taobao.tbk.dg.material.optional.upgrade");
    EXPECT_TRUE(sent.signatureOk);
    EXPECT_TRUE(sent.timestampOk);
    EXPECT_EQ(sent.errorCode, 0);
    std::map<std::string, std::string> expected = row.sent;
    expected.insert({{"method", "taobao.tbk.dg.material.optional.upgrade"},
                     {"app_key", "34120587"}, {"v", "2.0"}, {"format", "json"},
                     {"sign_method", "hmac-sha256"}, {"adzone_id", "345678901"}});
    std::map<std::string, std::string> got = sent.params;
    // Each erase must remove exactly one entry, which proves both values were sent; removing them
    // lets the rest be compared exactly.
    EXPECT_EQ(got.erase("timestamp"), 1u);
    EXPECT_EQ(got.erase("sign"), 1u);
    EXPECT_EQ(got, expected);
  }
}

// Pages 1 and 2 must start with different items. A location filter must keep every item that names
// a place inside Zhejiang. A keyword with no matches gives no items and an empty problem.
TEST_F(CurrentStandin, PagesLocationAndPriceShapeTheItems) {
  const ItemsReading first = search(keywordQuery("包邮", 1));
  const ItemsReading second = search(keywordQuery("包邮", 2));
  ASSERT_TRUE(first.items && second.items);
  ASSERT_EQ(first.items->size(), 40u);
  ASSERT_EQ(second.items->size(), 40u);
  EXPECT_NE(first.items->front().item_id, second.items->front().item_id);
  for (const ItemRecord& item : *first.items) {
    // The stand-in speaks http, so its protocol-relative links and pictures become http.
    EXPECT_TRUE(item.click_url.starts_with(standin->baseUrl() + "/click?iid="));
    EXPECT_TRUE(item.pic_url.empty() || item.pic_url.starts_with(standin->baseUrl() + "/bao/"));
    EXPECT_TRUE(item.share_link.starts_with("https://127.0.0.1:"));
  }

  SearchQuery inZhejiang = keywordQuery("包邮");
  inZhejiang.filters.area = g("浙江");
  const ItemsReading local = search(inZhejiang);
  ASSERT_TRUE(local.items);
  ASSERT_FALSE(local.items->empty());
  // Some entries of the stand-in leave the place out; every one that names it is in Zhejiang.
  for (const ItemRecord& item : *local.items)
    EXPECT_TRUE(item.item_location.empty() || item.item_location.starts_with(g("浙江")));

  const ItemsReading none = search(keywordQuery("no-such-thing-anywhere"));
  EXPECT_FALSE(none.items);
  EXPECT_EQ(none.problem, "") << "nothing found is no error";
}

// Both the top level (parent 0) and the level under parent 16 must come back non-empty, and every
// logged request must be a signed, error-free itemcats.get.
TEST_F(CurrentStandin, CategoriesTopAndUnderAParent) {
  const std::vector<Category> top = client.fetchCategories(exchange, 0);
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.front().cid, "1512");
  EXPECT_EQ(top.front().name, g("手机"));
  const std::vector<Category> under = client.fetchCategories(exchange, 16);
  EXPECT_FALSE(under.empty());
  for (const Logged& sent : gatewayLog()) {
    EXPECT_EQ(sent.method, "taobao.itemcats.get");
    EXPECT_TRUE(sent.signatureOk);
    EXPECT_EQ(sent.errorCode, 0);
  }
}

// The log holds the search first and then two password requests; both send the https share link
// converted to UTF-8, even though the second was given the http click link. A foreign host gets
// the platform's refusal with code 15, and a javascript: link gives no password.
TEST_F(CurrentStandin, TaoPasswordForAnItemsLink) {
  const ItemsReading found = search(keywordQuery("包邮"));
  ASSERT_TRUE(found.items);
  const ItemRecord& item = found.items->front();
  const TaoPassword shared = client.taoPassword(exchange, item.share_link);
  ASSERT_TRUE(shared.password) << utf8FromGbk(shared.problem);
  EXPECT_TRUE(shared.password->starts_with(g("￥")));
  // The http link the page shows is sent in its https form, the only one the platform takes.
  const TaoPassword again = client.taoPassword(exchange, item.click_url);
  EXPECT_EQ(again.password, shared.password);
  const std::vector<Logged> log = gatewayLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].params.at("url"), utf8FromGbk(item.share_link));
  EXPECT_EQ(log[2].params.at("url"), utf8FromGbk(item.share_link));

  const TaoPassword foreign = client.taoPassword(exchange, "https://elsewhere.example/x");
  EXPECT_FALSE(foreign.password);
  EXPECT_EQ(foreign.problem, g("开放平台返回错误：口令跳转url不支持口令转换 (15)"));
  EXPECT_FALSE(client.taoPassword(exchange, "javascript:x").password);
}

TEST_F(CurrentStandin, PlatformRefusalsReachTheUserWithTheirCode) {
  struct Row {
    const char* what;
    PlatformCredentials credentials;
    const char* fault;
    Text problem;
    // False for the unknown ad zone: categories still come back there, because the category method
    // carries no pid.
    bool categoriesRefused;  // the category method takes no ad zone
  };
  PlatformCredentials wrongSecret = kCredentials;
  wrongSecret.appSecret = "0000000000000000000000000000000f";
  PlatformCredentials unknownPid = kCredentials;
  unknownPid.pid = "mm_123456_789012_999";
  const Row rows[] = {
      {"wrong secret", wrongSecret, nullptr,
       g("开放平台返回错误：The sign does not match the parameters (25)"), true},
      {"method outside the app's packages", kCredentials, "error_permission",
       g("开放平台返回错误：This app has not been granted the API package that holds this "
         "method (11)"),
       true},
      {"unknown ad zone", unknownPid, nullptr,
       g("开放平台返回错误：pid不正确，请检查是否输入了正确的adzoneId和siteId (15)"), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(standin->reset());
    // The fault is set after this row's reset, so it applies to this row only.
    if (row.fault) {
      ASSERT_TRUE(standin->fault(row.fault));
    }
    // A separate client per row carries that row's credentials, and the fixture's own client stays
    // untouched.
    const CurrentClient refused(row.credentials);
    const ItemsReading reading = refused.readItems(refused.fetchItems(exchange, keywordQuery("包邮")));
    EXPECT_FALSE(reading.items);
    EXPECT_EQ(reading.problem, row.problem);
    EXPECT_EQ(refused.fetchCategories(exchange, 0).empty(), row.categoriesRefused);
  }
}

// Transport faults (a refused connection or a body cut short) give the unreachable text; a whole
// answer that is bad JSON, empty or an HTML page gives the unreadable text. Search and password
// must report the same problem, while categories only come back empty.
TEST_F(CurrentStandin, FaultsEndInAClearOutcome) {
  const Text unreachable = g("无法连接开放平台网关");
  const Text unreadable = g("开放平台的回答无法读取");
  struct Row {
    const char* fault;
    Text problem;
  };
  const Row rows[] = {
      {"refuse", unreachable},      // connection closed without an answer
      {"truncate_body", unreachable},  // cut short of its announced length
      {"malformed", unreadable},    // a whole answer holding half the JSON
      {"empty", unreadable},
      {"http500", unreadable},      // an HTML error page
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    ASSERT_TRUE(standin->reset());
    ASSERT_TRUE(standin->fault(row.fault));
    const ItemsReading reading = search(keywordQuery("包邮"));
    EXPECT_FALSE(reading.items);
    EXPECT_EQ(reading.problem, row.problem);
    EXPECT_TRUE(client.fetchCategories(exchange, 0).empty());
    const TaoPassword password = client.taoPassword(exchange, "https://127.0.0.1/click?iid=1");
    EXPECT_FALSE(password.password);
    EXPECT_EQ(password.problem, row.problem);
  }
}

// A stalled gateway with a one-second timeout must surface as unreachable. A cancel flag that is
// already set makes fetchItems give an empty answer.
TEST_F(CurrentStandin, SilenceAndCancelAreTransportFailures) {
  ASSERT_TRUE(standin->fault("stall"));
  ExchangeContext shortWait = exchange;
  shortWait.timeoutSeconds = 1;
  EXPECT_EQ(client.readItems(client.fetchItems(shortWait, keywordQuery("包邮"))).problem,
            g("无法连接开放平台网关"));
  std::atomic<bool> cancelled{true};
  ExchangeContext abandoned = exchange;
  abandoned.cancel = &cancelled;
  EXPECT_EQ(client.fetchItems(abandoned, keywordQuery("包邮")), "");
}

// With oversized answers, items are still capped at kMaxCurrentItems, over 1000 categories are
// read and a password is still found.
TEST_F(CurrentStandin, HugeAnswersAreReadWithinLimits) {
  ASSERT_TRUE(standin->fault("huge"));
  const ItemsReading reading = search(keywordQuery("包邮"));
  ASSERT_TRUE(reading.items) << utf8FromGbk(reading.problem);
  EXPECT_EQ(reading.items->size(), kMaxCurrentItems);
  EXPECT_GT(client.fetchCategories(exchange, 0).size(), 1000u);
  EXPECT_TRUE(client.taoPassword(exchange, "https://127.0.0.1/x").password);
}

TEST_F(CurrentStandin, Md5SignedRequestsAreAcceptedToo) {
  const TopPost post = signTopCall(exchange.gatewayUrl, currentCategoriesCall(0), kCredentials,
                                   currentTimestamp(), SignMethod::md5);
  const HttpResult result =
      HttpClient::Request({.url = post.url, .method = "POST", .postBody = post.body});
  ASSERT_TRUE(result.succeeded);
  EXPECT_FALSE(readCurrentCategories(result.body).categories.empty());
  const Logged sent = onlyRequest();
  EXPECT_EQ(sent.params.at("sign_method"), "md5");
  EXPECT_TRUE(sent.signatureOk);
  EXPECT_EQ(sent.errorCode, 0);
}

TEST_F(CurrentStandin, TheSecretGoesNowhere) {
  // Every kind of exchange, a refused one included; the stand-in writes "[secret]" in its log
  // wherever a request carried the secret, so either text in the log means it was sent.
  const ItemsReading found = search(keywordQuery("包邮"));
  ASSERT_TRUE(found.items);
  client.fetchCategories(exchange, 0);
  client.taoPassword(exchange, found.items->front().share_link);
  ASSERT_TRUE(standin->fault("error_permission"));
  search(keywordQuery("包邮"));
  const std::string log = standin->log();
  EXPECT_EQ(log.find("[secret]"), std::string::npos);
  EXPECT_EQ(gatewayLog().size(), 4u);

  // Nor in what is laid out for the wire, for each method.
  for (const TopCall& call : {currentSearchCall(keywordQuery("x"), "1"), currentCategoriesCall(0),
                              tpwdCreateCall("https://a/b")}) {
    // Each of the three call builders is signed with the default method, and neither the URL nor
    // the body may contain the secret's text.
    const TopPost post = signTopCall(exchange.gatewayUrl, call, kCredentials, currentTimestamp());
    EXPECT_EQ(post.url.find(kSecret), Text::npos);
    EXPECT_EQ(post.body.find(kSecret), Text::npos);
  }
}

}  // namespace
}  // namespace pinlan
