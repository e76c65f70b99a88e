// What a link label makes of its address, colours and face name.
#include <gtest/gtest.h>

#include <string>

#include "app/link_text.h"
#include "client/encoding.h"

namespace pinlan {
namespace {

TEST(LinkText, TheAddressKeptTrimmedOfAsciiAndFullWidthBlanks) {
  struct Case {
    std::string url;
    std::string kept;
  };
  const Case cases[] = {
      {" \xA1\xA1http://127.0.0.1/forum/ \xA1\xA1", "http://127.0.0.1/forum/"},
      {"http://a/b c", "http://a/b c"},  // a blank inside stays
      {"\xA1\xA1 \xA1\xA1", ""},
      {"", ""},
      // A character whose second byte is A1 is no blank, nor half of one.
      {"http://a/\xB0\xA1\xA1\xA1", "http://a/\xB0\xA1"},
  };
  for (const Case& c : cases) EXPECT_EQ(linkTarget(c.url), c.kept) << c.url;
}

TEST(LinkText, AMailAddressStartsWithMailtoInAnyCase) {
  struct Case {
    const char* url;
    bool mail;
  };
  const Case cases[] = {
      {"mailto:x", true},
      {"MAILTO:someone@example.org", true},
      {"MailTo:", true},
      {"mailto", false},             // too short
      {"mailto;x", false},
      {"http://mailto:x", false},    // only at the start
      {" mailto:x", false},          // the address is trimmed before it is asked
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isMailAddress(c.url), c.mail) << c.url;
}

TEST(LinkText, ColoursAreReadAsBlueGreenRed) {
  struct Case {
    std::uint32_t bgr;
    Rgb rgb;
  };
  const Case cases[] = {
      {0xFF0000, {0, 0, 255}},               // blue
      {0x800080, {128, 0, 128}},             // purple
      {0x0000FF, {255, 0, 0}},               // red
      {0x808080, {128, 128, 128}},
      {0xAB123456, {0x56, 0x34, 0x12}},      // the top byte is no colour
  };
  for (const Case& c : cases) {
    const Rgb got = rgbFromBgr(c.bgr);
    EXPECT_EQ(got, c.rgb) << std::hex << c.bgr << ": " << int(got.red) << "," << int(got.green)
                          << "," << int(got.blue);
  }
}

TEST(LinkText, FaceNamesAreCutTo31BytesBetweenCharacters) {
  const Text chinese = gbkFromUtf8("宋体宋体宋体宋体宋体宋体宋体宋体");  // 32 bytes
  struct Case {
    Text face;
    Text used;
  };
  const Case cases[] = {
      {std::string(40, 'a'), std::string(31, 'a')},
      {std::string(31, 'a'), std::string(31, 'a')},
      {chinese, chinese.substr(0, 30)},                    // byte 31 would split a character
      {"a" + chinese.substr(0, 30), "a" + chinese.substr(0, 30)},
      // A lead byte before a byte that cannot follow it is a character of one byte.
      {std::string(30, 'a') + "\xB0" + "0", std::string(30, 'a') + "\xB0"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(usableFaceName(c.face), c.used) << c.face;
}

}  // namespace
}  // namespace pinlan
