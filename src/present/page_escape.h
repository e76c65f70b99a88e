// Escaping of the platform's values for where they land in the result page.
#pragma once

#include <cstddef>
#include <string_view>

#include "client/text.h"

namespace pinlan {

// Appends `s` with what could open markup or end an attribute escaped: '<' and '>' as "&lt;"
// and "&gt;", '"' as "&quot;" when `attribute`, and '&' as "&amp;" unless it opens a well-formed
// character or entity reference ("&amp;", "&#34;", "&#x22;"), which is copied as it stands, so a
// reference the platform left in a value still shows as the character it names. Every other
// byte is copied. Under the pair rule of text.h these markup bytes are characters of their own
// wherever they stand: a valid pair is copied whole, and after a stray byte such as 0x80 (which
// the browser shows as the euro sign) the markup byte is still escaped.
void appendPageEscaped(Text& out, std::string_view s, bool attribute);

// Appends a title as page text: escaped as appendPageEscaped outside an attribute, except the
// keyword highlight the platform puts into titles ("<span class=H>" and "</span>"), copied as it
// is so that it still renders.
void appendTitleText(Text& out, std::string_view title);

// The most bytes one byte of a value becomes ('"' in an attribute, as "&quot;").
inline constexpr std::size_t kMaxEscapedLength = 6;

// As appendPageEscaped and appendTitleText, but written from `at` on, where there must be room
// for kMaxEscapedLength bytes per byte of the value; returns where the written text ends. For a
// builder that writes through one pointer into room made beforehand.
char* writePageEscaped(char* at, std::string_view s, bool attribute);
char* writeTitleText(char* at, std::string_view title);

}  // namespace pinlan
