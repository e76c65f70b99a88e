// What a link label makes of the address, colours and face name it is given: the rules that need
// no widget (link_label.h applies them to the widgets).
#pragma once

#include <cstdint>
#include <string_view>

#include "client/text.h"

namespace pinlan {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// A colour given as 0x00BBGGRR; the top byte is ignored.
Rgb rgbFromBgr(std::uint32_t bgr);

// The address a link keeps: blanks (ASCII and full-width) trimmed from both ends.
Text linkTarget(std::string_view url);
// Whether an address is a mail address: it starts with "mailto:" in any case.
bool isMailAddress(std::string_view url);
// The face name as used: cut to at most 31 bytes, never inside a two-byte character.
Text usableFaceName(std::string_view faceName);

}  // namespace pinlan
