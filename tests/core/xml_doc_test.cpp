#include "client/xml_doc.h"

#include <gtest/gtest.h>

#include "client/encoding.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pinlan {
namespace {

// Counts the list node and reads `fields` of every entry, the way the answer readers do.
std::vector<std::vector<Text>> readList(const XmlDoc& doc, const std::string& list,
                                        const std::vector<std::string>& fields) {
  std::vector<std::vector<Text>> rows;
  int count = -1;
  if (!doc.childCount(list, count)) return rows;
  for (int n = 1; n <= count; ++n) {
    std::vector<Text> row;
    for (const std::string& field : fields) {
      Text value = "<missing>";
      doc.readText(list + "@" + std::to_string(n) + "/" + field, value);
      row.push_back(value);
    }
    rows.push_back(row);
  }
  return rows;
}

// True when the document holds a tree: "@1" selects the root whatever its name.
bool holdsATree(const XmlDoc& doc) {
  int count = 0;
  return doc.childCount("@1", count);
}

// ---------------------------------------------------------------------------------------------
// Node paths

const char kPathFixture[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
    "<taobaoke_items_get_response>\n"
    " <taobaoke_items list=\"true\">\n"
    "  <taobaoke_item><title>one</title><price>1.00</price></taobaoke_item>\n"
    "  <other_name><title>two</title></other_name>\n"
    "  <taobaoke_item><Title>upper</Title><title>three</title><title>again</title>"
    "</taobaoke_item>\n"
    " </taobaoke_items>\n"
    " <total_results>3</total_results>\n"
    // 丂, holding an element named by a stray first byte and 乗, whose second byte is '\'.
    " <\x81\x40><\x81>lone first byte</\x81><\x81\x5C>backslash pair</\x81\x5C></\x81\x40>\n"
    "</taobaoke_items_get_response>";

struct PathCase {
  const char* path;
  bool selects;
  const char* text;  // expected text value when it selects
  int count;         // expected child count when it selects
};

TEST(XmlDocPath, SelectsExactlyWhatTheRuleSays) {
  XmlDoc doc;
  ASSERT_TRUE(doc.load(kPathFixture));
  const PathCase cases[] = {
      // The root: "@1" whatever its name, or its exact name; nothing else.
      {"@1", true, "", 3},
      {"@1/", true, "", 3},
      {"taobaoke_items_get_response", true, "", 3},
      {"taobaoke_items_get_response/taobaoke_items/", true, "", 3},
      {"Taobaoke_items_get_response/taobaoke_items/", false, "", 0},
      {"@2/taobaoke_items/", false, "", 0},
      {"@01/taobaoke_items/", false, "", 0},
      {"@/taobaoke_items/", false, "", 0},
      {"@x/taobaoke_items/", false, "", 0},
      {"", false, "", 0},
      {"/", false, "", 0},
      {"/@1", false, "", 0},
      // Trailing "/" keeps the element reached; without it the last segment is the element.
      {"@1/taobaoke_items/", true, "", 3},
      {"@1/taobaoke_items", true, "", 3},
      {"@1/taobaoke_items//", false, "", 0},
      {"@1//taobaoke_items", false, "", 0},
      {"@1/total_results", true, "3", 0},
      {"@1/total_results/", true, "3", 0},
      {"@1/total_results/x", false, "", 0},
      // "@N" counts every child element, whatever its name.
      {"@1/taobaoke_items/@1/title", true, "one", 0},
      {"@1/taobaoke_items/@2/title", true, "two", 0},
      {"@1/taobaoke_items/@3/title", true, "three", 0},  // the first of that name
      {"@1/taobaoke_items/@3", true, "", 3},
      {"@1/taobaoke_items/@02/title", true, "two", 0},
      {"@1/@1/@1/@2", true, "1.00", 0},
      {"@1/taobaoke_items/@0/title", false, "", 0},
      {"@1/taobaoke_items/@4/title", false, "", 0},
      {"@1/taobaoke_items/@/title", false, "", 0},
      {"@1/taobaoke_items/@2x/title", false, "", 0},
      {"@1/taobaoke_items/@-1/title", false, "", 0},
      {"@1/taobaoke_items/@+1/title", false, "", 0},
      {"@1/taobaoke_items/@ 1/title", false, "", 0},
      // Past 2^32 and 2^64 a wrapping counter would land on 1.
      {"@1/taobaoke_items/@4294967297/title", false, "", 0},
      {"@1/taobaoke_items/@18446744073709551617/title", false, "", 0},
      {"@1/taobaoke_items/@99999999999999999999999999999999999999999", false, "", 0},
      // Names byte for byte.
      {"@1/taobaoke_items/@3/Title", true, "upper", 0},
      {"@1/taobaoke_items/@3/TITLE", false, "", 0},
      {"@1/taobaoke_items/@1/title ", false, "", 0},
      // Two-byte names: a second byte of '@' or '\' is part of the name, never syntax; no pair
      // ends in '/', so a '/' after a stray first byte separates segments.
      {"@1/\x81\x40", true, "", 2},
      {"@1/\x81\x40/\x81", true, "lone first byte", 0},
      {"@1/\x81\x40/\x81/", true, "lone first byte", 0},
      {"@1/\x81\x40/\x81//", false, "", 0},
      {"@1/\x81\x40/\x81\x5C", true, "backslash pair", 0},
      {"@1/\x81\x40/\x81\x5C/", true, "backslash pair", 0},
      {"@1/@\x81\x31", false, "", 0},
      {"taobaoke_items_get_response/\x81\x40/\x81/", true, "lone first byte", 0},
      // Long paths are split the slow way; they mean the same.
      {"taobaoke_items_get_response/taobaoke_items/@00000000000000000000003/Title", true, "upper",
       0},
      {"@1/@00000000000000000000000000000000000000000000000000000000000003/\x81/", true,
       "lone first byte", 0},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    int count = 77;
    Text value = "kept";
    EXPECT_EQ(doc.childCount(c.path, count), c.selects);
    EXPECT_EQ(doc.readText(c.path, value), c.selects);
    EXPECT_EQ(count, c.selects ? c.count : 77);
    EXPECT_EQ(value, c.selects ? Text(c.text) : Text("kept"));
  }
}

TEST(XmlDocPath, NamesSharingTheirFirstBytesStayApart) {
  XmlDoc doc;
  ASSERT_TRUE(
      doc.load("<r><abcdX>5</abcdX><abcdY>6</abcdY><abcd_one_x>9</abcd_one_x>"
               "<abcd_one_y>10</abcd_one_y><abcdefghijklmnop1>13</abcdefghijklmnop1>"
               "<abcdefghijklmnop2>14</abcdefghijklmnop2></r>"));
  const std::pair<const char*, const char*> found[] = {
      {"@1/abcdY", "6"}, {"@1/abcd_one_y", "10"}, {"@1/abcdefghijklmnop2", "14"}};
  for (const auto& [path, text] : found) {
    Text value;
    EXPECT_TRUE(doc.readText(path, value)) << path;
    EXPECT_EQ(value, text) << path;
  }
  for (const char* path : {"@1/abcdZ", "@1/abcd_one_z", "@1/abcdefghijklmnop3", "@1/abcd"}) {
    Text value = "kept";
    EXPECT_FALSE(doc.readText(path, value)) << path;
  }
}

// ---------------------------------------------------------------------------------------------
// Text values

struct TextCase {
  const char* inner;  // what stands between <v> and </v>
  const char* value;
};

TEST(XmlDocText, FollowsTheValueRule) {
  const TextCase cases[] = {
      {" 12.50\r\n", "12.50"},
      {"\t \r\n  ", ""},
      {"", ""},
      {"a  b", "a  b"},
      // The five references, in one pass, and nothing else.
      {"AT&amp;T", "AT&T"},
      {"&lt;span class=H&gt;x&lt;/span&gt;", "<span class=H>x</span>"},
      {"&apos;&quote;q&quote;", "'\"q\""},
      {"&quot;", "&quot;"},
      {"&#20320;&#x4F60;", "&#20320;&#x4F60;"},
      {"&amp;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"a & b", "a & b"},
      {"&lt", "&lt"},
      {"&LT;", "&LT;"},
      {"&&lt;", "&<"},
      {"&foo&gt;", "&foo>"},
      {"&nbsp;", "&nbsp;"},
      // CDATA: the last section alone, trimmed, never decoded.
      {"<![CDATA[&lt;b&gt; & ]]>", "&lt;b&gt; &"},
      {"x <![CDATA[one]]> y <![CDATA[  two\r\n]]> z", "two"},
      {"<![CDATA[]]>", ""},
      {"<![CDATA[<a>not a tag</a>]]>", "<a>not a tag</a>"},
      // Only the stretch up to the next tag; text after a child belongs to nothing.
      {"before<c>inside</c>after", "before"},
      {"x<c/><![CDATA[late]]>", "x"},
      {"<c>inside</c>", ""},
      // Comments are gone before parsing; other constructs are passed over.
      {"a<!-- note -->b", "ab"},
      {"&am<!-- split -->p;", "&"},
      {"a<?pi data?>b", "ab"},
      {" a <!DOCTYPE x> b ", "a  b"},
      // Two-byte characters are whole: their second byte is never part of a reference.
      {"\xca\xd6\xbb\xfa &amp; \xc5\xae\xd7\xb0", "\xca\xd6\xbb\xfa & \xc5\xae\xd7\xb0"},
      {"&lt\x81;", "&lt\x81;"},
      {"&am\x81\x70;", "&am\x81\x70;"},
      // Only a valid pair is one character: a stray byte never hides the markup after it.
      {"a\x80", "a\x80"},
      {"\x80&amp;\xFF&lt;\x81\x7F&gt;", "\x80&\xFF<\x81\x7F>"},
      {"\x81&lt;", "\x81<"},
      {"x\x81<![CDATA[y]]>", "y"},
      {"x\x81 ", "x\x81"},
      {"\x81\x20 ", "\x81"},
      {"<![CDATA[\x80]]>", "\x80"},
      {"<![CDATA[\x81]]>]]>", "\x81]]>"},  // 乚 ends in ']': "]]>" starts after it
      {"<![CDATA[\x81\x5c\x81\x7c]]>", "\x81\x5c\x81\x7c"},  // 乗亅: '\' and '|' second bytes
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.inner);
    XmlDoc doc;
    ASSERT_TRUE(doc.load(std::string("<r><v>") + c.inner + "</v></r>"));
    Text value = "kept";
    ASSERT_TRUE(doc.readText("@1/v", value));
    EXPECT_EQ(value, c.value);
  }
}

// Comments are removed before anything else is read, wherever they stand: inside tags,
// attribute values, CDATA sections and processing instructions too.
TEST(XmlDocText, CommentsGoBeforeAnythingElse) {
  struct Case {
    const char* text;
    const char* path;
    const char* value;
    int count;
  };
  const Case cases[] = {
      {"<r><a b=\"<!--\"/><c/><d e=\"-->\"/></r>", "@1/", "", 1},
      {"<r><a<!-- x -->>t</a></r>", "@1/a", "t", 0},
      {"<r><a <!-- x -->b='1'>t</a></r>", "@1/a", "t", 0},
      {"<r><a>t</a<!-- x -->></r>", "@1/a", "t", 0},
      {"<r><v><![CDATA[a<!--b-->c]]></v></r>", "@1/v", "ac", 0},
      {"<?pi <!-- ?> -->?><r>t</r>", "@1", "t", 0},
      {"<r><v>a<!-- <w/> -->b</v></r>", "@1/v", "ab", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    XmlDoc doc;
    ASSERT_TRUE(doc.load(c.text));
    Text value = "kept";
    int count = -1;
    ASSERT_TRUE(doc.readText(c.path, value));
    ASSERT_TRUE(doc.childCount(c.path, count));
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(count, c.count);
  }
}

// Long values go through the block-wise scans: every piece below lands on every offset
// within a block, so a pair that straddles a block edge is checked as well.
TEST(XmlDocText, TwoByteCharactersAtEveryBlockAlignment) {
  const std::string body =
      "\x81&lt;"                            // a first byte without a second, then a reference
      "\x80&amp;\xFF&gt;"                   // bytes that are never first bytes
      "\x81\x81\x81&lt;"                    // an odd run: its last byte has no second byte
      "\xca\xd6&lt;"                        // a real character, then a reference
      "\x81\x81&amp;"                       // an even run, then a reference
      "&am\x81\x70;"                        // a pair hides its ASCII second byte
      + std::string(20, '\xca') + "&gt;"   // a run longer than a block
      + "\x81";                             // a first byte right before the end tag
  const std::string decoded = "\x81<\x80&\xFF>\x81\x81\x81<\xca\xd6<\x81\x81&&am\x81\x70;" +
                              std::string(20, '\xca') + ">\x81";
  for (int shift = 0; shift < 40; ++shift) {
    SCOPED_TRACE(shift);
    const std::string lead(static_cast<std::size_t>(shift), 'a');
    XmlDoc doc;
    ASSERT_TRUE(doc.load("<r><v>" + lead + body + "</v><w/></r>"));
    Text value;
    ASSERT_TRUE(doc.readText("@1/v", value));
    EXPECT_EQ(value, lead + decoded);
    int count = 0;
    ASSERT_TRUE(doc.childCount("@1/", count));
    EXPECT_EQ(count, 2);
  }
}

TEST(XmlDocText, SelfClosingAndEmptyElementsReadEmpty) {
  XmlDoc doc;
  ASSERT_TRUE(doc.load("<r><a/><b attr='1' /><c></c></r>"));
  for (const char* path : {"@1/a", "@1/b", "@1/c"}) {
    Text value = "kept";
    EXPECT_TRUE(doc.readText(path, value)) << path;
    EXPECT_EQ(value, "") << path;
  }
}

TEST(XmlDocText, AttributesAreSkippedWhateverTheyHold) {
  XmlDoc doc;
  ASSERT_TRUE(doc.load("<r a=\"x>y\" b='\"<c>\"' c=\"\x81\" d='\x80'><v>t</v></r>"));
  int count = 0;
  ASSERT_TRUE(doc.childCount("@1/", count));
  EXPECT_EQ(count, 1);
  Text value;
  ASSERT_TRUE(doc.readText("@1/v", value));
  EXPECT_EQ(value, "t");
}

// ---------------------------------------------------------------------------------------------
// Loading

TEST(XmlDocLoad, RejectsMalformedInputAndEndsEmpty) {
  const std::string cases[] = {
      "",
      "   \r\n",
      "just text",
      "<?xml version=\"1.0\"?>",
      "<!-- only a comment -->",
      "<a>",
      "<a><b></a></b>",
      "<a></b>",
      "<a></A>",
      "<a/></a>",
      "</a>",
      "<a/><b/>",
      "<a>x</a>tail",
      "tail<a/>",
      "<a><![CDATA[x</a>",
      "<a><!-- x</a>",
      "<a/><!-- x",
      "<a><?pi</a>",
      "<a><!DOCTYPE</a>",
      "<a b></a>",
      "<a b=c></a>",
      "<a b='x></a>",
      "<a b=\"1\"c=\"2\"/>",
      "<a",
      "<a/",
      "<a></a",
      "<",
      "<>",
      "< a/>",
      "<a x='1'",
      "<taobaoke_items_get_response><taobaoke_items><taobaoke_item><title>cut",
      // A stray byte is character data, outside the root as anywhere else.
      "\x81<a/>",
      std::string("<a>\0</a", 7),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    XmlDoc doc;
    ASSERT_TRUE(doc.load("<ok><x>1</x></ok>"));
    EXPECT_FALSE(doc.load(text));
    EXPECT_FALSE(holdsATree(doc));
    int count = 77;
    Text value = "kept";
    EXPECT_FALSE(doc.childCount("@1/", count));
    EXPECT_FALSE(doc.readText("@1/x", value));
    EXPECT_EQ(count, 77);
    EXPECT_EQ(value, "kept");
  }
}

TEST(XmlDocLoad, AcceptsWhatWellFormedAnswersMayHold) {
  const char* cases[] = {
      "<a/>",
      "\r\n<a>a & b</a>\r\n",
      "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE a [<!ELEMENT a (#PCDATA)>]><a>x</a><!-- end -->",
      "<![CDATA[outside]]><a/>",
      "<a><!-- <b> --></a>",
      "<a\r\n x = '1'\t/>",
      "<\xca\xd6\xbb\xfa>\xba\xbc\xd6\xdd</\xca\xd6\xbb\xfa>",
      // No pair ends in '<' or a quote: the markup after a stray byte is seen.
      "<a>x\x81</a>",
      "<a>\x80</a>",
      "<a>\xFF</a>",
      "<a b=\"\xFE\"/>",
      "<a\x81><b\x80/></a\x81>",
  };
  for (const char* text : cases) {
    XmlDoc doc;
    EXPECT_TRUE(doc.load(text)) << text;
    EXPECT_TRUE(holdsATree(doc)) << text;
  }
}

// The euro sign is the one character iconv writes as a single byte of 0x80 or more; an answer
// holding one used to fail to load as a whole.
TEST(XmlDocLoad, AnswerWithAEuroSignLoads) {
  XmlDoc doc;
  ASSERT_TRUE(doc.load(gbkFromUtf8("<r><title>\u20AC 5</title><price>\u20AC</price></r>")));
  Text title, price;
  ASSERT_TRUE(doc.readText("@1/title", title));
  ASSERT_TRUE(doc.readText("@1/price", price));
  EXPECT_EQ(title, "? 5");
  EXPECT_EQ(price, "?");
}

TEST(XmlDocLoad, BinaryGarbageFailsCleanly) {
  std::string garbage;
  unsigned state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(state >> 16));
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (const std::string& text : {garbage, all, "<" + all, "<a>" + all}) {
    XmlDoc doc;
    EXPECT_FALSE(doc.load(text));
    int count = 5;
    EXPECT_FALSE(doc.childCount("@1/", count));
    EXPECT_EQ(count, 5);
  }
}

// An items answer as the stand-in writes it, the gateway's closing comment included.
const char kStandinItemsAnswer[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><taobaoke_items_get_response>"
    "<taobaoke_items list=\"true\"><taobaoke_item>"
    "<click_url>http://127.0.0.1:8080/click?iid=3000004700&amp;pid=standin</click_url>"
    "<commission>51.11</commission><commission_num>1500</commission_num>"
    "<commission_rate>3000.00</commission_rate><commission_volume>76665.00</commission_volume>"
    "<iid>3000004700</iid><item_location>海外 美国</item_location><nick>红豆星辰旗舰店</nick>"
    "<pic_url>http://127.0.0.1:8080/bao/uploaded/i1/3000004700.jpg</pic_url><price>170.36</price>"
    "<title>【皇冠信誉】 加厚瑜伽垫 全国联保</title></taobaoke_item><taobaoke_item>"
    "<click_url>http://127.0.0.1:8080/click?iid=3000011829&amp;pid=standin</click_url>"
    "<commission>39.58</commission><commission_num>345</commission_num>"
    "<commission_rate>500.00</commission_rate><commission_volume>13655.10</commission_volume>"
    "<iid>3000011829</iid><item_location>海外 美国</item_location><nick>tb25230444</nick>"
    "<pic_url>http://127.0.0.1:8080/bao/uploaded/i1/3000011829.jpg</pic_url><price>791.62</price>"
    "<title>西湖龙井 \"明前\" 特级 250g &amp; 礼盒装 &gt;超值&lt;</title></taobaoke_item>"
    "</taobaoke_items><total_results>486</total_results></taobaoke_items_get_response>"
    "<!--top-standin-->";

// An answer cut short anywhere (a dropped connection, the size cap) never shows anything the
// whole answer does not hold: a prefix loads only once the root and the comment after it have
// closed, and then reads the same values; any other prefix fails and leaves the document
// empty. Each prefix sits in a buffer of exactly its length, so that a sanitizer build sees
// a read past its end.
TEST(XmlDocLoad, EveryPrefixOfAnAnswerFailsOrReadsAsTheWholeAnswer) {
  const Text answer = gbkFromUtf8(kStandinItemsAnswer);
  const std::vector<std::string> fields = {"click_url", "commission", "item_location", "nick",
                                           "pic_url",   "price",      "title"};
  XmlDoc whole;
  ASSERT_TRUE(whole.load(answer));
  const std::vector<std::vector<Text>> items = readList(whole, "@1/taobaoke_items/", fields);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1][6], gbkFromUtf8("西湖龙井 \"明前\" 特级 250g & 礼盒装 >超值<"));
  const std::string rootClose = "</taobaoke_items_get_response>";
  const std::size_t rootEnd = answer.find(rootClose) + rootClose.size();

  for (std::size_t length = 0; length <= answer.size(); ++length) {
    SCOPED_TRACE(length);
    const std::unique_ptr<char[]> prefix(new char[length]);
    std::memcpy(prefix.get(), answer.data(), length);
    XmlDoc doc;
    const bool loaded = doc.load(std::string_view(prefix.get(), length));
    ASSERT_EQ(loaded, length == rootEnd || length == answer.size());
    if (loaded) {
      EXPECT_EQ(readList(doc, "@1/taobaoke_items/", fields), items);
      Text total;
      ASSERT_TRUE(doc.readText("@1/total_results", total));
      EXPECT_EQ(total, "486");
    } else {
      int count = 77;
      EXPECT_FALSE(doc.childCount("@1/", count));
      EXPECT_EQ(count, 77);
    }
  }
}

TEST(XmlDocLoad, EachLoadReplacesThePreviousTree) {
  XmlDoc doc;
  ASSERT_TRUE(doc.load("<a><taobaoke_items><i/><i/></taobaoke_items></a>"));
  int count = 0;
  ASSERT_TRUE(doc.childCount("@1/taobaoke_items/", count));
  EXPECT_EQ(count, 2);

  ASSERT_TRUE(doc.load("<b><users><u/></users></b>"));
  count = 9;
  EXPECT_FALSE(doc.childCount("@1/taobaoke_items/", count));
  EXPECT_EQ(count, 9);
  ASSERT_TRUE(doc.childCount("b/users/", count));
  EXPECT_EQ(count, 1);

  EXPECT_FALSE(doc.load(""));
  EXPECT_FALSE(doc.childCount("@1/users/", count));
  EXPECT_FALSE(holdsATree(doc));
}

TEST(XmlDocLoad, HundredThousandLevelsDeep) {
  const int depth = 100000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  text += "bottom";
  for (int i = 0; i < depth; ++i) text += "</e>";

  XmlDoc doc;
  ASSERT_TRUE(doc.load(text));
  std::string path = "@1";
  for (int i = 1; i < depth; ++i) path += "/@1";
  int count = -1;
  ASSERT_TRUE(doc.childCount(path, count));
  EXPECT_EQ(count, 0);
  Text value;
  ASSERT_TRUE(doc.readText(path, value));
  EXPECT_EQ(value, "bottom");
  EXPECT_FALSE(doc.readText(path + "/@1", value));

  // Just as deep but never closed: a clean failure, and the deep tree before it is released.
  text.resize(static_cast<std::size_t>(depth) * 3);
  EXPECT_FALSE(doc.load(text));
}

TEST(XmlDocLoad, TenMegabyteAnswer) {
  std::string text = "<taobaoke_items_get_response><taobaoke_items>";
  int items = 0;
  while (text.size() < 10u * 1024 * 1024) {
    ++items;
    text += "<taobaoke_item><click_url>http://s.click.taobao.com/t?e=" + std::to_string(items) +
            "</click_url><nick>\xcc\xd4\xb1\xa6" + std::to_string(items) +
            "</nick><title>&lt;span class=H&gt;\xca\xd6\xbb\xfa&lt;/span&gt; " +
            std::string(120, 'x') + "</title></taobaoke_item>";
  }
  text += "</taobaoke_items><total_results>" + std::to_string(items) +
          "</total_results></taobaoke_items_get_response>";

  XmlDoc doc;
  ASSERT_TRUE(doc.load(text));
  int count = 0;
  ASSERT_TRUE(doc.childCount("@1/taobaoke_items/", count));
  EXPECT_EQ(count, items);
  Text nick;
  ASSERT_TRUE(doc.readText("@1/taobaoke_items/@" + std::to_string(items) + "/nick", nick));
  EXPECT_EQ(nick, "\xcc\xd4\xb1\xa6" + std::to_string(items));
  Text total;
  ASSERT_TRUE(doc.readText("@1/total_results", total));
  EXPECT_EQ(total, std::to_string(items));
}

// ---------------------------------------------------------------------------------------------
// Whole answers of the three methods

TEST(XmlDocAnswers, ItemList) {
  XmlDoc doc;
  ASSERT_TRUE(doc.load(
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?>"
      "<taobaoke_items_get_response><taobaoke_items list=\"true\">"
      "<taobaoke_item><click_url>http://s.click.taobao.com/t_8?e=7HZ5x&amp;p=mm_1</click_url>"
      "<commission>3.60</commission><commission_num>12</commission_num>"
      "<item_location>\xd5\xe3\xbd\xad \xba\xbc\xd6\xdd</item_location><nick>seller_a</nick>"
      "<num_iid>4105163224</num_iid><pic_url>http://img01.taobaocdn.com/bao/1.jpg</pic_url>"
      "<price>120.00</price><title>&lt;span class=H&gt;\xca\xd6\xbb\xfa&lt;/span&gt; "
      "\xc5\xae\xd7\xb0</title></taobaoke_item>"
      "<taobaoke_item><click_url>http://s.click.taobao.com/t_8?e=2</click_url>"
      "<item_location>\xba\xbc\xd6\xdd</item_location><nick>\xcc\xd4\xb1\xa6</nick>"
      "<pic_url>http://img02.taobaocdn.com/bao/2.jpg</pic_url><price> 9.90\r\n</price>"
      "<title><![CDATA[A&amp;B]]></title></taobaoke_item>"
      "</taobaoke_items><total_results>2</total_results></taobaoke_items_get_response>"));
  const std::vector<std::vector<Text>> expected = {
      {"http://s.click.taobao.com/t_8?e=7HZ5x&p=mm_1", "3.60", "\xd5\xe3\xbd\xad \xba\xbc\xd6\xdd",
       "seller_a", "http://img01.taobaocdn.com/bao/1.jpg", "120.00",
       "<span class=H>\xca\xd6\xbb\xfa</span> \xc5\xae\xd7\xb0"},
      {"http://s.click.taobao.com/t_8?e=2", "<missing>", "\xba\xbc\xd6\xdd", "\xcc\xd4\xb1\xa6",
       "http://img02.taobaocdn.com/bao/2.jpg", "9.90", "A&amp;B"},
  };
  EXPECT_EQ(
      readList(doc, "@1/taobaoke_items/",
               {"click_url", "commission", "item_location", "nick", "pic_url", "price", "title"}),
      expected);
}

TEST(XmlDocAnswers, EmptyItemListCountsZero) {
  XmlDoc doc;
  ASSERT_TRUE(
      doc.load("<taobaoke_items_get_response><taobaoke_items list=\"true\">\r\n"
               "</taobaoke_items><total_results>0</total_results>"
               "</taobaoke_items_get_response>"));
  int count = 5;
  ASSERT_TRUE(doc.childCount("@1/taobaoke_items/", count));
  EXPECT_EQ(count, 0);
}

TEST(XmlDocAnswers, ErrorResponseHasNoItemList) {
  XmlDoc doc;
  ASSERT_TRUE(
      doc.load("<?xml version=\"1.0\" encoding=\"utf-8\" ?><error_response><code>27"
               "</code><msg>Invalid session</msg><sub_code>isv.invalid-permission"
               "</sub_code></error_response>"));
  int count = 5;
  EXPECT_FALSE(doc.childCount("@1/taobaoke_items/", count));
  EXPECT_EQ(count, 5);
  Text code;
  ASSERT_TRUE(doc.readText("@1/code", code));
  EXPECT_EQ(code, "27");
}

TEST(XmlDocAnswers, Users) {
  XmlDoc doc;
  ASSERT_TRUE(doc.load(
      "<users_get_response><users list=\"true\">"
      "<user><nick>a</nick><seller_credit><good_num>10</good_num><level>3</level>"
      "<score>45</score><total_num>11</total_num></seller_credit></user>"
      "<user><nick>b</nick><seller_credit><level>0</level><score>0</score></seller_credit></user>"
      "<user><nick>c</nick></user>"
      "</users></users_get_response>"));
  const std::vector<std::vector<Text>> expected = {{"a", "45"}, {"b", "0"}, {"c", "<missing>"}};
  EXPECT_EQ(readList(doc, "@1/users/", {"nick", "seller_credit/score"}), expected);
}

TEST(XmlDocAnswers, Categories) {
  XmlDoc doc;
  ASSERT_TRUE(doc.load(
      "<itemcats_get_response><item_cats list=\"true\">"
      "<item_cat><cid>16</cid><is_parent>true</is_parent><name>\xc5\xae\xd7\xb0&amp;"
      "\xc5\xae\xca\xbf\xbe\xab\xc6\xb7</name><parent_cid>0</parent_cid></item_cat>"
      "<item_cat><cid>1512</cid><name>\xca\xd6\xbb\xfa &#38; more</name></item_cat>"
      "</item_cats><last_modified>2011-01-01 00:00:00</last_modified></itemcats_get_response>"));
  const std::vector<std::vector<Text>> expected = {
      {"16", "\xc5\xae\xd7\xb0&\xc5\xae\xca\xbf\xbe\xab\xc6\xb7"},
      {"1512", "\xca\xd6\xbb\xfa &#38; more"}};
  EXPECT_EQ(readList(doc, "@1/item_cats/", {"cid", "name"}), expected);
}

// ---------------------------------------------------------------------------------------------
// Walking by element, and reading the caller's bytes in place

// Every element of `doc` reached by position from `at`, each checked against the path that
// names it: the same count and the same value.
void expectWalkMatchesPaths(const XmlDoc& doc, const XmlDoc::Element& at, const std::string& path) {
  SCOPED_TRACE(path);
  int count = -1;
  ASSERT_TRUE(doc.childCount(path, count));
  EXPECT_EQ(at.childCount(), count);
  Text byPath = "unset";
  Text byWalk = "unset";
  ASSERT_TRUE(doc.readText(path, byPath));
  ASSERT_TRUE(at.readText(byWalk));
  EXPECT_EQ(byWalk, byPath);
  for (int n = 1; n <= count; ++n) {
    expectWalkMatchesPaths(doc, at.child(static_cast<std::uint64_t>(n)),
                           path + "/@" + std::to_string(n));
  }
  EXPECT_FALSE(at.child(static_cast<std::uint64_t>(count) + 1));
  EXPECT_FALSE(at.child(std::uint64_t{0}));
}

TEST(XmlDocWalk, EveryElementReadsAsItsPathInBothLoads) {
  const std::string documents[] = {
      kPathFixture,
      // Interrupted and CDATA values, references next to blanks and pairs, empty elements.
      "<r> <a> x &amp; y <?pi?> z</a><b><![CDATA[ &lt; ]]></b><c/><d></d>"
      "<e>\xca\xd6&lt;\x81&gt;\x80 </e><f>&amp</f><g>\t&quote;&apos; </g></r>",
      // A comment makes the in-place load fall back to a copy without it.
      "<r><!-- <x>gone</x> --><a>1 &amp; <!-- cut -->2</a><b>&l<!---->t;</b></r>",
  };
  for (const std::string& text : documents) {
    SCOPED_TRACE(text);
    for (const bool inPlace : {false, true}) {
      XmlDoc doc;
      ASSERT_TRUE(inPlace ? doc.loadInPlace(text) : doc.load(text));
      const XmlDoc::Element root = doc.element("@1");
      ASSERT_TRUE(root);
      expectWalkMatchesPaths(doc, root, "@1");
    }
  }
}

TEST(XmlDocWalk, ByNameTakesTheFirstMatchAndNoneStaysNone) {
  XmlDoc doc;
  ASSERT_TRUE(doc.load("<r><a>x</a><@1>by name</@1><t>1</t><t>2</t><ti>3</ti><title>4</title></r>"));
  const XmlDoc::Element root = doc.element("@1/");
  struct Case {
    const char* name;
    const char* value;  // nullptr: nothing
  };
  const Case cases[] = {{"t", "1"},     {"ti", "3"}, {"title", "4"}, {"tit", nullptr},
                        {"@1", "by name"}, {"", nullptr}, {"T", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text viaChild = "kept";
    Text inOneStep = "kept";
    EXPECT_EQ(root.child(std::string_view(c.name)).readText(viaChild), c.value != nullptr);
    EXPECT_EQ(root.readText(c.name, inOneStep), c.value != nullptr);
    EXPECT_EQ(viaChild, c.value != nullptr ? c.value : "kept");
    EXPECT_EQ(inOneStep, viaChild);
  }

  // Nothing found, a default Element and a failed load give nothing at every step.
  XmlDoc failed;
  EXPECT_FALSE(failed.loadInPlace("<r><a>open</r>"));
  for (const XmlDoc::Element& none :
       {doc.element("@1/zz"), XmlDoc::Element(), failed.element("@1"), root.child("zz").child("a")}) {
    Text value = "kept";
    EXPECT_FALSE(none);
    EXPECT_EQ(none.childCount(), 0);
    EXPECT_FALSE(none.child(1));
    EXPECT_FALSE(none.readText(value));
    EXPECT_FALSE(none.readText("a", value));
    EXPECT_EQ(value, "kept");
  }
}

// Reading a set of names in one walk gives what reading each name on its own gives: the first
// child of a name, "kept" where none has it. The sets mix names sharing their length and first
// bytes (one hash slot, a probe past the other), names shorter than four bytes, two-byte names,
// names repeated among the children, an empty name and enough names to make slots collide.
TEST(XmlDocWalk, ReadTextsMatchesReadingEachName) {
  const std::string documents[] = {
      "<r><a>x</a><@1>by name</@1><t>1</t><t>2</t><ti>3</ti><title>4</title><titlf>5</titlf>"
      "<abcdX>6</abcdX><abcdY>7</abcdY><abcdX>8</abcdX><\xca\xd6>9</\xca\xd6><e/>"
      "<long_name_of_sixteen>&lt;10&gt;</long_name_of_sixteen><c>a<?pi?>b</c></r>",
      "<r><title>only</title></r>",
      "<r/>",
  };
  const std::vector<std::vector<std::string_view>> sets = {
      {"title", "titlf", "t"},
      {"abcdY", "abcdX", "abcdZ", "abcd"},
      {"t", "ti", "tit", "title", "T", "", "@1", "\xca\xd6", "\xca"},
      {"a", "@1", "t", "ti", "title", "titlf", "abcdX", "abcdY", "\xca\xd6", "e",
       "long_name_of_sixteen", "long_name_of_sixteeN", "c", "x", "y", "z"},
      {},
  };
  for (const std::string& text : documents) {
    XmlDoc doc;
    ASSERT_TRUE(doc.loadInPlace(text));
    const XmlDoc::Element root = doc.element("@1");
    for (const std::vector<std::string_view>& names : sets) {
      SCOPED_TRACE(text + " / " + std::to_string(names.size()) + " names from " +
                   std::string(names.empty() ? "" : names[0]));
      const XmlDoc::NameSet set(names);
      std::vector<Text> walked(names.size(), "kept");
      std::vector<Text*> slots;
      for (Text& value : walked) slots.push_back(&value);
      const std::uint32_t found = root.readTexts(set, slots);
      for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        Text alone = "kept";
        EXPECT_EQ(root.readText(names[k], alone), ((found >> k) & 1) != 0);
        EXPECT_EQ(walked[k], alone);
      }
      EXPECT_EQ(found >> names.size(), 0u);
      std::vector<Text> untouched(names.size(), "kept");
      std::vector<Text*> untouchedSlots;
      for (Text& value : untouched) untouchedSlots.push_back(&value);
      EXPECT_EQ(XmlDoc::Element().readTexts(set, untouchedSlots), 0u);
      EXPECT_EQ(untouched, std::vector<Text>(names.size(), "kept"));
    }
  }
}

// The value rule for references, spelled out as simply as it can be and compared with what the
// load settles, over every short mix of the pieces that trip a decoder (references cut short,
// an '&' at either end, blanks at the ends, pairs and stray bytes next to an '&'), each
// shifted through a scan block.
Text decodedBySpec(std::string_view inner) {
  const std::string_view blanks = " \t\r\n";
  const std::size_t first = inner.find_first_not_of(blanks);
  if (first == std::string_view::npos) return "";
  inner = inner.substr(first, inner.find_last_not_of(blanks) - first + 1);
  const std::pair<std::string_view, char> references[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quote;", '"'}};
  Text out;
  std::size_t i = 0;
  while (i < inner.size()) {
    bool matched = false;
    for (const auto& [reference, character] : references) {
      if (inner.substr(i).starts_with(reference)) {
        out += character;
        i += reference.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += inner[i++];
  }
  return out;
}

TEST(XmlDocText, DecodedValuesMatchTheRuleAtEveryShift) {
  const std::vector<std::string> pieces = {"&amp;", "&lt;", "&quote;", "&quot;", "&", "&am", "&apos",
                                           " ",     "\xca\xd6", "\x81", "a;"};
  std::vector<std::string> inners;
  for (const std::string& a : pieces) {
    for (const std::string& b : pieces) {
      for (const std::string& c : pieces) inners.push_back(a + b + c);
    }
  }
  for (std::size_t shift = 0; shift <= 16; ++shift) {
    for (const std::string& inner : inners) {
      const std::string text = "<r>" + std::string(shift, 'x') + "<v>" + inner + "</v></r>";
      XmlDoc doc;
      ASSERT_TRUE(doc.loadInPlace(text)) << inner;
      Text value;
      ASSERT_TRUE(doc.element("@1").readText("v", value));
      ASSERT_EQ(value, decodedBySpec(inner)) << "shift " << shift << ": " << inner;
    }
  }
}

}  // namespace
}  // namespace pinlan
