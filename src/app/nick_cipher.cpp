/*
 * Turns a nick into pairs of alphabet characters and back; decode skips unreadable pairs and
 * undoes the encode below.
 */
#include "app/nick_cipher.h"

#include <chrono>
#include <random>

namespace pinlan::NickCipher {

namespace {

int indexOf(char c) {
  const auto at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int tickDraw() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(ms));
  return static_cast<int>(generator() % 6);
}

}  // namespace

Text encode(std::string_view nick, const DrawR& drawR) {
  Text out;
  out.reserve(nick.size() * 2);
  for (const char ch : nick) {
    // drawR may return a negative value; adding 6 before the second modulo keeps r in 0..5, e.g.
    // -7 gives ((-1) + 6) % 6 = 5.
    const int r = ((drawR() % 6) + 6) % 6;
    const int x = static_cast<unsigned char>(ch) ^ r;
    out += kAlphabet[x % 62];
    out += kAlphabet[(x / 62) * 8 + r];
  }
  return out;
}

Text encode(std::string_view nick) { return encode(nick, tickDraw); }

Bytes decode(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int i1 = indexOf(text[i]);
    const int i2 = indexOf(text[i + 1]);
    if (i1 < 0 || i2 < 0) continue;
    const int q = i2 / 8;
    // Worked back: byte 200 with r 3 gives x 203, encoded as indices 17 and 27; here q = 3, r = 3,
    // and (3 * 62 + 17) ^ 3 = 200.
    const int r = i2 - 8 * q;
    out += static_cast<char>(((q * 62 + i1) ^ r) & 0xFF);
  }
  return out;
}

}  // namespace pinlan::NickCipher
