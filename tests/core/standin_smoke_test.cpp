// The platform stand-in answers as the platform does: checked with requests signed here by hand,
// so that the stand-in is an independent check of the program's own signing.
#include <curl/curl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "client/platform/digest.h"
#include "client/platform/utc_time.h"
#include "support/standin_process.h"

namespace pinlan::test {

namespace {

constexpr const char* kSecret = "5fe21f183f5de3e1a42af52369dadd52";

// Writes the digest as upper-case hex, two digits per byte. The cast to unsigned char stops bytes
// of 0x80 and above from sign-extending into extra F digits. A failed digest gives an empty
// signature.
std::string md5Upper(const std::string& bytes) {
  const std::string digest = pinlan::platform::md5Digest(bytes).value_or("");
  std::string hex;
  char two[3];
  for (const char c : digest) {
    std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
    hex += two;
  }
  return hex;
}

// Beijing time, which the platform reads every timestamp in.
std::string beijingTimestamp(std::chrono::system_clock::time_point when) {
  // Adds eight hours, then reads the UTC calendar fields, giving Beijing wall-clock time whatever
  // the local zone is. For example, 00:30 UTC becomes "… 08:30:00". tm_year counts from 1900 and
  // tm_mon from 0, hence the two adjustments.
  const std::time_t shifted = std::chrono::system_clock::to_time_t(when) + 8 * 3600;
  std::tm t{};
  pinlan::platform::utcCalendar(shifted, t);
  char text[80];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::string escaped(const std::string& value) {
  // Uses a throwaway handle per call, freed by the unique_ptr. The escaped text is allocated by
  // libcurl, so it is copied out and then released with curl_free.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  char* out = curl_easy_escape(curl.get(), value.c_str(), static_cast<int>(value.size()));
  std::string result = out;
  curl_free(out);
  return result;
}

// A gateway path asking for the top-level categories, signed as of `when`.
std::string categoriesPath(std::chrono::system_clock::time_point when, bool spoilSignature = false) {
  std::map<std::string, std::string> params = {
      {"api_key", "21457963"},         {"method", "taobao.itemcats.get"}, {"format", "xml"},
      {"v", "2.0"},                    {"sign_method", "md5"},            {"parent_cid", "0"},
      {"timestamp", beijingTimestamp(when)},
      {"fields", "cid,parent_cid,name,is_parent,status,sort_order"},
  };
  // The signature source is the secret, then every name and value joined in ascending name order,
  // then the secret again, as raw unescaped values.
  std::string source = kSecret;
  for (const auto& [name, value] : params) source += name + value;  // std::map keeps names in order
  source += kSecret;
  std::string path = "/router/rest?";
  // Only the query string is percent-encoded. The space in the timestamp, for example, is escaped
  // there but was signed as a plain space.
  for (const auto& [name, value] : params) path += name + "=" + escaped(value) + "&";
  // Spoiling appends "x" to the signed text only, so the parameters stay valid and only the
  // signature is wrong.
  return path + "sign=" + md5Upper(source + (spoilSignature ? "x" : ""));
}

class StandinSmoke : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin_ = new StandinProcess(); }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(standin_->running());
    standin_->reset();
  }
  static StandinProcess* standin_;
};

StandinProcess* StandinSmoke::standin_ = nullptr;

TEST_F(StandinSmoke, SignedCategoryRequestGetsUtf8XmlWithTrailingComment) {
  const StandinReply reply = standin_->get(categoriesPath(std::chrono::system_clock::now()));
  ASSERT_TRUE(reply.transferred);
  EXPECT_EQ(reply.status, 200);
  // The header is matched exactly, including its charset spelling and the CRLF.
  EXPECT_NE(reply.headers.find("Content-Type: text/xml;charset=UTF-8\r\n"), std::string::npos);
  EXPECT_TRUE(reply.body.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\" ?><itemcats_get_response>"
                                     "<item_cats list=\"true\"><item_cat><cid>"))
      << reply.body.substr(0, 200);
  // The first top-level category, 手机, as UTF-8 bytes.
  EXPECT_NE(reply.body.find("<name>\xE6\x89\x8B\xE6\x9C\xBA</name>"), std::string::npos);
  // The reply ends with a comment after the root element closes, so a client parser must accept
  // trailing content.
  EXPECT_TRUE(reply.body.ends_with("</item_cats></itemcats_get_response><!--top-standin-->"));
  EXPECT_NE(standin_->log().find("\"signature_ok\": true"), std::string::npos);
}

// Each bad request still gets status 200, but with an error_response body: code 25 for a bad
// signature, and code 31 for a timestamp eleven minutes off in either direction. No category data
// is returned.
TEST_F(StandinSmoke, RefusesWrongSignatureAndOldTimestamp) {
  const auto now = std::chrono::system_clock::now();
  const struct {
    const char* what;
    std::string path;
    const char* code;
  } cases[] = {
      {"wrong signature", categoriesPath(now, true), "<code>25</code><msg>Invalid signature</msg>"},
      {"timestamp 11 minutes old", categoriesPath(now - std::chrono::minutes(11)),
       "<code>31</code><msg>Invalid timestamp</msg>"},
      {"timestamp 11 minutes ahead", categoriesPath(now + std::chrono::minutes(11)),
       "<code>31</code><msg>Invalid timestamp</msg>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const StandinReply reply = standin_->get(c.path);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\" ?><error_response>"));
    EXPECT_NE(reply.body.find(c.code), std::string::npos) << reply.body;
    EXPECT_EQ(reply.body.find("item_cats"), std::string::npos);
  }
}

TEST_F(StandinSmoke, ServesItemPicturesAndCreditIcons) {
  const StandinReply picture = standin_->get("/bao/uploaded/i1/3000004700.jpg_b.jpg");
  EXPECT_EQ(picture.status, 200);
  EXPECT_NE(picture.headers.find("Content-Type: image/png"), std::string::npos);
  EXPECT_TRUE(picture.body.starts_with("\x89PNG\r\n\x1A\n"));

  const StandinReply icon = standin_->get("/newrank/s_crown_5.gif");
  EXPECT_EQ(icon.status, 200);
  EXPECT_NE(icon.headers.find("Content-Type: image/gif"), std::string::npos);
  EXPECT_TRUE(icon.body.starts_with("GIF89a"));

  // There is no icon at level 6, so that request gets 404. It still counts as one of the two
  // requests logged under /newrank/.
  EXPECT_EQ(standin_->get("/newrank/s_crown_6.gif").status, 404);
  EXPECT_NE(standin_->log().find("\"/newrank/\": 2"), std::string::npos) << standin_->log();
}

TEST_F(StandinSmoke, DownloadResumesFromARange) {
  const StandinReply whole = standin_->get("/pinlan.exe");
  ASSERT_EQ(whole.status, 200);
  ASSERT_GT(whole.body.size(), 10240u);
  EXPECT_TRUE(whole.body.starts_with("#!/bin/sh\n"));

  // The program writes the header without a space after the colon.
  for (const char* header : {"Range:bytes=10240-", "Range: bytes=10240-"}) {
    SCOPED_TRACE(header);
    const StandinReply tail = standin_->get("/pinlan.exe", {header});
    EXPECT_EQ(tail.status, 206);
    // For a body of 20000 bytes, this expects "Content-Range: bytes 10240-19999/20000".
    const std::string range = "Content-Range: bytes 10240-" + std::to_string(whole.body.size() - 1) + "/" +
                              std::to_string(whole.body.size());
    EXPECT_NE(tail.headers.find(range), std::string::npos) << tail.headers;
    EXPECT_EQ(tail.body, whole.body.substr(10240));
  }
}

TEST_F(StandinSmoke, FaultSwitchChangesOnlyItsMethod) {
  // A fault aimed at users.get must leave the itemcats.get reply untouched. The http500 fault set
  // next does turn the categories call into a 500.
  ASSERT_TRUE(standin_->fault("empty", "", "taobao.users.get"));
  EXPECT_NE(standin_->get(categoriesPath(std::chrono::system_clock::now())).body.find("<item_cats"),
            std::string::npos);
  ASSERT_TRUE(standin_->fault("http500"));
  EXPECT_EQ(standin_->get(categoriesPath(std::chrono::system_clock::now())).status, 500);
}

}  // namespace
}  // namespace pinlan::test
