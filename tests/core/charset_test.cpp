// The conversions as each system's own converter makes them (iconv on Linux, code page 936 on
// Windows): the same bytes for the same input on both, which is what these tables pin down. The
// program's pair rule itself is tested in encoding_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "client/encoding.h"

namespace pinlan {
namespace {

Text repeated(std::string_view piece, int times) {
  Text out;
  for (int k = 0; k < times; ++k) out += piece;
  return out;
}

TEST(Charset, EdgeCasesConvertAlikeOnEverySystem) {
  const Text zhong = "\xD6\xD0";           // 中 in GBK
  const Text zhong8 = "\xE4\xB8\xAD";      // and in UTF-8
  // Past the first few hundred characters, so a converter that works in pieces meets the odd
  // character inside a later piece and at a piece's edge.
  const Text longGbk = repeated(zhong, 300);
  const Text longUtf8 = repeated(zhong8, 300);
  struct Row {
    const char* what;
    Bytes in;
    const char* from;
    const char* to;
    Bytes want;
  };
  const Row rows[] = {
      // GBK's user-defined areas and unassigned pairs are no characters, whatever the converter
      // has for them (code page 936 has private-use characters).
      {"user-defined area AAA1-AFFE", "a\xAA\xA1" "b", "GBK", "UTF-8", "a?b"},
      {"user-defined area F8A1-FEFE", "\xFE\xFE" + zhong, "GBK", "UTF-8", "?" + zhong8},
      {"user-defined area A140-A7A0", "\xA1\x40\xA7\xA0", "GBK", "UTF-8", "??"},
      {"unassigned pair A2AB", "\xA2\xAB", "GBK", "UTF-8", "?"},
      {"unassigned pair FE50", "\xFE\x50", "GBK", "UTF-8", "?"},
      {"assigned pair FE4F", "\xFE\x4F", "GBK", "UTF-8", "\xEF\xA8\xA9"},
      {"private-use character to GBK", "a\xEE\x80\x80" "b\xEE\x93\x86", "UTF-8", "GBK", "a?b?"},
      // Stray GBK bytes, each a "?" of its own and never eating the byte after it.
      {"lone first byte at the end", zhong + "\x81", "GBK", "UTF-8", zhong8 + "?"},
      {"first byte before 7F", "\x81\x7F", "GBK", "UTF-8", "?\x7F"},
      {"first byte before a digit", "\x81" "0", "GBK", "UTF-8", "?0"},
      {"FF", "\xFF\xFF", "GBK", "UTF-8", "??"},
      // Characters GBK lacks: one "?" each, never a look-alike.
      {"letter with grave accent", "\xC3\x80", "UTF-8", "GBK", "?"},
      {"replacement character", "\xEF\xBF\xBD", "UTF-8", "GBK", "?"},
      {"beyond the BMP", "\xF0\x90\x80\x80" "a", "UTF-8", "GBK", "?a"},
      {"middle dot GBK has", "\xC2\xB7", "UTF-8", "GBK", "\xA1\xA4"},
      // Malformed UTF-8: a sequence of the right shape, or one cut off by the end of the input, is
      // one "?"; any other byte is one of its own.
      {"encoded surrogate", "\xED\xA0\x80" "a", "UTF-8", "GBK", "?a"},
      {"overlong two bytes", "\xC0\xAF" "a", "UTF-8", "GBK", "??a"},
      {"overlong three bytes", "\xE0\x80\xAF" "a", "UTF-8", "GBK", "?a"},
      {"past U+10FFFF", "\xF4\x90\x80\x80" "a", "UTF-8", "GBK", "?a"},
      {"F5 and up", "\xF5\xFE" "a", "UTF-8", "GBK", "??a"},
      {"cut off inside the text", "\xE4\xB8" "a", "UTF-8", "GBK", "??a"},
      {"four bytes cut off at the end", "a\xF0\x9F\x98", "UTF-8", "GBK", "a?"},
      {"a lead byte alone at the end", "a\xE4", "UTF-8", "GBK", "a?"},
      // Long text with the odd character far in.
      {"long GBK, user-defined pair", longGbk + "\xAA\xA1" + longGbk + "\x80", "GBK", "UTF-8",
       longUtf8 + "?" + longUtf8 + "?"},
      {"long UTF-8, emoji", longUtf8 + "\xF0\x9F\x98\x80" + longUtf8 + "\xE4\xB8", "UTF-8", "GBK",
       longGbk + "?" + longGbk + "?"},
      {"long UTF-8, valid", longUtf8, "UTF-8", "GBK", longGbk},
  };
  for (const auto& r : rows) EXPECT_EQ(ConvertEncoding(r.in, r.from, r.to), r.want) << r.what;
}

// Every pair of GBK's pair rule converts either to one character that converts back to that very
// pair, or to one "?". The count of pairs that are characters is the same for glibc's GBK and code
// page 936 once private use is left out: a converter whose table differs shows here.
TEST(Charset, EveryPairIsOneCharacterThatComesBackOrOneQuestionMark) {
  int characters = 0;
  for (int first = 0x81; first <= 0xFE; ++first) {
    for (int second = 0x40; second <= 0xFE; ++second) {
      if (second == 0x7F) continue;
      const Text pair{static_cast<char>(first), static_cast<char>(second)};
      const Bytes utf8 = ConvertEncoding(pair, "GBK", "UTF-8");
      if (utf8 == "?") continue;
      ++characters;
      const auto lead = static_cast<unsigned char>(utf8[0]);
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      ASSERT_EQ(utf8.size(), length) << std::hex << first << second;
      ASSERT_EQ(ConvertEncoding(utf8, "UTF-8", "GBK"), pair) << std::hex << first << second;
    }
  }
  EXPECT_EQ(characters, 21791);
}

}  // namespace
}  // namespace pinlan
