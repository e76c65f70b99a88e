// The result page against fixtures written from its layout: tests/data/page/*.txt hold the
// blocks with their escapes spelled out (\r \n \t), one block line per file line, and inserted
// values marked ⟦name⟧.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "api/encoding.h"
#include "present/result_page.h"
#include "support/fake_controls.h"
#include "support/temp_dir.h"

namespace pinlan {
namespace {

Text fixture(const std::string& name, const std::map<std::string, Text>& values = {}) {
  std::ifstream in(std::string(PINLAN_TEST_DATA_DIR) + "/page/" + name + ".txt");
  std::stringstream ss;
  ss << in.rdbuf();
  Text utf8;
  for (const char c : ss.str())
    if (c != '\n') utf8 += c;  // the file's own line breaks are not part of the text
  Text unescaped;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\\' && i + 1 < utf8.size() && std::string("rnt").find(utf8[i + 1]) != std::string::npos) {
      unescaped += utf8[i + 1] == 'r' ? '\r' : utf8[i + 1] == 'n' ? '\n' : '\t';
      ++i;
    } else {
      unescaped += utf8[i];
    }
  }
  // The slot brackets have no GBK form: mark slots with control bytes before converting.
  unescaped = replaceAll(replaceAll(unescaped, "⟦", "\x01"), "⟧", "\x02");
  Text gbk = gbkFromUtf8(unescaped);
  for (const auto& [slot, value] : values) gbk = replaceAll(gbk, "\x01" + slot + "\x02", value);
  EXPECT_EQ(gbk.find('\x01'), Text::npos) << name << ": a slot was left unfilled";
  return gbk;
}

const std::map<std::string, Text> kIdentifiers = {
    {"XHTML 1.0 Transitional DTD system identifier",
     "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd"},
    {"XHTML namespace name", "http://www.w3.org/1999/xhtml"},
};

const Text kChat = "http://amos1.taobao.com";
const std::vector<Text> kNoBadges;

ItemRecord sampleItem() {
  return {"http://s.click.taobao.com/t_8?e=7HZ6",
          "12.35",
          gbkFromUtf8("浙江 杭州"),
          gbkFromUtf8(" 小店 "),
          "http://img01.taobaocdn.com/bao/uploaded/i1/T1.jpg",
          "129.00",
          gbkFromUtf8("手机 话费")};
}

Text expectedCell(const ItemRecord& item, const Text& badge, DisplayMode mode, bool rebate) {
  const bool large = mode == DisplayMode::largePictures;
  const Text encodedNick = "%E5%B0%8F%E5%BA%97";
  const Text chat = fixture("chat_links", {{"ChatStatusBase", kChat}, {"encoded nick", encodedNick}});
  return fixture("cell_opening", {{"table height", large ? "220px" : "160px"}}) +
         fixture("item_block",
                 {{"click_url", item.click_url},
                  {"picture URL", item.pic_url + (large ? "_b.jpg" : "_160x160.jpg")},
                  {"title", item.title},
                  {"chat links", chat},
                  {"nick", gbkFromUtf8("小店")},
                  {"badge URL", badge},
                  {"item_location", item.item_location},
                  {"price", item.price},
                  {"rebate", rebate ? fixture("rebate", {{"commission", item.commission}}) : Text()}});
}

TEST(ResultPage, HeadsAndTailHaveTheirLengths) {
  EXPECT_EQ(fixture("head_large", kIdentifiers).size(), 861u);
  EXPECT_EQ(fixture("head_small", kIdentifiers).size(), 861u);
  EXPECT_EQ(fixture("tail").size(), 19u);
  EXPECT_EQ(fixture("cell_opening", {{"table height", "220px"}}).size(), 203u);
  std::map<std::string, Text> empty;
  for (const char* slot : {"click_url", "picture URL", "title", "chat links", "nick", "badge URL",
                           "item_location", "price", "rebate"})
    empty[slot] = "";
  // With its table height, the opening and the item block's fixed text come to 668 bytes.
  EXPECT_EQ(fixture("cell_opening", {{"table height", "220px"}}).size() + fixture("item_block", empty).size(), 668u);
}

TEST(ResultPage, EmptyListIsHeadPlusTail) {
  for (DisplayMode mode : {DisplayMode::largePictures, DisplayMode::smallPictures}) {
    const std::vector<ItemRecord> none;
    const Text page = renderResultPage({none, kNoBadges, "hollowfern", mode, kChat});
    const Text head = fixture(mode == DisplayMode::largePictures ? "head_large" : "head_small", kIdentifiers);
    EXPECT_EQ(page, head + fixture("tail"));
    EXPECT_EQ(page.size(), 880u);
  }
}

TEST(ResultPage, OneCellInEachModeWithAndWithoutRebate) {
  const std::vector<ItemRecord> items{sampleItem()};
  const std::vector<Text> badges{"http://pics.taobaocdn.com/newrank/s_blue_1.gif"};
  for (DisplayMode mode : {DisplayMode::largePictures, DisplayMode::smallPictures}) {
    const Text head = fixture(mode == DisplayMode::largePictures ? "head_large" : "head_small", kIdentifiers);
    for (const Text& nick : {Text("hollowfern"), Text("mynick")}) {
      const bool rebate = nick != "hollowfern";
      const Text page = renderResultPage({items, badges, nick, mode, kChat});
      EXPECT_EQ(page, head + expectedCell(items[0], badges[0], mode, rebate) + fixture("tail"));
      EXPECT_EQ(page.find(gbkFromUtf8("返利：")) != Text::npos, rebate);
    }
  }
}

TEST(ResultPage, BadgesPairByPositionAndMissingOnesAreEmpty) {
  const std::vector<ItemRecord> items{sampleItem(), sampleItem()};
  const std::vector<Text> badges{"http://p/newrank/s_red_1.gif"};
  const Text page = renderResultPage({items, badges, "hollowfern", DisplayMode::largePictures, kChat});
  EXPECT_EQ(page, fixture("head_large", kIdentifiers) +
                      expectedCell(items[0], badges[0], DisplayMode::largePictures, false) +
                      expectedCell(items[1], "", DisplayMode::largePictures, false) + fixture("tail"));
}

// Values from the platform can never add markup or script to the page.
TEST(ResultPage, ValuesAreEscapedForWhereTheyLand) {
  ItemRecord item = sampleItem();
  item.title = gbkFromUtf8("a \"quoted\" <script>alert(1)</script> &amp; <span class=H>高亮</span> R&D &quot;");
  item.nick = "x<b>";
  item.price = "<i>1</i>";
  item.item_location = "a&b";
  item.commission = "</span><script>";
  item.click_url = "javascript:alert(1)";
  item.pic_url = "http://p/1.jpg\" onerror=\"alert(1)";
  const std::vector<ItemRecord> items{item};
  const std::vector<Text> badges{"JAVASCRIPT:x"};
  const Text page = renderResultPage({items, badges, "mynick", DisplayMode::largePictures, kChat});
  const Text body = page.substr(861, page.size() - 861 - 19);

  EXPECT_EQ(body.find("<script"), Text::npos);
  EXPECT_EQ(body.find("javascript:"), Text::npos);
  EXPECT_EQ(body.find("JAVASCRIPT:"), Text::npos);
  EXPECT_EQ(body.find("\" onerror"), Text::npos);
  EXPECT_NE(body.find("src=\"http://p/1.jpg&quot; onerror=&quot;alert(1)_b.jpg\""), Text::npos);
  EXPECT_NE(body.find("title=\"a &quot;quoted&quot; &lt;script&gt;"), Text::npos);
  // In the text the platform's highlight still renders; its references stay references.
  EXPECT_NE(body.find(gbkFromUtf8("&amp; <span class=H>高亮</span> R&amp;D &quot;</a>")), Text::npos);
  EXPECT_NE(body.find("  x&lt;b&gt;</a></h2>"), Text::npos);
  EXPECT_NE(body.find("&lt;i&gt;1&lt;/i&gt;"), Text::npos);
  EXPECT_NE(body.find(">a&amp;b</span>"), Text::npos);
  EXPECT_NE(body.find("&lt;/span&gt;&lt;script&gt;"), Text::npos);
  EXPECT_NE(body.find("href=\"\" \r\r\ntarget"), Text::npos);  // no link for a non-web address
  EXPECT_NE(body.find("<img src=\"\" border=\"0\" />"), Text::npos);
}

TEST(ResultPage, WriteReplacesTheFileWhole) {
  const test::ScopedTempDir tmp("write");
  const std::filesystem::path dir = tmp.path();
  const auto path = dir / "taobao.html";
  ASSERT_TRUE(writeResultPage(path, "first, longer page"));
  ASSERT_TRUE(writeResultPage(path, Text("sec\0nd", 6)));
  std::ifstream in(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, Text("sec\0nd", 6));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
  EXPECT_FALSE(writeResultPage(dir / "missing-dir" / "taobao.html", "x"));
}

TEST(BuildResultPage, WritesShowsAndGivesTheCategoryListBack) {
  const test::ScopedTempDir tmp("build");
  test::FakeControls controls;
  Session session(controls, Endpoints::onServer("http://127.0.0.1:9"));
  controls.enable(Control::categoryList, false);
  controls.check(Control::smallPictureRadio);
  const std::uint64_t serial = session.state.with([](SearchState& s) {
    s.items = {sampleItem()};
    s.itemsSerial = ++s.searchSerial;
    return s.itemsSerial;
  });
  buildResultPage(session, serial);
  const auto path = tmp.path() / "taobao.html";
  ASSERT_TRUE(std::filesystem::exists(path));
  std::ifstream in(path, std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(page.find("_160x160.jpg"), std::string::npos);
  EXPECT_EQ(controls.navigations(), std::vector<Text>{path.string()});
  EXPECT_TRUE(controls.isEnabled(Control::categoryList));
}

TEST(BuildResultPage, ANewerSearchStopsTheBuild) {
  const test::ScopedTempDir tmp("stale");
  test::FakeControls controls;
  Session session(controls, Endpoints::onServer("http://127.0.0.1:9"));
  controls.enable(Control::categoryList, false);
  const std::uint64_t serial = session.state.with([](SearchState& s) {
    s.items = {sampleItem()};
    s.itemsSerial = ++s.searchSerial;
    ++s.searchSerial;  // a newer search has started
    return s.itemsSerial;
  });
  buildResultPage(session, serial);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "taobao.html"));
  EXPECT_TRUE(controls.navigations().empty());
  // The category list is the newer search's to give back.
  EXPECT_FALSE(controls.isEnabled(Control::categoryList));
}

}  // namespace
}  // namespace pinlan
