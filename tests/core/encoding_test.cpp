#include <gtest/gtest.h>

#include "client/encoding.h"
#include "client/url_encode.h"

namespace pinlan {
namespace {

TEST(ConvertEncoding, RoundTripsChineseText) {
  const Text utf8 = "\xE4\xB8\xAD\xE6\x96\x87 ok";  // 中文 ok
  const Bytes gbk = ConvertEncoding(utf8, "UTF-8", "GBK");
  EXPECT_EQ(gbk, "\xD6\xD0\xCE\xC4 ok");
  EXPECT_EQ(ConvertEncoding(gbk, "GBK", "UTF-8"), utf8);
}

TEST(ConvertEncoding, KeepsTheRestAroundWhatCannotBeConverted) {
  struct Row {
    const char* what;
    Bytes in;
    const char* from;
    const char* to;
    Bytes want;
  };
  const Row rows[] = {
      {"empty", "", "UTF-8", "GBK", ""},
      {"zero bytes survive", Bytes("a\0b", 3), "UTF-8", "GBK", Bytes("a\0b", 3)},
      {"emoji GBK lacks", "a\xF0\x9F\x98\x80" "b", "UTF-8", "GBK", "a?b"},
      {"stray continuation byte", "a\x80" "b", "UTF-8", "GBK", "a?b"},
      {"invalid lead then valid", "\xC3(\xE4\xB8\xAD", "UTF-8", "GBK", "?(\xD6\xD0"},
      {"truncated at the end", "ab\xE4\xB8", "UTF-8", "GBK", "ab?"},
      {"lone GBK lead byte at the end", "ab\xD6", "GBK", "UTF-8", "ab?"},
      {"unknown character set", "abc", "NO-SUCH-SET", "GBK", ""},
      // GBK output holds only valid pairs: iconv writes the euro sign as the lone byte 80,
      // which would take the byte after it as its second byte.
      {"euro sign", "a\xE2\x82\xAC" "b", "UTF-8", "GBK", "a?b"},
      {"euro sign before markup", "\xE2\x82\xAC<\xE2\x82\xAC\"", "UTF-8", "GBK", "?<?\""},
      {"euro sign at the end", "\xE4\xB8\xAD\xE2\x82\xAC", "UTF-8", "GBK", "\xD6\xD0?"},
      {"GBK to GBK mends stray bytes", "\xD6\xD0\x80\xFF" "a", "GBK", "GBK", "\xD6\xD0??a"},
      // A byte-order mark opening UTF-8 input is no character of the text.
      {"byte-order mark", "\xEF\xBB\xBF<a/>", "UTF-8", "GBK", "<a/>"},
      {"only a byte-order mark", "\xEF\xBB\xBF", "UTF-8", "GBK", ""},
      {"byte-order mark inside the text", "a\xEF\xBB\xBF", "UTF-8", "GBK", "a?"},
      // GBK input is read by the same pair rule: a stray byte is one "?", never a euro sign.
      {"stray GBK byte", "a\x80" "b", "GBK", "UTF-8", "a?b"},
      {"GBK first byte before markup", "\x81<", "GBK", "UTF-8", "?<"},
  };
  for (const auto& r : rows) EXPECT_EQ(ConvertEncoding(r.in, r.from, r.to), r.want) << r.what;
}

// Whatever the platform sends, the GBK the program gets holds no byte outside a valid pair.
TEST(ConvertEncoding, GbkOutputHoldsOnlyValidPairs) {
  Text utf8;
  const auto put = [&](char32_t c) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (char32_t c = 1; c < 0x10000; ++c)
    if (c < 0xD800 || c > 0xDFFF) put(c);
  put(0x1F600);
  utf8 += "\xFF\xC3(";  // and bytes that are no UTF-8 at all
  const Bytes gbk = ConvertEncoding(utf8, "UTF-8", "GBK");
  ASSERT_GT(gbk.size(), 40000u);
  std::size_t stray = 0;
  for (std::size_t i = 0; i < gbk.size(); i += charLength(gbk, i))
    if (charLength(gbk, i) == 1 && static_cast<unsigned char>(gbk[i]) >= 0x80) ++stray;
  EXPECT_EQ(stray, 0u);
}

TEST(ConvertEncoding, GrowsForLongExpandingInput) {
  Bytes gbk;
  for (int i = 0; i < 100000; ++i) gbk += "\xD6\xD0";
  const Bytes utf8 = ConvertEncoding(gbk, "GBK", "UTF-8");
  ASSERT_EQ(utf8.size(), 300000u);
  EXPECT_EQ(utf8.substr(0, 3), "\xE4\xB8\xAD");
}

TEST(PercentEncode, DesignedByteExamples) {
  EXPECT_EQ(PercentEncode(" "), "%20");
  EXPECT_EQ(PercentEncode("~"), "%7E");
  EXPECT_EQ(PercentEncode("aZ09.-_"), "aZ09.-_");
  EXPECT_EQ(PercentEncode("\n"), "%0A");
  EXPECT_EQ(PercentEncode("\xE4"), "%E4");
  // A high byte takes its follower along, so the ASCII 'a' after three high bytes is escaped.
  EXPECT_EQ(PercentEncode("\xE4\xB8\xAD" "a"), "%E4%B8%AD%61");
  EXPECT_EQ(PercentEncode("a,b=c&d"), "a%2Cb%3Dc%26d");
}

TEST(EncodeWholeValue, EncodesEverythingIncludingEquals) {
  Text v = " a=b&c ";
  EXPECT_EQ(EncodeWholeValue(v, true), "a%3Db%26c");
  EXPECT_EQ(v, "a=b&c");
  EXPECT_EQ(EncodeWholeValue(v, false), "a=b&c");
}

TEST(EncodeWholeValue, ConvertsToUtf8AndTrimsFullWidthSpacesToo) {
  Text value = "  " + gbkFromUtf8("中") + "  ";
  EXPECT_EQ(EncodeWholeValue(value, true), "%E4%B8%AD");
  EXPECT_EQ(value, gbkFromUtf8("中"));
  Text area = gbkFromUtf8("江苏,浙江");
  EXPECT_EQ(EncodeWholeValue(area, false), "\xE6\xB1\x9F\xE8\x8B\x8F,\xE6\xB5\x99\xE6\xB1\x9F");
  EXPECT_EQ(EncodeWholeValue(area, true), "%E6%B1%9F%E8%8B%8F%2C%E6%B5%99%E6%B1%9F");
  Text fullWidth = "\xA1\xA1" "a\xA1\xA1";
  EXPECT_EQ(EncodeWholeValue(fullWidth, true), "a");
}

TEST(EncodeForCategoryUrl, EscapeSetAsciiAndChinese) {
  EXPECT_EQ(encodeForCategoryUrl("09:05:30"), "09%3A05%3A30");
  EXPECT_EQ(encodeForCategoryUrl("Ab 9"), "Ab 9");
  EXPECT_EQ(encodeForCategoryUrl(gbkFromUtf8("中")), "%E4%B8%AD");
  // A stray byte is one character: the markup byte after it is escaped on its own.
  EXPECT_EQ(encodeForCategoryUrl("\x80&"), "%3F%26");
  const std::string_view escapeSet = "`~!@#$%^&*()-_=+[{]};:'\\|,<.>/?\"\r\n\t";
  ASSERT_EQ(escapeSet.size(), 35u);
  for (char c : escapeSet) {
    char want[4];
    std::snprintf(want, sizeof want, "%%%02X", static_cast<unsigned char>(c));
    EXPECT_EQ(encodeForCategoryUrl(std::string(1, c)), want);
  }
  EXPECT_EQ(encodeForCategoryUrl("\x01\x7F"), "\x01\x7F");  // other controls are copied
}

}  // namespace
}  // namespace pinlan
