#include <gtest/gtest.h>

#include "api/encoding.h"
#include "api/text.h"

namespace pinlan {
namespace {

// "中" in GBK is D6 D0; "笔" is B1 CA; "乙" is D2 D2. Synthetic pairs whose second byte is ASCII
// show that a match never starts inside a character.
TEST(FindText, NeverMatchesOnASecondByte) {
  const Text s = "\x81=a=";  // the pair 81 3D, then 'a', then '='
  EXPECT_EQ(findText(s, "="), 4);
  EXPECT_EQ(findText(s, "a"), 3);
  EXPECT_EQ(findText("\xD6\xD0\xD0\xD6", "\xD0\xD0"), -1);  // straddles two characters
  EXPECT_EQ(findText("ab\xD6\xD0", "\xD6\xD0"), 3);
  EXPECT_EQ(findText("abcabc", "bc", 3), 5);
  EXPECT_EQ(findText("abc", ""), -1);
  EXPECT_EQ(findText("", "a"), -1);
  EXPECT_EQ(findTextNoCase("x\r\naCCEPT: */*", "Accept: "), 4);
  EXPECT_EQ(findTextNoCase("\x81" "Accept: ", "Accept: "), -1);  // 81 41 is one character
}

TEST(ReplaceAll, StepsOverCharactersAndDoesNotRescan) {
  EXPECT_EQ(replaceAll("a=b=c", "=", ""), "abc");
  EXPECT_EQ(replaceAll("\x81=x=", "=", ""), "\x81=x");
  EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(replaceAll("%2C%2C", "%2C", ","), ",,");
}

TEST(TrimBlanks, AsciiAndFullWidthSpacesOnly) {
  const Text fw = "\xA1\xA1";
  EXPECT_EQ(trimBlanks("  a b  "), "a b");
  EXPECT_EQ(trimBlanks(fw + " \xD6\xD0" + fw), "\xD6\xD0");
  EXPECT_EQ(trimBlanks("\ta\t"), "\ta\t");
  EXPECT_EQ(trimBlanks(fw + fw + "  "), "");
  // B0 A1 is one character; the A1 A1 that follows it is a full-width space, the lone A1
  // before the end is not part of one.
  EXPECT_EQ(trimBlanks("\xB0\xA1\xA1\xA1"), "\xB0\xA1");
  EXPECT_EQ(trimBlanks("\xB0\xA1\xA1"), "\xB0\xA1\xA1");
}

TEST(IntegerValue, ReadsThePlatformsNumbers) {
  struct Row {
    Text in;
    int want;
  };
  const Row rows[] = {
      {"250", 250},
      {"  -12x", -12},
      {"+7", 7},
      {"", 0},
      {"abc", 0},
      {gbkFromUtf8("１２３"), 123},
      {gbkFromUtf8("－４５"), -45},
      {gbkFromUtf8("　９"), 9},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"12" + gbkFromUtf8("中") + "3", 12},
  };
  for (const auto& r : rows) EXPECT_EQ(integerValue(r.in), r.want) << r.in;
}

}  // namespace
}  // namespace pinlan
