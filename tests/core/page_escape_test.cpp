// The page's escaping scans blocks of bytes for the few that need escaping; here it is held to a
// plain walk over characters, one at a time, on awkward values at every offset around the
// blocks' edges. ./test also runs these in the build with the portable scans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/page_escape.h"

namespace pinlan {
namespace {

// The plain walk: each character by the pair rule, each reference found where a character
// starts.
std::size_t plainReferenceLength(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  if (j < s.size() && s[j] == '#') {
    ++j;
    const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hex) ++j;
    const std::size_t digits = j;
    while (j < s.size() && (hex ? isHexDigit(s[j]) : isAsciiDigit(s[j]))) ++j;
    if (j == digits) return 0;
  } else {
    if (j >= s.size() || !isAsciiLetter(s[j])) return 0;
    while (j < s.size() && (isAsciiLetter(s[j]) || isAsciiDigit(s[j]))) ++j;
  }
  return j < s.size() && s[j] == ';' ? j + 1 - i : 0;
}

Text plainEscaped(std::string_view s, bool attribute) {
  Text out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = charLength(s, i);
    const char c = s[i];
    if (len == 2) {
      out.append(s.substr(i, 2));
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"' && attribute) {
      out += "&quot;";
    } else if (c == '&' && plainReferenceLength(s, i) > 0) {
      out.append(s.substr(i, plainReferenceLength(s, i)));
      i += plainReferenceLength(s, i);
      continue;
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
    i += len;
  }
  return out;
}

Text plainTitleText(std::string_view title) {
  Text out;
  std::size_t done = 0;
  for (std::size_t i = 0; i < title.size();) {
    const std::string_view rest = title.substr(i);
    std::string_view tag;
    for (const std::string_view t : {"<span class=H>", "</span>"})
      if (rest.starts_with(t)) tag = t;
    if (tag.empty()) {
      i += charLength(title, i);
      continue;
    }
    out += plainEscaped(title.substr(done, i - done), false);
    out += tag;
    i += tag.size();
    done = i;
  }
  return out + plainEscaped(title.substr(done), false);
}

// Values that end a block or a value in every awkward way: a pair, a stray byte or a first
// byte before a markup byte, references whole, cut short or spread over a block's edge, the
// highlight tags whole or cut.
const std::vector<Text> kCores = {
    "",
    "<", ">", "&", "\"",
    "\xD6\xD0<", "\x80<", "\xFF>", "\x81&", "\xFE\"", "\x81\x7F<", "\x81\x3F\"",
    "\xD6\xD0", "\x81", "\x80\x81",
    "&amp;", "&quot;", "&#34;", "&#x22;", "&#X2f;", "&amp", "&#;", "&#x;", "&1;", "& amp;",
    "&\xD6\xD0;", "&a\x81;", "&&lt;<",
    "<span class=H>", "</span>", "<span class=H", "</spa", "<<span class=H>>",
    "<span class=H>\xD6\xD0&amp;\"</span>",
    "\xA1<\xA1", "@\"@", "?<?",
};

TEST(PageEscape, BlockScansEscapeAsThePlainWalkDoes) {
  // Leading bytes move each core across the 8- and 16-byte blocks; some leave a first byte
  // just before it. Trailing bytes put it at, before and past a value's end.
  std::vector<Text> heads;
  for (std::size_t n = 0; n <= 33; ++n) heads.push_back(Text(n, 'a'));
  heads.push_back(Text(15, 'a') + "\x81");
  heads.push_back(Text(7, 'a') + "\xD6");
  heads.push_back(Text(16, '\xD6'));  // pairs all the way to the block's edge
  heads.push_back(Text(17, '\xD6'));  // and one over, so the core's first byte ends a pair
  const std::vector<Text> tails = {"", "b", Text(9, 'b'), Text(17, 'b'), "<", "&#3"};
  for (const Text& head : heads) {
    for (const Text& core : kCores) {
      for (const Text& tail : tails) {
        const Text value = head + core + tail;
        for (const bool attribute : {false, true}) {
          Text got = "kept";
          appendPageEscaped(got, value, attribute);
          ASSERT_EQ(got, "kept" + plainEscaped(value, attribute))
              << "value \"" << value << "\" attribute " << attribute;
        }
        Text title;
        appendTitleText(title, value);
        ASSERT_EQ(title, plainTitleText(value)) << "title \"" << value << "\"";
      }
    }
  }
}

// Writing through a pointer stays within the room it asks for: each value is written into a
// buffer of exactly that room, which the address sanitizer build watches.
TEST(PageEscape, WritingStaysWithinItsRoom) {
  std::vector<Text> values = kCores;
  values.push_back(Text(40, '"'));  // every byte at its longest
  values.push_back(Text(40, '&'));
  for (const Text& core : kCores) values.push_back(Text(17, 'a') + core + core);
  for (const Text& value : values) {
    for (const bool attribute : {false, true}) {
      std::vector<char> room(kMaxEscapedLength * value.size());
      char* end = writePageEscaped(room.data(), value, attribute);
      ASSERT_EQ(Text(room.data(), static_cast<std::size_t>(end - room.data())), plainEscaped(value, attribute)) << value;
    }
    std::vector<char> room(kMaxEscapedLength * value.size());
    char* end = writeTitleText(room.data(), value);
    ASSERT_EQ(Text(room.data(), static_cast<std::size_t>(end - room.data())), plainTitleText(value)) << value;
  }
}

// Every pair of bytes of the markup, the GBK ranges' edges and the reference letters, in a value
// long enough to be scanned by blocks, at each place in a block.
TEST(PageEscape, EveryBytePairAtEveryBlockOffset) {
  const std::string alphabet = "<>&\"#;xA1a" "\xA1" "\x40\x3F\x7F\x80\x81\xFE\xFF";
  for (std::size_t at = 0; at < 17; ++at) {
    for (const char a : alphabet) {
      for (const char b : alphabet) {
        Text value(40, 'z');
        value[at] = a;
        value[at + 1] = b;
        value[at + 16] = b;
        for (const bool attribute : {false, true}) {
          Text got;
          appendPageEscaped(got, value, attribute);
          ASSERT_EQ(got, plainEscaped(value, attribute)) << at << " " << int(a) << " " << int(b);
        }
      }
    }
  }
}

}  // namespace
}  // namespace pinlan
