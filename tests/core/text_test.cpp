#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "client/encoding.h"
#include "client/text.h"

namespace pinlan {
namespace {

// "中" in GBK is D6 D0; "笔" is B1 CA; "乙" is D2 D2. Synthetic pairs whose second byte is ASCII
// show that a match never starts inside a character.
TEST(FindText, NeverMatchesOnASecondByte) {
  const Text s = "\x81" "a=a";  // the pair 81 61, then '=', then 'a'
  EXPECT_EQ(findText(s, "a"), 4);
  EXPECT_EQ(findText(s, "="), 3);
  EXPECT_EQ(findText("\xD6\xD0\xD0\xD6", "\xD0\xD0"), -1);  // straddles two characters
  EXPECT_EQ(findText("ab\xD6\xD0", "\xD6\xD0"), 3);
  EXPECT_EQ(findText("abcabc", "bc", 3), 5);
  EXPECT_EQ(findText("abc", ""), -1);
  EXPECT_EQ(findText("", "a"), -1);
  EXPECT_EQ(findTextNoCase("x\r\naCCEPT: */*", "Accept: "), 4);
  EXPECT_EQ(findTextNoCase("\x81" "Accept: ", "Accept: "), -1);  // 81 41 is one character
}

// A pair is one character only when it is a valid GBK pair: first byte 81..FE, second byte
// 40..FE but not 7F. Any other high byte stands alone and never hides the byte after it.
TEST(GbkPairs, OnlyAValidPairIsOneCharacter) {
  struct Row {
    const char* what;
    Text text;
    std::size_t firstLength;  // charLength(text, 0)
  };
  const Row rows[] = {
      {"lowest pair", "\x81\x40", 2},
      {"highest pair", "\xFE\xFE", 2},
      {"second byte 80", "\x81\x80", 2},
      {"second byte that is ASCII", "\x81" "a", 2},
      {"0x80 is no first byte (the euro sign from iconv)", "\x80" "a", 1},
      {"0xFF is no first byte", "\xFF" "a", 1},
      {"second byte 7F", "\x81\x7F", 1},
      {"second byte below 40", "\x81\x3F", 1},
      {"second byte FF", "\x81\xFF", 1},
      {"markup after a first byte", "\x81<", 1},
      {"first byte at the end", "\x81", 1},
      {"ASCII", "a\x81", 1},
  };
  for (const Row& r : rows) EXPECT_EQ(charLength(r.text, 0), r.firstLength) << r.what;

  // The searches follow the same rule.
  struct Find {
    Text hay, needle;
    long want;
  };
  const Find finds[] = {
      {"\x80=", "=", 2},
      {"\xFF<", "<", 2},
      {"\x81\x7F" "a", "\x7F", 2},
      {"\x81?", "?", 2},
      {"\x81\"", "\"", 2},
      {"\x80\x81@", "@", -1},  // 80 alone, then the pair 81 40
      {"\x81\x81@", "@", 3},   // the pair 81 81, then '@'
  };
  for (const Find& f : finds) EXPECT_EQ(findText(f.hay, f.needle), f.want) << f.hay;
  EXPECT_EQ(replaceAll("\x81=x=", "=", ""), "\x81x");
  EXPECT_EQ(trimBlanks("\x81 "), "\x81");
}

TEST(ReplaceAll, StepsOverCharactersAndDoesNotRescan) {
  EXPECT_EQ(replaceAll("a=b=c", "=", ""), "abc");
  EXPECT_EQ(replaceAll("\x81" "axa", "a", ""), "\x81" "ax");
  EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(replaceAll("%2C%2C", "%2C", ","), ",,");
}

// Matches as successive findText calls find them: left to right, each search starting where
// the previous match ended, replaced text never looked at again.
TEST(ReplaceAll, OverlappingAdjacentAndSelfContainingCases) {
  struct Row {
    Text s, from, to, want;
  };
  const Row rows[] = {
      {"aaaa", "aa", "b", "bb"},      // adjacent
      {"aaa", "aa", "b", "ba"},       // overlapping: the second candidate starts inside the first
      {"abab", "ab", "ab", "abab"},   // replacement equal to the pattern
      {"xx", "x", "xx", "xxxx"},      // replacement holds the pattern
      {"axa", "a", "aa", "aaxaa"},
      {"%2C%2C%2C", "%2C", "%2C%2C", "%2C%2C%2C%2C%2C%2C"},
      {"abc", "abc", "", ""},
      {"abc", "abcd", "z", "abc"},   // pattern longer than the text
      {"", "a", "b", ""},
      {"abc", "", "z", "abc"},       // empty pattern: nothing to replace
      {"\xD6\xD0\xD0\xD6", "\xD0\xD0", "x", "\xD6\xD0\xD0\xD6"},  // straddles two characters
      {"\xD6\xD0\xD0\xD6\xD0\xD0", "\xD0\xD0", "x", "\xD6\xD0\xD0\xD6x"},  // the third one
      // A match that ends inside a character: the search goes on at the next character start.
      {"\x81\x40\x40", "\x81", "Z", "Z@@"},
      {"\x81\x40\x81\x40", "\x81", "", "@@"},
  };
  for (const Row& r : rows) EXPECT_EQ(replaceAll(r.s, r.from, r.to), r.want) << r.s << " / " << r.from;

  // Against the plain definition, on many small texts over bytes that form pairs, stray high
  // bytes and ASCII that can be a pair's second byte.
  const auto byDefinition = [](const Text& s, const Text& from, const Text& to) {
    Text out;
    std::size_t done = 0;
    for (long pos = findText(s, from); pos > 0;
         pos = findText(s, from, static_cast<long>(done) + 1)) {
      out += s.substr(done, static_cast<std::size_t>(pos - 1) - done) + to;
      done = static_cast<std::size_t>(pos - 1) + from.size();
    }
    return out + s.substr(done);
  };
  const char alphabet[] = {'a', '@', '=', '\x80', '\x81', '\xD0', '\xFF', '\x7F'};
  std::mt19937 rng(7);
  const auto randomText = [&](std::size_t maxLength) {
    Text t(rng() % (maxLength + 1), ' ');
    for (char& c : t) c = alphabet[rng() % sizeof alphabet];
    return t;
  };
  for (int k = 0; k < 20000; ++k) {
    const Text s = randomText(12), from = randomText(3), to = randomText(3);
    ASSERT_EQ(replaceAll(s, from, to), byDefinition(s, from, to)) << s << " / " << from;
  }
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

TEST(AsciiHelpers, FoldAndClassifyAsciiOnly) {
  EXPECT_TRUE(equalsNoCase("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(equalsNoCase("Lumora", "Lumor"));
  // '@' and '[' sit next to 'A' and 'Z'; 0xC1 is 'A' + 0x80: none of them is a letter.
  EXPECT_FALSE(equalsNoCase("@[", "`{"));
  EXPECT_FALSE(equalsNoCase("\xC1", "\xE1"));
  EXPECT_TRUE(startsWithNoCase("HTTPS://h/", "https://"));
  EXPECT_FALSE(startsWithNoCase("http", "http://"));
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    EXPECT_EQ(isAsciiLetter(c), std::isalpha(b) != 0) << b;
    EXPECT_EQ(isAsciiDigit(c), std::isdigit(b) != 0) << b;
    EXPECT_EQ(isHexDigit(c), std::isxdigit(b) != 0) << b;
  }
  Text escaped;
  for (const unsigned char b : {0x00, 0x2C, 0xAF, 0xFF}) appendPercentEscape(escaped, b);
  EXPECT_EQ(escaped, "%00%2C%AF%FF");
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
