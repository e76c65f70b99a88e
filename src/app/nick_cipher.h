// The scrambling of the affiliate nick in "configtao.ini".
//
// Each byte b becomes two characters of a 62-character alphabet: with r drawn from 0..5 and
// x = b ^ r, first the character at x % 62, then the one at (x / 62) * 8 + r. The second
// character carries r, so any r decodes.
#pragma once

#include <functional>
#include <string_view>

#include "client/text.h"

namespace pinlan::NickCipher {

inline constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";

// Gives r (0..5) for the next byte.
using DrawR = std::function<int()>;

// The text for the GBK bytes of `nick`, two characters per byte, r drawn by `drawR`. An r outside
// 0..5 is taken modulo 6.
Text encode(std::string_view nick, const DrawR& drawR);

// As above with r drawn as the program draws it: a generator seeded from the millisecond tick
// before every byte, so bytes encoded within one tick share r and the same nick gives different
// texts at different times.
Text encode(std::string_view nick);

// The bytes of a stored text. A pair holding a character outside the alphabet, and a trailing
// single character, give no byte: a damaged file can never put control bytes into the nick.
Bytes decode(std::string_view text);

}  // namespace pinlan::NickCipher
