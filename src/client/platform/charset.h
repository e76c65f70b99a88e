// Character-set conversion by the system's own converter (iconv on Linux, the code-page
// functions on Windows), and the rule both follow for what they refuse. encoding.cpp puts the
// program's GBK pair rule in front of either, so the two give the same bytes for the same input.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "client/text.h"

namespace pinlan::platform {

enum class Charset { utf8, gbk, other };

// Which of the program's two sets `name` names ("UTF-8", "GBK" and their usual aliases, in any
// case); `other` for every other name. Shared by both platforms (encoding.cpp).
Charset charsetOf(const char* name);

// How many bytes at the start of `rest` (never empty) one refused character of `source` takes,
// each such character giving one "?". UTF-8: a well-formed sequence, or a well-formed start of one
// that the input ends in, is skipped whole; any other byte alone, so conversion picks up at the
// next plausible start. GBK: a valid pair (text.h) whole, any other byte alone. Other sets: one
// byte. Shared by both platforms (encoding.cpp).
std::size_t refusedLength(std::string_view rest, Charset source);

// `bytes` (not empty) converted from `from` to `to`, each character the source does not hold
// validly or the target lacks written as one "?" (its length by refusedLength) and the rest kept.
// Between GBK and UTF-8 a private-use character (U+E000-U+F8FF) is refused too: glibc's GBK has
// none, code page 936 puts GBK's user-defined areas there. nullopt when a set is unknown here or
// the converter fails. Linux knows every iconv name; Windows knows only UTF-8 and GBK (code page
// 936).
std::optional<Bytes> convertCharset(std::string_view bytes, const char* from, const char* to);

}  // namespace pinlan::platform
