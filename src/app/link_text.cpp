/*
 * Widget-free rules for link labels: unpacking a colour, trimming an address, detecting a mailto
 * address, and cutting a face name down to its byte limit.
 */
#include "app/link_text.h"

namespace pinlan {

Rgb rgbFromBgr(std::uint32_t bgr) {
  return {static_cast<std::uint8_t>(bgr & 0xFF), static_cast<std::uint8_t>((bgr >> 8) & 0xFF),
          static_cast<std::uint8_t>((bgr >> 16) & 0xFF)};
}

Text linkTarget(std::string_view url) { return trimBlanks(url); }

bool isMailAddress(std::string_view url) {
  constexpr std::string_view mailto = "mailto:";
  return url.size() >= mailto.size() && equalsNoCase(url.substr(0, mailto.size()), mailto);
}

// Steps through whole characters using charLength and stops before any character that would end
// past byte 31. For example, 30 bytes followed by a two-byte character keeps only the first 30
// bytes.
Text usableFaceName(std::string_view faceName) {
  std::size_t end = 0;
  while (end < faceName.size()) {
    const std::size_t next = end + charLength(faceName, end);
    if (next > 31) break;
    end = next;
  }
  return Text(faceName.substr(0, end));
}

}  // namespace pinlan
