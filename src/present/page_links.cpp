#include "present/page_links.h"

#include "client/text.h"

namespace pinlan {

bool mayLeaveThePage(std::string_view address) {
  // The desktop opener takes the address as one argument, but a blank or a line break in it has
  // no business in a link and could be read as a second one further down the line.
  for (const char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  std::string_view rest;
  if (startsWithNoCase(address, "http://")) rest = address.substr(7);
  else if (startsWithNoCase(address, "https://")) rest = address.substr(8);
  else return false;
  // A host must follow: "http:///etc/passwd" names none.
  return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

bool isViewAddress(std::string_view target) {
  const std::size_t colon = target.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  return target.find_first_of("/\\") > colon;
}

namespace {

constexpr std::string_view kTaoPasswordScheme = "pinlan-tpwd:";
// Far above the 40 items of a page or the 100 a current answer may hold; keeps the number from
// overflowing whatever the page says.
constexpr std::size_t kMaxCellIndex = 9999;

}  // namespace

std::string taoPasswordLink(std::size_t index) {
  return std::string(kTaoPasswordScheme) + std::to_string(index);
}

std::optional<std::size_t> taoPasswordLinkIndex(std::string_view address) {
  if (!address.starts_with(kTaoPasswordScheme)) return std::nullopt;
  const std::string_view digits = address.substr(kTaoPasswordScheme.size());
  if (digits.empty() || digits.size() > 4 || (digits.size() > 1 && digits.front() == '0'))
    return std::nullopt;
  std::size_t index = 0;
  for (const char c : digits) {
    if (!isAsciiDigit(c)) return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  if (index > kMaxCellIndex) return std::nullopt;
  return index;
}

}  // namespace pinlan
