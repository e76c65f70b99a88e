// The three platform requests: signature sources and URLs.
//
// For ordinary input the requests must match, byte for byte, the layouts the platform's
// examples use; those layouts are written out here piece by piece (the "layout" functions) as an
// independent construction to compare against.
#include <gtest/gtest.h>

#include "client/api_signer.h"
#include "client/encoding.h"
#include "client/itemcats_request.h"
#include "client/request_timestamp.h"
#include "client/search_request.h"
#include "client/url_encode.h"
#include "client/users_request.h"

namespace pinlan {
namespace {

const Text kGateway = "http://gw.api.taobao.com/router/rest";
// A fixed timestamp keeps every expected source and URL reproducible; its time holds colons, which
// the URLs must percent-encode.
const RequestTimestamp kTs{"2011-07-10", "09:05:07"};
// The secret opens and closes each signature source but never appears in a URL.
const Text kSecret = "5fe21f183f5de3e1a42af52369dadd52";

TEST(ApiSigner, Md5InUpperCaseHex) {
  // Each expected digest is 32 upper-case hex digits, so sign must not write its digest in lower
  // case.
  EXPECT_EQ(ApiSigner::sign(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(ApiSigner::sign("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(RequestTimestamp, IsWrittenInUtcPlus8) {
  using namespace std::chrono;
  // 2011-07-10 01:05:07 UTC is 09:05:07 in UTC+8; 2011-12-31 20:00:00 UTC is the next year there.
  const auto t1 = sys_days{year{2011} / 7 / 10} + hours{1} + minutes{5} + seconds{7};
  // Adding eight hours to 01:05:07 UTC gives 09:05:07 on the same date.
  const RequestTimestamp a = makeTimestamp(t1);
  EXPECT_EQ(a.date, "2011-07-10");
  EXPECT_EQ(a.time, "09:05:07");
  // Adding eight hours to 20:00 UTC gives 04:00 on the following day, so day, month and year all
  // roll over together.
  const RequestTimestamp b = makeTimestamp(sys_days{year{2011} / 12 / 31} + hours{20});
  EXPECT_EQ(b.date, "2012-01-01");
  EXPECT_EQ(b.time, "04:00:00");
}

// The item request as its layout builds it, pieces in layout order.
struct Layout {
  // The signature source with every "=" and "&" removed, the form buildItemsRequest must give as
  // signatureSource.
  Text source;
  Text url;
};

// An absent filter yields nothing, so it leaves both source and URL; a present one, even empty,
// yields "&name=value": frag("cid", "50012") gives "&cid=50012", and an empty value gives
// "&name=".
Text frag(const char* name, const std::optional<Text>& v) {
  return v ? "&" + Text(name) + "=" + *v : Text();
}

// A layout fragment's value as the layouts encode it: trimmed, everything up to and including
// the first "=" (a head such as "&area=") kept as it stands, the rest converted to UTF-8 and,
// for the URL, percent-encoded.
Text layoutValue(const Text& fragment, bool forUrl) {
  const Text value = trimBlanks(fragment);
  // Only a "=" after the first byte makes a head; with none, or one in front, headLen is 0 and the
  // whole value is converted. For "&area=X" the head is "&area", the bytes before the "=".
  const long eq = findText(value, "=");
  const std::size_t headLen = eq > 0 ? static_cast<std::size_t>(eq) : 0;
  // Query values are held in GBK; the platform gets UTF-8 in both the source and the URL.
  Text tail = asText(ConvertEncoding(value.substr(headLen), "GBK", "UTF-8"));
  // Only the URL percent-encodes; the source signs the raw UTF-8 bytes.
  if (forUrl) tail = PercentEncode(tail);
  return value.substr(0, headLen) + tail;
}

Layout itemsLayout(const SearchQuery& q) {
  const SearchFilters& f = q.filters;
  const Text area = frag("area", f.area);
  const Text areaSig = layoutValue(area, false);
  const Text keywordSig = layoutValue(q.keyword, false);
  const Text nickSig = layoutValue(q.nick, false);
  const Text page = std::to_string(q.pageNumber);
  // Source parameters run in name order, api_key through v, each name glued to its value, with the
  // secret at both ends; the filter pieces still carry their separators, which the stripping below
  // removes.
  const Text source =
      kSecret + "api_key21457963" + areaSig + frag("cid", f.cid) + frag("end_credit", f.endCredit) +
      frag("end_price", f.endPrice) +
      "fieldsiid,item_location,title,nick,pic_url,price,click_url,commission,commission_rate,"
      "commission_num,commission_volumeformatxml" +
      "keyword" + keywordSig + "methodtaobao.taobaoke.items.getnick" + nickSig + "page_no" + page +
      "page_size40sign_methodmd5" + frag("sort", f.sort) + frag("start_credit", f.startCredit) +
      frag("start_price", f.startPrice) + "timestamp" + kTs.date + " " + kTs.time + "v2.0" + kSecret;
  // Stripping turns "&cid=50012" into "cid50012"; it would also strip any "=" or "&" inside a
  // value, so this layout holds only for ordinary rows, none of which carry one.
  Text stripped = replaceAll(replaceAll(source, "=", ""), "&", "");
  // The URL keeps the platform's own parameter order, not name order; the date and the blank stay
  // as they are while the time's colons are encoded, and the sign is the digest of the stripped
  // source.
  const Text url =
      kGateway + "?api_key=21457963" + "&method=taobao.taobaoke.items.get&format=xml&v=2.0&timestamp=" +
      kTs.date + " " + PercentEncode(kTs.time) +
      "&sign_method=md5&fields=iid%2Citem_location%2Ctitle%2Cnick%2Cpic_url%2Cprice%2Cclick_url%2C"
      "commission%2Ccommission_rate%2Ccommission_num%2Ccommission_volume&nick=" +
      layoutValue(q.nick, true) + "&keyword=" + layoutValue(q.keyword, true) +
      frag("cid", f.cid) + frag("start_price", f.startPrice) + frag("end_price", f.endPrice) +
      layoutValue(area, true) + frag("start_credit", f.startCredit) +
      frag("end_credit", f.endCredit) + frag("sort", f.sort) + "&page_no=" + page +
      "&page_size=40" + "&sign=" + ApiSigner::sign(stripped);
  return {stripped, url};
}

// Only the nick is set: the empty keyword is still sent, as "keyword" in the source and
// "&keyword=" in the URL, the default page number shows as 0, and no filter appears.
TEST(ItemsRequest, SimplestRequestByteForByte) {
  SearchQuery q;
  q.nick = "hollowfern";
  const SignedRequest r = buildItemsRequest(q, kTs, kGateway);
  const Text source = kSecret +
                      "api_key21457963fieldsiid,item_location,title,nick,pic_url,price,click_url,"
                      "commission,commission_rate,commission_num,commission_volumeformatxmlkeyword"
                      "methodtaobao.taobaoke.items.getnickhollowfernpage_no0page_size40sign_method"
                      "md5timestamp2011-07-10 09:05:07v2.0" +
                      kSecret;
  EXPECT_EQ(r.signatureSource, source);
  EXPECT_EQ(r.signature, ApiSigner::sign(source));
  EXPECT_EQ(r.url,
            "http://gw.api.taobao.com/router/rest?api_key=21457963&method=taobao.taobaoke.items.get"
            "&format=xml&v=2.0&timestamp=2011-07-10 09%3A05%3A07&sign_method=md5&fields=iid%2C"
            "item_location%2Ctitle%2Cnick%2Cpic_url%2Cprice%2Cclick_url%2Ccommission%2C"
            "commission_rate%2Ccommission_num%2Ccommission_volume&nick=hollowfern&keyword="
            "&page_no=0&page_size=40&sign=" +
                r.signature);
}

// Each row is built twice, once by the builder and once by itemsLayout, and both forms must agree
// byte for byte.
TEST(ItemsRequest, OrdinaryInputsMatchTheLayout) {
  auto query = [](Text keyword, int page, SearchFilters f) {
    SearchQuery q;
    q.keyword = std::move(keyword);
    q.nick = "hollowfern";
    q.pageNumber = page;
    q.filters = std::move(f);
    return q;
  };
  const Text phone = gbkFromUtf8("话费充值");
  const std::vector<std::pair<const char*, SearchQuery>> rows = {
      {"keyword, page 3", query(phone, 3, {})},
      {"keyword with blanks around it", query("  " + phone + "\xA1\xA1", 1, {})},
      {"every filter",
       query("phone", 2,
             {gbkFromUtf8("江苏,浙江,上海"), Text("50012"), Text("0"), Text("100"), Text("1heart"),
              Text("3diamond"), Text("price_desc")})},
      {"credit open at the bottom",
       query("x", 1, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, Text(""),
                      Text("3diamond"), std::nullopt})},
      {"sub-category without area",
       query("", 1, {std::nullopt, Text("1512"), std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, Text("credit_desc")})},
      {"Chinese nick", [&] {
         // The blank in "a b" reaches the URL through PercentEncode on both sides, while the
         // source keeps it as it stands.
         SearchQuery q = query("a b", 5, {});
         q.nick = gbkFromUtf8("小店");
         return q;
       }()},
  };
  for (const auto& [what, q] : rows) {
    const SignedRequest r = buildItemsRequest(q, kTs, kGateway);
    const Layout want = itemsLayout(q);
    // The row's name labels any failure.
    EXPECT_EQ(r.signatureSource, want.source) << what;
    EXPECT_EQ(r.url, want.url) << what;
  }
}

// The layout would strip these separators from the source; the builder must keep them.
TEST(ItemsRequest, SeparatorsInValuesAreSentAndSignedAsTyped) {
  SearchQuery q;
  q.nick = "hollowfern";
  q.keyword = gbkFromUtf8("a&b=c%d+\"中=文\"");
  const SignedRequest r = buildItemsRequest(q, kTs, kGateway);
  // The keyword after GBK-to-UTF-8 conversion: its ASCII bytes unchanged, each Chinese character
  // three bytes.
  const Text utf8Keyword = "a&b=c%d+\"\xE4\xB8\xAD=\xE6\x96\x87\"";
  // Finding the value between "keyword" and "method" shows the whole of it is signed, untouched.
  EXPECT_NE(r.signatureSource.find("keyword" + utf8Keyword + "method"), Text::npos);
  // Every separator and each UTF-8 byte is percent-encoded, and the "&" after it shows the value
  // ends there.
  EXPECT_NE(r.url.find("&keyword=a%26b%3Dc%25d%2B%22%E4%B8%AD%3D%E6%96%87%22&"), Text::npos);
}

TEST(UsersRequest, MatchesTheLayoutWithPlainCommas) {
  // The duplicate nick is kept; the list is sent as given.
  const Text nicks = gbkFromUtf8("小店,shop_a,小店");
  const SignedRequest r = buildUsersRequest(nicks, kTs, kGateway);
  const Text fields =
      "sex,seller_credit,location.country,location.zip,birthday,type,has_more_pic,item_img_num,"
      "item_img_size,prop_img_num,prop_img_size,auto_repost,promoted_type,status,alipay_bind";
  // The layout writes each name with "=" and then strips, as the item layout does; the fields list
  // goes in with plain commas.
  const Text layoutSource = replaceAll(
      replaceAll(kSecret + "api_key21457963" + "fields=" + fields + "format=xmlmethod=taobao.users.getnicks=" +
                     layoutValue(nicks, false) + "sign_method=md5timestamp=" + kTs.date + " " +
                     kTs.time + "v2.0" + kSecret,
                 "=", ""),
      "&", "");
  EXPECT_EQ(r.signatureSource, layoutSource);
  // layoutValue encodes the commas of the nick list too; turning each "%2C" back into "," gives
  // the plain commas the builder must send.
  const Text layoutUrl = replaceAll(
      kGateway + "?api_key=21457963&method=taobao.users.get&format=xml&v=2.0&timestamp=" + kTs.date +
          " " + PercentEncode(kTs.time) + "&sign_method=md5&fields=" + fields + "&nicks=" +
          layoutValue(nicks, true) + "&sign=" + ApiSigner::sign(layoutSource),
      "%2C", ",");
  EXPECT_EQ(r.url, layoutUrl);
  // Each nick is encoded on its own, with plain commas between them and the duplicate included.
  EXPECT_NE(r.url.find("&nicks=%E5%B0%8F%E5%BA%97,shop_a,%E5%B0%8F%E5%BA%97&sign="), Text::npos);
}

TEST(UsersRequest, EmptyNickListIsSentEmpty) {
  const SignedRequest r = buildUsersRequest("", kTs, kGateway);
  EXPECT_NE(r.url.find("&nicks=&sign="), Text::npos);
  // With no nicks, the name "nicks" runs straight into "sign_method".
  EXPECT_NE(r.signatureSource.find("nickssign_method"), Text::npos);
}

TEST(ItemCatsRequest, MatchesTheLayout) {
  // Parent 0 and a nonzero id are both written in decimal, in the source and in the URL alike.
  for (long parent : {0L, 50011740L}) {
    const SignedRequest r = buildItemCatsRequest(parent, kTs, kGateway);
    const Text p = std::to_string(parent);
    const Text source = kSecret + "api_key21457963" +
                        "fieldscid,parent_cid,name,is_parent,status,sort_orderformatxmlmethodtaobao."
                        "itemcats.getparent_cid" +
                        p + "sign_methodmd5timestamp" + kTs.date + " " + kTs.time + "v2.0" + kSecret;
    EXPECT_EQ(r.signatureSource, source);
    // Here the time goes through encodeForCategoryUrl rather than PercentEncode, and parent_cid
    // comes before fields in the URL though after it in the source.
    EXPECT_EQ(r.url, kGateway + "?api_key=21457963&method=taobao.itemcats.get&format=xml&v=2.0&timestamp=" +
                         kTs.date + " " + encodeForCategoryUrl(kTs.time) +
                         "&sign_method=md5&parent_cid=" + p +
                         "&fields=cid%2Cparent_cid%2Cname%2Cis_parent%2Cstatus%2Csort_order&sign=" +
                         ApiSigner::sign(source));
  }
}

}  // namespace
}  // namespace pinlan
