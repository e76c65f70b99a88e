#include "present/result_page.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "client/encoding.h"
#include "client/file_name.h"
#include "client/file_replace.h"
#include "client/url_encode.h"
#include "core/newest_gate.h"
#include "present/page_escape.h"
#include "present/page_links.h"
#include "present/platform/result_folder.h"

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

// "http://" or "https://", the letters in either case. Asked of three addresses in every cell,
// so "http" is compared as one word: a byte with 0x20 set on it equals 'h', 't', 'p' or 's' only
// when it is that letter in either case.
bool isWebAddress(std::string_view url) {
  if (url.size() < 7) return false;
  std::uint32_t head;
  std::uint32_t http;
  std::memcpy(&head, url.data(), 4);
  std::memcpy(&http, "http", 4);
  if ((head | 0x20202020u) != http) return false;
  const std::size_t colon = (url[4] | 0x20) == 's' ? 5 : 4;
  return url.size() >= colon + 3 && url.substr(colon, 3) == "://";
}

// The page is written through one pointer into a block on the stack, which goes into the page
// in one append whenever it fills: an append per piece and per escape (a call, a capacity check,
// the length and terminator written each time) cost more than the copying itself, and making
// the room in the page beforehand would mean filling it with zeros first. Each piece makes sure
// of its own room, so no sum of the layout's lengths has to be kept right by hand.
class PageWriter {
 public:
  explicit PageWriter(std::size_t estimate) { page_.reserve(estimate); }
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // Inlined, so that a piece of fixed text is copied by a few moves of its known length.
  [[gnu::always_inline]] void put(std::string_view s) {
    if (s.size() > room()) [[unlikely]] {
      flush();
      if (s.size() > kBlock) {
        page_.append(s);
        return;
      }
    }
    if (!s.empty()) std::memcpy(w_, s.data(), s.size());  // an empty view may point nowhere
    w_ += s.size();
  }
  void escaped(std::string_view s, bool attribute) {
    if (makeRoom(s.size())) {
      w_ = writePageEscaped(w_, s, attribute);
    } else {
      appendPageEscaped(page_, s, attribute);
    }
  }
  void title(std::string_view s) {
    if (makeRoom(s.size())) {
      w_ = writeTitleText(w_, s);
    } else {
      appendTitleText(page_, s);
    }
  }

  // Where an escaped value stands in the block, so that a value a cell shows twice is escaped
  // once; good until the block is next emptied into the page.
  struct Mark {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t flushes = ~std::size_t{0};
  };
  Mark escapedMarked(std::string_view s, bool attribute) {
    if (!makeRoom(s.size())) {
      appendPageEscaped(page_, s, attribute);
      return {};
    }
    Mark mark{used(), 0, flushes_};
    w_ = writePageEscaped(w_, s, attribute);
    mark.to = used();
    return mark;
  }
  // `s` escaped again: copied from where `mark` says it stands when it is still there.
  void escapedAgain(const Mark& mark, std::string_view s, bool attribute) {
    const std::size_t n = mark.to - mark.from;
    if (mark.flushes != flushes_ || n > room()) {
      escaped(s, attribute);
      return;
    }
    std::memcpy(w_, block_ + mark.from, n);
    w_ += n;
  }

  Text finish() && {
    flush();
    return std::move(page_);
  }

 private:
  static constexpr std::size_t kBlock = 8192;

  std::size_t room() const { return static_cast<std::size_t>(block_ + kBlock - w_); }
  std::size_t used() const { return static_cast<std::size_t>(w_ - block_); }
  void flush() {
    page_.append(block_, used());
    w_ = block_;
    ++flushes_;
  }
  // Room in the block for a value of `n` bytes escaped; false for a value too long for the
  // block, which is then escaped into the page directly.
  bool makeRoom(std::size_t n) {
    if (kMaxEscapedLength * n <= room()) [[likely]] return true;
    flush();
    return kMaxEscapedLength * n <= kBlock;
  }

  Text page_;
  char block_[kBlock];
  char* w_ = block_;
  std::size_t flushes_ = 0;
};

void appendPageHead(PageWriter& out, DisplayMode mode) {
  out.put(kDoctypeLine);
  out.put(kBodyRuleHead);
  out.put(gbkTexts().songTi);
  out.put(kBodyRuleTail);
  out.put(mode == DisplayMode::largePictures ? kLargeRules : kSmallRules);
  out.put(kHeadEnd);
}

// The seller's nick of each designed cell: as shown (trimmed of blanks) and as the chat links
// carry it (percent-encoded UTF-8).
struct NickForms {
  std::vector<std::string_view> shown;
  std::vector<std::string_view> encoded;  // views into `encodedBytes`
  Text encodedBytes;
};

// The nicks are converted to UTF-8 in one call rather than one per cell, zero bytes between
// them. A zero byte is a character of its own, so the conversion of the whole is that of the
// parts, and a nick's conversion ended at its first zero byte anyway (the part before it is
// what the chat link carries).
NickForms nickForms(const std::vector<ItemRecord>& items) {
  NickForms forms;
  forms.shown.resize(items.size());
  forms.encoded.resize(items.size());
  Text joined;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (!items[k].shop_type.empty()) continue;  // the current platform's cells show no nick
    forms.shown[k] = blankTrimmed(items[k].nick);
    joined += forms.shown[k].substr(0, forms.shown[k].find('\0'));
    joined += '\0';
  }
  if (joined.empty()) return forms;
  const Bytes utf8 = ConvertEncoding(joined, "GBK", "UTF-8");
  std::vector<std::size_t> ends;  // where each nick ends in `encodedBytes`
  ends.reserve(items.size());
  forms.encodedBytes.reserve(utf8.size() * 3);
  std::size_t from = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (!items[k].shop_type.empty()) continue;
    const std::size_t zero = utf8.find('\0', from);
    const std::string_view part =
        zero == Bytes::npos ? std::string_view() : std::string_view(utf8).substr(from, zero - from);
    if (zero == Bytes::npos) {
      // The conversion failed as a whole; each nick on its own gets what it always got.
      Text nick(forms.shown[k]);
      forms.encodedBytes += EncodeWholeValue(nick, true);
    } else {
      appendPercentEncoded(forms.encodedBytes, part);
      from = zero + 1;
    }
    ends.push_back(forms.encodedBytes.size());
  }
  std::size_t start = 0;
  std::size_t next = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (!items[k].shop_type.empty()) continue;
    const std::size_t end = ends[next++];
    forms.encoded[k] = std::string_view(forms.encodedBytes).substr(start, end - start);
    start = end;
  }
  return forms;
}

// What a page's values and fixed text come to before escaping, with room for a few escapes: the
// page is built in one buffer that is not grown on the way.
std::size_t pageSizeEstimate(const PageInput& input, const NickForms& nicks) {
  constexpr std::size_t kHead = 870;
  constexpr std::size_t kCellFixedText = 1100;  // the longer cell's fixed text, with its captions
  std::size_t size = kHead + kTail.size();
  for (std::size_t k = 0; k < input.items.size(); ++k) {
    const ItemRecord& item = input.items[k];
    const std::size_t values =
        2 * item.click_url.size() + item.pic_url.size() + 2 * item.title.size() +
        2 * (input.chatBase.size() + nicks.encoded[k].size()) + nicks.shown[k].size() +
        (k < input.badges.size() ? input.badges[k].size() : 0) + item.item_location.size() +
        item.price.size() + item.commission.size() + item.shop_title.size() +
        item.shop_type.size() + item.promotion.size();
    size += kCellFixedText + values + values / 8;
  }
  return size;
}

// The part both cells share: the picture linked to the item, then the linked title. The picture
// service's size suffix differs between the platforms' addresses. An address from an answer
// goes into a link or picture only when it is a web address.
void appendCellTop(PageWriter& out, const ItemRecord& item, bool large, std::string_view largeSuffix) {
  const bool clickIsWeb = isWebAddress(item.click_url);
  out.put(kCellOpening);
  out.put(large ? "220px" : "160px");
  out.put(kCellOpeningTail);
  PageWriter::Mark click;
  if (clickIsWeb) click = out.escapedMarked(item.click_url, true);
  out.put("\" \r\r\ntarget=\"_blank\"><img \r\r\nsrc=\"");
  if (isWebAddress(item.pic_url)) {
    out.escaped(item.pic_url, true);
    out.put(large ? largeSuffix : std::string_view("_160x160.jpg"));
  }
  out.put("\" class=\"b1\"></a></td>\r\n"
         "\t\t\t\t </tr>\r\n"
         "\t\t\t\t</table>\r\n"
         "\t\t\t\t<h2 style=\"line-height: 22px;\"><a \r\r\n"
         "id=\"img_title_1\" \r\r\n"
         "href=\"");
  if (clickIsWeb) out.escapedAgain(click, item.click_url, true);
  out.put("\" \r\r\ntarget=\"_blank\"  class=\"f12gray\" title=\"");
  out.escaped(item.title, true);
  out.put("\">");
  out.title(item.title);
}

// What every designed cell of a page shares beside its item.
struct DesignedCellContext {
  bool rebate;
  DisplayMode mode;
  Text chatBase;  // escaped once for the page; empty when it is no web address
};

// The designed cell: the seller's nick with its chat links, the credit badge.
void appendCell(PageWriter& out, const ItemRecord& item, std::string_view shownNick,
                std::string_view encodedNick, const Text& badge, const DesignedCellContext& cx) {
  const GbkTexts& t = gbkTexts();

  appendCellTop(out, item, cx.mode == DisplayMode::largePictures, "_b.jpg");
  // Chat links: the seller's nick travels as percent-encoded UTF-8, which needs no escaping.
  out.put("</a></h2><h2 style=\"line-height: 22px;\"><a target=\"_blank\" href=\"");
  out.put(cx.chatBase);
  out.put("/msg.ww?v=2&uid=");
  out.put(encodedNick);
  out.put("&s=1\" ><img border=\"0\" src=\"");
  out.put(cx.chatBase);
  out.put("/online.ww?v=2&uid=");
  out.put(encodedNick);
  out.put("&s=1\" alt=\"");
  out.put(t.chatAlt);
  out.put("\" /></a>  <span id=\"img_title_1\" class=\"f12gray\">  ");
  out.escaped(shownNick, false);
  out.put("</a></h2>\r\n"
         "\t\t\t\t<h2 align=\"center\" style=\"line-height: 22px;\"><img src=\"");
  if (isWebAddress(badge)) out.escaped(badge, true);
  out.put("\" border=\"0\" /> <span class=\"style2\">");
  out.escaped(item.item_location, false);
  out.put("</span> </h2><span>");
  out.put(t.price);
  out.put("<span class=\"style3\">");
  out.escaped(item.price, false);
  out.put("</span></strong>  ");
  if (cx.rebate) {
    out.put(t.rebate);
    out.put("<span class=\"style3\">");
    out.escaped(item.commission, false);
    out.put("</span></strong>");
  }
  out.put("</span></div>");
}

// The cell of an item of the current platform, laid out as the designed one. Its answer names
// no seller: the shop stands where the nick stood, without chat links, and a mark of the shop's
// kind where the credit badge stood. The password link carries only the cell's number: the
// program takes the link to share from the items it holds, never from the page.
void appendCurrentCell(PageWriter& out, const ItemRecord& item, std::size_t index, bool rebate,
                       DisplayMode mode) {
  const bool large = mode == DisplayMode::largePictures;
  const GbkTexts& t = gbkTexts();

  appendCellTop(out, item, large, "_220x220.jpg");
  out.put("</a></h2><h2 style=\"line-height: 22px;\"><span class=\"f12gray\">");
  out.escaped(item.shop_title, false);
  out.put("</span></h2>\r\n"
         "\t\t\t\t<h2 align=\"center\" style=\"line-height: 22px;\">"
         "<span style=\"color:#fff;background:#f40;padding:0 3px;font-size:12px;font-weight:normal;\">");
  out.escaped(item.shop_type, false);
  out.put("</span> <span class=\"style2\">");
  out.escaped(item.item_location, false);
  out.put("</span> </h2><span>");
  out.put(t.price);
  out.put("<span class=\"style3\">");
  out.escaped(item.price, false);
  out.put("</span>  ");
  if (!item.promotion.empty()) {
    out.put("<span class=\"style2\">");
    out.escaped(item.promotion, false);
    out.put("</span>  ");
  }
  if (rebate) {
    out.put(t.rebate);
    out.put("<span class=\"style3\">");
    out.escaped(item.commission, false);
    out.put("</span>");
  }
  out.put("</span><h2 style=\"line-height: 22px;\"><a href=\"");
  out.put(taoPasswordLink(index));
  out.put("\" target=\"_blank\" class=\"f12gray\">");
  out.put(t.copyTaoPassword);
  out.put("</a></h2></div>");
}

}  // namespace

Text renderResultPage(const PageInput& input) {
  const NickForms nicks = nickForms(input.items);
  DesignedCellContext cx{input.affiliateNick != kBuiltInNick, input.mode, {}};
  if (isWebAddress(input.chatBase)) appendPageEscaped(cx.chatBase, input.chatBase, true);
  const Text noBadge;
  PageWriter page(pageSizeEstimate(input, nicks));
  appendPageHead(page, input.mode);
  for (std::size_t k = 0; k < input.items.size(); ++k) {
    const ItemRecord& item = input.items[k];
    if (!item.shop_type.empty()) {
      appendCurrentCell(page, item, k, cx.rebate, input.mode);
      continue;
    }
    const Text& badge = k < input.badges.size() ? input.badges[k] : noBadge;
    appendCell(page, item, nicks.shown[k], nicks.encoded[k], badge, cx);
  }
  page.put(kTail);
  return std::move(page).finish();
}

std::optional<std::filesystem::path> resultFolder() { return platform::resultFolder(); }

std::optional<std::filesystem::path> resultPagePath() {
  const std::optional<std::filesystem::path> folder = resultFolder();
  if (!folder) return std::nullopt;
  return *folder / "taobao.html";
}

std::optional<Text> navigationTarget(const std::filesystem::path& path) {
  const std::string utf8 = utf8FromPath(path);
  const Text target = gbkFromUtf8(utf8);
  // A name GBK cannot spell (or bytes that are not UTF-8) would reach the view as another path.
  if (utf8FromGbk(target) != utf8) return std::nullopt;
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
