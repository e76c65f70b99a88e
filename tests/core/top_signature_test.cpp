// The signature and the requests of today's platform methods.
//
// The expected HMAC-SHA256 signatures were computed apart from the program (Python's hmac over the
// sorted name+value text); the stand-in suite (current_client_test.cpp) checks the same signing
// against the stand-in's own verification.
#include <gtest/gtest.h>

#include <map>

#include "client/current_requests.h"
#include "client/encoding.h"
#include "client/top_signature.h"

namespace pinlan {
namespace {

// Every HMAC-SHA256 signature written out in this file is keyed with this secret, as are the
// credentials below, so changing it breaks all of those expected values at once.
constexpr const char* kSecret = "9d613fd73926a5a710fd7c7f63bd64ef";

TEST(TopSignature, Md5MatchesThePlatformsPublishedExample) {
  const std::vector<RequestParam> params = {
      {"method", "taobao.item.seller.get"}, {"app_key", "12345678"}, {"session", "test"},
      {"timestamp", "2016-01-01 12:00:00"}, {"format", "json"},      {"v", "2.0"},
      {"sign_method", "md5"},               {"fields", "num_iid,title,nick,price,num"},
      {"num_iid", "11223344"},
  };
  // This case uses its own secret and its own parameter list, so it checks the MD5 path apart from
  // kSecret; the expected digest is upper-case hex, the same case as the HMAC rows.
  EXPECT_EQ(topSign(params, "helloworld", SignMethod::md5), "66987CB115214E59E6EC978214934FB8");
}

std::vector<RequestParam> searchParams(const Text& q) {
  // Nine fixed parameters plus q. Only q changes between the HMAC rows, so when one row fails and
  // the others pass, the cause is in how that query text is handled.
  return {
      {"method", kMaterialSearchMethod}, {"app_key", "34120587"},
      {"timestamp", "2024-05-01 12:00:00"}, {"v", "2.0"}, {"format", "json"},
      {"sign_method", "hmac-sha256"}, {"adzone_id", "345678901"}, {"page_no", "1"},
      {"page_size", "40"}, {"q", q},
  };
}

TEST(TopSignature, HmacSha256MatchesAnIndependentComputation) {
  struct Row {
    const char* q;  // UTF-8
    const char* signature;
  };
  const Row rows[] = {
      {"phone", "1F56FD5356B9F64FC8AD7814CD47D645BA07B5C2528E881F70D7EDC9B98A01DF"},
      // Chinese and a space: signed as raw UTF-8, never as escapes.
      {"连衣裙 女", "24CB6E103EF1AF6F3F1ECCD0A1C8E386F15D6FC18CFB528AA6175BB926827950"},
      // The form's own separators inside a value sign as themselves.
      {"a&b=c+d%e f", "FC877DAE689A238F5FD4373CCF3B237863D8A0E460A7173DA2A74241C6E8DF8B"},
      {"手机 100% & 50+ =好", "034712555DC2001F9BFC5A9E4C132D27243E783FDE3EC2E14E349B6CBC9DF382"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.q);
    EXPECT_EQ(topSign(searchParams(row.q), kSecret, SignMethod::hmacSha256), row.signature);
  }
}

TEST(TopSignature, SourceLeavesOutSignAndEmptyValuesAndSortsByName) {
  std::vector<RequestParam> params = searchParams("phone");
  // This is the baseline. searchParams has no empty value and no sign entry, so after the three
  // additions below the signature must come out the same.
  const Text plain = topSign(params, kSecret, SignMethod::hmacSha256);
  params.push_back({"cat", ""});
  params.push_back({"sign", "0123"});
  // An empty cat, a sign value and an empty sort placed first must all drop out of the source,
  // wherever they sit in the list.
  params.insert(params.begin(), {"sort", ""});
  EXPECT_EQ(topSign(params, kSecret, SignMethod::hmacSha256), plain);
  // Names sort by byte value, so B (0x42) comes before a and b. The empty e is dropped, and each
  // name is joined to its value with no separator between pairs: B3, a1, b2 gives B3a1b2.
  EXPECT_EQ(topSignatureSource({{"b", "2"}, {"a", "1"}, {"B", "3"}, {"e", ""}}), "B3a1b2");
  // Another secret, another signature; and the secret is nowhere in what is signed.
  EXPECT_NE(topSign(params, "other", SignMethod::hmacSha256), plain);
  EXPECT_EQ(topSignatureSource(params).find(kSecret), Text::npos);
}

// The form body as the platform reads it: name=value pairs, values percent-decoded.
std::multimap<Text, Text> decodeForm(const Text& body) {
  // One layer of form decoding. %XY with two hex digits becomes that byte, + becomes a space, and
  // a % without two hex digits after it is kept as it is.
  auto decode = [](std::string_view s) {
    Text out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '%' && i + 2 < s.size() && isHexDigit(s[i + 1]) && isHexDigit(s[i + 2])) {
        out.push_back(static_cast<char>(std::stoi(Text(s.substr(i + 1, 2)), nullptr, 16)));
        i += 2;
      } else {
        out.push_back(s[i] == '+' ? ' ' : s[i]);
      }
    }
    return out;
  };
  // A multimap keeps repeated names. A parameter sent twice shows up as two entries and fails the
  // comparison with the map-built expectation.
  std::multimap<Text, Text> fields;
  std::string_view rest = body;
  while (!rest.empty()) {
    const std::string_view pair = rest.substr(0, rest.find('&'));
    // The step is capped at rest.size(), so the last pair, which has no & after it, empties rest
    // instead of running past its end.
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    const std::size_t eq = pair.find('=');
    // A pair without = is stored under its decoded name with an empty value.
    fields.emplace(decode(pair.substr(0, eq)),
                   eq == std::string_view::npos ? Text() : decode(pair.substr(eq + 1)));
  }
  return fields;
}

// The third field ends in the same number that the tests pass to currentSearchCall as adzone_id.
const PlatformCredentials kCredentials{"34120587", kSecret, "mm_123456_789012_345678901"};
// Date and time are kept apart here; the expected form shows them joined by one space in the
// timestamp value.
const RequestTimestamp kTs{"2024-05-01", "12:00:00"};

TEST(CurrentRequests, FormBodyCarriesEveryValueAsSignedAndNothingElse) {
  SearchQuery query;
  // The keyword is GBK with blanks at both ends. The expected q is the trimmed text and its sign
  // equals the last HMAC row, so trimming and conversion to UTF-8 happen before signing.
  query.keyword = gbkFromUtf8(" 手机 100% & 50+ =好 ");  // trimmed before it is sent
  query.pageNumber = 1;
  const TopPost post = signTopCall("https://gw.example/router/rest",
                                   currentSearchCall(query, "345678901"), kCredentials, kTs);
  EXPECT_EQ(post.url, "https://gw.example/router/rest");
  const auto form = decodeForm(post.body);
  std::map<Text, Text> expected = {
      {"method", kMaterialSearchMethod}, {"app_key", "34120587"},
      {"timestamp", "2024-05-01 12:00:00"}, {"v", "2.0"}, {"format", "json"},
      {"sign_method", "hmac-sha256"}, {"adzone_id", "345678901"}, {"page_no", "1"},
      {"page_size", "40"}, {"q", "手机 100% & 50+ =好"},
      {"sign", "034712555DC2001F9BFC5A9E4C132D27243E783FDE3EC2E14E349B6CBC9DF382"},
  };
  // Turning the expected map into a multimap makes the check fail on any field that is extra,
  // missing or repeated, sign included.
  EXPECT_EQ((std::multimap<Text, Text>(expected.begin(), expected.end())), form);
  EXPECT_EQ(post.body.find(kSecret), Text::npos);
  EXPECT_EQ(post.body.find(' '), Text::npos) << "a raw space would end the value early";
}

TEST(CurrentRequests, SearchFiltersMapToTheMethodsParameters) {
  struct Row {
    const char* what;
    SearchFilters filters;
    std::map<Text, Text> sent;  // the parameters beyond adzone_id, q, page_no, page_size
  };
  auto gbk = [](const char* utf8) { return gbkFromUtf8(utf8); };
  auto with = [](auto change) {
    SearchFilters f;
    change(f);
    return f;
  };
  const Row rows[] = {
      {"no filters", {}, {}},
      {"category", with([](auto& f) { f.cid = "50010850"; }), {{"cat", "50010850"}}},
      {"location, converted to UTF-8", with([&](auto& f) { f.area = gbk("江苏,浙江,上海"); }),
       {{"itemloc", "江苏,浙江,上海"}}},
      {"whole-yuan prices", with([](auto& f) { f.startPrice = "0", f.endPrice = "100"; }),
       {{"start_price", "0"}, {"end_price", "100"}}},
      {"no upper bound", with([&](auto& f) { f.startPrice = "50", f.endPrice = gbk("价格不限"); }),
       {{"start_price", "50"}}},
      {"credit has no counterpart", with([](auto& f) { f.startCredit = "1heart", f.endCredit = "5crown"; }),
       {}},
      {"sort price_desc", with([](auto& f) { f.sort = "price_desc"; }), {{"sort", "price_des"}}},
      {"sort price_asc", with([](auto& f) { f.sort = "price_asc"; }), {{"sort", "price_asc"}}},
      {"sort by sales down", with([](auto& f) { f.sort = "commissionNum_desc"; }), {{"sort", "total_sales_des"}}},
      {"sort by sales up", with([](auto& f) { f.sort = "commissionNum_asc"; }), {{"sort", "total_sales_asc"}}},
      {"sort by credit is not sent", with([](auto& f) { f.sort = "credit_desc"; }), {}},
      {"a category that is not a number is not sent", with([](auto& f) { f.cid = "12;3"; }), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SearchQuery query;
    query.keyword = "phone";
    query.pageNumber = 3;
    query.filters = row.filters;
    // Every row uses keyword phone and page 3, so only the filter parameters differ from row to
    // row.
    const TopCall call = currentSearchCall(query, "345678901");
    EXPECT_EQ(call.method, kMaterialSearchMethod);
    std::map<Text, Text> sent;
    for (const RequestParam& p : call.params)
      if (!p.value.empty()) sent[p.name] = p.value;
    std::map<Text, Text> expected = row.sent;
    // The four base parameters are added to every row's expectation; page_no is pageNumber 3
    // written as text.
    expected.insert({{"adzone_id", "345678901"}, {"q", "phone"}, {"page_no", "3"},
                     {"page_size", "40"}});
    EXPECT_EQ(sent, expected);
  }
}

TEST(CurrentRequests, CategoriesAndPasswordCalls) {
  const TopCall cats = currentCategoriesCall(50010850);
  EXPECT_EQ(cats.method, "taobao.itemcats.get");
  // Exactly two parameters: first the parent cid as decimal text, then the field list.
  ASSERT_EQ(cats.params.size(), 2u);
  EXPECT_EQ(cats.params[0].value, "50010850");
  EXPECT_EQ(cats.params[1].value, "cid,parent_cid,name,is_parent");
  // The link already holds percent escapes and a plus sign, and both would change if it were
  // decoded or escaped a second time.
  const Text link = "https://s.click.example/t?e=m%3D2%26s%3Dab%2B12&pid=mm_1_2_3";
  const TopCall tpwd = tpwdCreateCall(link);
  EXPECT_EQ(tpwd.method, "taobao.tbk.tpwd.create");
  ASSERT_EQ(tpwd.params.size(), 1u);
  EXPECT_EQ(tpwd.params[0].value, link) << "a link goes back byte for byte, escapes and all";
  // ...and survives the form's encoding unchanged.
  const auto form = decodeForm(signTopCall("https://g/", tpwd, kCredentials, kTs).body);
  // decodeForm undoes one layer of escaping, so getting the link back byte for byte means the body
  // escaped it exactly once.
  EXPECT_EQ(form.find("url")->second, link);
}

}  // namespace
}  // namespace pinlan
