#include "present/page_links.h"

namespace pinlan {

namespace {

bool startsNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool mayLeaveThePage(std::string_view address) {
  // The desktop opener takes the address as one argument, but a blank or a line break in it has
  // no business in a link and could be read as a second one further down the line.
  for (const char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  std::string_view rest;
  if (startsNoCase(address, "http://")) rest = address.substr(7);
  else if (startsNoCase(address, "https://")) rest = address.substr(8);
  else return false;
  // A host must follow: "http:///etc/passwd" names none.
  return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

}  // namespace pinlan
