#include "present/result_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "client/encoding.h"
#include "client/file_replace.h"
#include "client/url_encode.h"
#include "core/newest_gate.h"
#include "present/page_links.h"

namespace pinlan {

namespace {

constexpr std::string_view kDoctypeLine =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \r\r\n"
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
    "<head>\r\n"
    "\r\n"
    " \r\n"
    "<style type=\"text/css\"> \r\n"
    "html, body, ul, li, p, h1, h2, h3, h4, h5, h6, form, fieldset, table, td, \r\r\n"
    "img {margin: 0;padding: 0;border: 0;}\r\n"
    "\r\n";
// The font line holds "宋体", written in GBK at run time.
constexpr std::string_view kBodyRuleHead = "body {background:#fff;color:#000;font-family:\"";
constexpr std::string_view kBodyRuleTail =
    "\";font-size:12px;}\r\n"
    "\r\n"
    ".f12gray,a.f12gray,a.f12gray:visited{color:#666;font-size:12px;font-\r\r\n"
    "weight:normal;}\r\n";
constexpr std::string_view kLargeRules =
    "\r\n"
    ".picBox{no-repeat 0 -500px;overflow:hidden;  width:220px;height:230px;\r\n"
    "\r\n"
    "\r\n"
    "padding:5px 5px 130px 5px;text-align:center;float:left;margin-\r\r\n"
    "right:10px;position:relative;margin-top:1px;}\r\n"
    "\r\n"
    "a{ text-decoration: none;}\r\n"
    ".picBox table{width:100%;height:200px;}\r\n"
    " .style2 {font-size: 12px}\r\n"
    ".style3 {\r\n";
constexpr std::string_view kSmallRules =
    "a{ text-decoration: none;}\r\n"
    ".picBox{no-repeat 0 -500px;overflow:hidden;  width:160px;height:170px;\r\n"
    "\r\n"
    "\r\n"
    "padding:5px 5px 170px 5px;text-align:center;float:left;margin-\r\r\n"
    "right:10px;position:relative;margin-top:1px;}\r\n"
    "\r\n"
    "\r\n"
    ".picBox table{width:100%;height:200px;}\r\n"
    ".style2 {font-size: 12px}\r\n"
    " .style3 {\r\n";
constexpr std::string_view kHeadEnd =
    "\tcolor: #FF0000;\r\n"
    "\tfont-weight: bold;\r\n"
    "}\r\n"
    "</style>\r\n"
    " \r\n"
    "</head>\r\n"
    " \r\n"
    "<body>";
constexpr std::string_view kTail = "</body>\r\n \r\n</html>";

constexpr std::string_view kCellOpening =
    "<div class=\"picBox\" onmouseover=\"this.className += ' cur';\" \r\r\n"
    "onmouseout=\"this.className=this.className.replace(' cur','');\">  \t\t\r\r\n"
    "\t\r\n"
    "\t\t\t\t<table style=\"height:";
constexpr std::string_view kCellOpeningTail =
    "\">\r\n"
    "\t\t\t\t <tr>\r\n"
    "\t\t\t\t  <td><a \r\r\n"
    "href=\"";

struct GbkTexts {
  Text songTi = gbkFromUtf8("宋体");
  Text chatAlt = gbkFromUtf8("点击这里给我发消息");
  Text price = gbkFromUtf8("售价:");
  Text rebate = gbkFromUtf8("返利：");
  Text copyTaoPassword = gbkFromUtf8("复制淘口令");
};

const GbkTexts& gbkTexts() {
  static const GbkTexts texts;
  return texts;
}

// Length of a well-formed character or entity reference at `i` ("&amp;", "&#34;", "&#x22;"), or 0.
std::size_t referenceLength(std::string_view s, std::size_t i) {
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

// Escapes what could open markup or end an attribute. A reference the platform left in a value
// ("&quot;" in a title) stays a reference, so it still shows as the character it names.
// Only a valid pair is copied whole: its second byte is never a markup byte, and the browser
// reads it as one character too (or, for a pair its tables lack, a replacement character and
// then the second byte as the ASCII letter or sign it is). A stray byte such as 0x80, which the
// browser shows as the euro sign, is a character of its own and the byte after it is escaped.
void appendEscaped(Text& out, std::string_view s, bool attribute) {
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
    } else if (c == '&') {
      const std::size_t ref = referenceLength(s, i);
      if (ref > 0) {
        out.append(s.substr(i, ref));
        i += ref;
        continue;
      }
      out += "&amp;";
    } else {
      out += c;
    }
    i += len;
  }
}

// Page text: markup escaped, except the keyword highlight the platform puts into titles.
void appendTitleText(Text& out, std::string_view title) {
  static constexpr std::string_view kOpen = "<span class=H>";
  static constexpr std::string_view kClose = "</span>";
  std::size_t done = 0;
  std::size_t i = 0;
  while (i < title.size()) {
    const std::string_view rest = title.substr(i);
    const std::string_view tag = rest.starts_with(kOpen)    ? kOpen
                                 : rest.starts_with(kClose) ? kClose
                                                            : std::string_view();
    if (tag.empty()) {
      i += charLength(title, i);
      continue;
    }
    appendEscaped(out, title.substr(done, i - done), false);
    out.append(tag);
    i += tag.size();
    done = i;
  }
  appendEscaped(out, title.substr(done), false);
}

bool isWebAddress(std::string_view url) {
  auto startsNoCase = [&](std::string_view prefix) {
    return url.size() >= prefix.size() && findTextNoCase(url.substr(0, prefix.size()), prefix) == 1;
  };
  return startsNoCase("http://") || startsNoCase("https://");
}

// An address from an answer goes into a link or picture only when it is a web address.
void appendAddress(Text& out, std::string_view url) {
  if (isWebAddress(url)) appendEscaped(out, url, true);
}

Text pageHead(DisplayMode mode) {
  Text head;
  head.reserve(870);
  head += kDoctypeLine;
  head += kBodyRuleHead;
  head += gbkTexts().songTi;
  head += kBodyRuleTail;
  head += mode == DisplayMode::largePictures ? kLargeRules : kSmallRules;
  head += kHeadEnd;
  return head;
}

// The part both cells share: the picture linked to the item, then the linked title. The picture
// service's size suffix differs between the platforms' addresses.
void appendCellTop(Text& out, const ItemRecord& item, bool large, std::string_view largeSuffix) {
  out += kCellOpening;
  out += large ? "220px" : "160px";
  out += kCellOpeningTail;
  appendAddress(out, item.click_url);
  out += "\" \r\r\ntarget=\"_blank\"><img \r\r\nsrc=\"";
  if (isWebAddress(item.pic_url)) {
    appendEscaped(out, item.pic_url, true);
    out += large ? largeSuffix : std::string_view("_160x160.jpg");
  }
  out += "\" class=\"b1\"></a></td>\r\n"
         "\t\t\t\t </tr>\r\n"
         "\t\t\t\t</table>\r\n"
         "\t\t\t\t<h2 style=\"line-height: 22px;\"><a \r\r\n"
         "id=\"img_title_1\" \r\r\n"
         "href=\"";
  appendAddress(out, item.click_url);
  out += "\" \r\r\ntarget=\"_blank\"  class=\"f12gray\" title=\"";
  appendEscaped(out, item.title, true);
  out += "\">";
  appendTitleText(out, item.title);
}

// The designed cell: the seller's nick with its chat links, the credit badge.
void appendCell(Text& out, const ItemRecord& item, const Text& badge, bool rebate,
                DisplayMode mode, const Text& chatBase) {
  const bool large = mode == DisplayMode::largePictures;
  const GbkTexts& t = gbkTexts();
  Text nick = item.nick;
  const Text encodedNick = EncodeWholeValue(nick, true);  // leaves `nick` trimmed for display

  appendCellTop(out, item, large, "_b.jpg");
  out += "</a></h2><h2 style=\"line-height: 22px;\">";
  // Chat links: the seller's nick travels as percent-encoded UTF-8, which needs no escaping.
  out += "<a target=\"_blank\" href=\"";
  appendAddress(out, chatBase);
  out += "/msg.ww?v=2&uid=" + encodedNick + "&s=1\" ><img border=\"0\" src=\"";
  appendAddress(out, chatBase);
  out += "/online.ww?v=2&uid=" + encodedNick + "&s=1\" alt=\"" + t.chatAlt + "\" /></a>";
  out += "  <span id=\"img_title_1\" class=\"f12gray\">  ";
  appendEscaped(out, nick, false);
  out += "</a></h2>\r\n"
         "\t\t\t\t<h2 align=\"center\" style=\"line-height: 22px;\"><img src=\"";
  appendAddress(out, badge);
  out += "\" border=\"0\" /> <span class=\"style2\">";
  appendEscaped(out, item.item_location, false);
  out += "</span> </h2><span>" + t.price + "<span class=\"style3\">";
  appendEscaped(out, item.price, false);
  out += "</span></strong>  ";
  if (rebate) {
    out += t.rebate + "<span class=\"style3\">";
    appendEscaped(out, item.commission, false);
    out += "</span></strong>";
  }
  out += "</span></div>";
}

// The cell of an item of the current platform, laid out as the designed one. Its answer names
// no seller: the shop stands where the nick stood, without chat links, and a mark of the shop's
// kind where the credit badge stood. The password link carries only the cell's number: the
// program takes the link to share from the items it holds, never from the page.
void appendCurrentCell(Text& out, const ItemRecord& item, std::size_t index, bool rebate,
                       DisplayMode mode) {
  const bool large = mode == DisplayMode::largePictures;
  const GbkTexts& t = gbkTexts();

  appendCellTop(out, item, large, "_220x220.jpg");
  out += "</a></h2><h2 style=\"line-height: 22px;\"><span class=\"f12gray\">";
  appendEscaped(out, item.shop_title, false);
  out += "</span></h2>\r\n"
         "\t\t\t\t<h2 align=\"center\" style=\"line-height: 22px;\">"
         "<span style=\"color:#fff;background:#f40;padding:0 3px;font-size:12px;font-weight:normal;\">";
  appendEscaped(out, item.shop_type, false);
  out += "</span> <span class=\"style2\">";
  appendEscaped(out, item.item_location, false);
  out += "</span> </h2><span>" + t.price + "<span class=\"style3\">";
  appendEscaped(out, item.price, false);
  out += "</span>  ";
  if (!item.promotion.empty()) {
    out += "<span class=\"style2\">";
    appendEscaped(out, item.promotion, false);
    out += "</span>  ";
  }
  if (rebate) {
    out += t.rebate + "<span class=\"style3\">";
    appendEscaped(out, item.commission, false);
    out += "</span>";
  }
  out += "</span><h2 style=\"line-height: 22px;\"><a href=\"" + taoPasswordLink(index) +
         "\" target=\"_blank\" class=\"f12gray\">" + t.copyTaoPassword + "</a></h2></div>";
}

}  // namespace

Text renderResultPage(const PageInput& input) {
  const bool rebate = input.affiliateNick != kBuiltInNick;
  Text page = pageHead(input.mode);
  page.reserve(page.size() + input.items.size() * 1600 + kTail.size());
  for (std::size_t k = 0; k < input.items.size(); ++k) {
    const ItemRecord& item = input.items[k];
    if (!item.shop_type.empty()) {
      appendCurrentCell(page, item, k, rebate, input.mode);
      continue;
    }
    const Text& badge = k < input.badges.size() ? input.badges[k] : Text();
    appendCell(page, item, badge, rebate, input.mode, input.chatBase);
  }
  page += kTail;
  return page;
}

namespace {

// A folder that only this user can write: a real directory (not a link to one), owned by this
// user, and closed to group and others.
bool isPrivateFolder(const std::filesystem::path& dir) {
  struct stat info {};
  return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::filesystem::path environmentPath(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::optional<std::filesystem::path> resultFolder() {
  const std::filesystem::path runtime = environmentPath("XDG_RUNTIME_DIR");
  if (!runtime.empty() && isPrivateFolder(runtime)) return runtime;
  std::filesystem::path base = environmentPath("TMPDIR");
  if (base.empty()) base = "/tmp";
  const std::filesystem::path own = base / ("pinlan-" + std::to_string(::geteuid()));
  // A folder already in the way is used only when it passes the same test as a new one: someone
  // else's, a link, or one open to others would let them put a page of their own in our view.
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!isPrivateFolder(own)) return std::nullopt;
  return own;
}

std::optional<std::filesystem::path> resultPagePath() {
  const std::optional<std::filesystem::path> folder = resultFolder();
  if (!folder) return std::nullopt;
  return *folder / "taobao.html";
}

std::optional<Text> navigationTarget(const std::filesystem::path& path) {
  const Text target = gbkFromUtf8(path.string());
  // A name GBK cannot spell (or bytes that are not UTF-8) would reach the view as another path.
  if (utf8FromGbk(target) != path.string()) return std::nullopt;
  return target;
}

bool writeResultPage(const std::filesystem::path& path, std::string_view page) {
  // Rewritten on every build and worth nothing after a crash: not flushed to the disk.
  return replaceWholeFile(path, page, false);
}

Text pageFaultText() { return gbkFromUtf8("结果页无法写入，仍显示原来的页面"); }

void buildResultPage(Session& session, std::uint64_t serial) {
  MainControls& c = session.controls;
  struct Snapshot {
    bool current = false;
    std::vector<ItemRecord> items;
    std::vector<Text> badges;
    Text nick;
  };
  Snapshot snap = session.state.with([&](SearchState& s) {
    Snapshot out;
    out.current = s.searchSerial == serial && s.itemsSerial == serial;
    if (out.current) {
      out.items = s.items;
      out.badges = s.badges;
      out.nick = s.affiliateNick;
    }
    return out;
  });
  if (!snap.current) return;  // a newer search owns page, view and category list now

  // Everything read from the window is read here: the gate below must not wait for the window.
  const DisplayMode mode = c.isChecked(Control::largePictureRadio) ? DisplayMode::largePictures
                                                                   : DisplayMode::smallPictures;
  const Text label = c.text(Control::StatusLabel);
  const bool labelShown = c.isShown(Control::StatusLabel);
  const Text page =
      renderResultPage({snap.items, snap.badges, snap.nick, mode, session.endpoints.chatBase});

  whenNewest(session, serial, [&] {
    const std::optional<std::filesystem::path> path = resultPagePath();
    const std::optional<Text> target = path ? navigationTarget(*path) : std::nullopt;
    const bool written = target && writeResultPage(*path, page);
    const Text fault = pageFaultText();
    struct LabelChange {
      bool change = false;
      Text text;
      bool shown = false;
    };
    // Said once while the fault lasts; the label's own text comes back with the first page
    // written, unless something else has put its text there meanwhile.
    const LabelChange labelChange = session.state.with([&](SearchState& s) {
      LabelChange out;
      if (!written && !s.pageFaultShown) {
        s.pageFaultShown = true;
        s.labelBeforePageFault = label;
        s.labelShownBeforePageFault = labelShown;
        out = {true, fault, true};
      } else if (written && s.pageFaultShown) {
        s.pageFaultShown = false;
        if (label == fault) out = {true, s.labelBeforePageFault, s.labelShownBeforePageFault};
      }
      return out;
    });
    // A page that was not written is never shown: the view keeps the page it has.
    if (written) c.navigate(*target);
    if (labelChange.change) {
      c.setText(Control::StatusLabel, labelChange.text);
      c.show(Control::StatusLabel, labelChange.shown);
    }
    c.enable(Control::categoryList, true);
  });
}

}  // namespace pinlan
