#include "present/result_page.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "api/encoding.h"
#include "api/url_encode.h"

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
};

const GbkTexts& gbkTexts() {
  static const GbkTexts texts;
  return texts;
}

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) {
  return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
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
    if (j >= s.size() || !isAsciiAlpha(s[j])) return 0;
    while (j < s.size() && (isAsciiAlpha(s[j]) || isAsciiDigit(s[j]))) ++j;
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

void appendCell(Text& out, const ItemRecord& item, const Text& badge, bool rebate,
                DisplayMode mode, const Text& chatBase) {
  const bool large = mode == DisplayMode::largePictures;
  const GbkTexts& t = gbkTexts();
  Text nick = item.nick;
  const Text encodedNick = EncodeWholeValue(nick, true);  // leaves `nick` trimmed for display

  out += kCellOpening;
  out += large ? "220px" : "160px";
  out += kCellOpeningTail;
  appendAddress(out, item.click_url);
  out += "\" \r\r\ntarget=\"_blank\"><img \r\r\nsrc=\"";
  if (isWebAddress(item.pic_url)) {
    appendEscaped(out, item.pic_url, true);
    out += large ? "_b.jpg" : "_160x160.jpg";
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

}  // namespace

Text renderResultPage(const PageInput& input) {
  const bool rebate = input.affiliateNick != "hollowfern";
  Text page = pageHead(input.mode);
  page.reserve(page.size() + input.items.size() * 1600 + kTail.size());
  for (std::size_t k = 0; k < input.items.size(); ++k) {
    const Text& badge = k < input.badges.size() ? input.badges[k] : Text();
    appendCell(page, input.items[k], badge, rebate, input.mode, input.chatBase);
  }
  page += kTail;
  return page;
}

std::filesystem::path resultPagePath() {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path dir = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  return dir / "taobao.html";
}

bool writeResultPage(const std::filesystem::path& path, std::string_view page) {
  std::filesystem::path temp = path;
  static std::atomic<unsigned> counter{0};
  temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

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
  if (!snap.current) {  // a newer search owns the page now
    c.enable(Control::categoryList, true);
    return;
  }
  const DisplayMode mode = c.isChecked(Control::largePictureRadio) ? DisplayMode::largePictures
                                                                   : DisplayMode::smallPictures;
  const Text page =
      renderResultPage({snap.items, snap.badges, snap.nick, mode, session.endpoints.chatBase});
  const bool stillCurrent =
      session.state.with([&](SearchState& s) { return s.searchSerial == serial; });
  c.enable(Control::categoryList, true);
  if (!stillCurrent) return;
  const std::filesystem::path path = resultPagePath();
  writeResultPage(path, page);
  c.navigate(path.string());
}

}  // namespace pinlan
