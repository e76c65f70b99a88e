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

}  // namespace pinlan
