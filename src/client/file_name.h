// Whether a name taken from outside (a notice page, "config.ini") may name a file next to the
// program.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pinlan {

// True when `name`, exactly as the file system will receive it (UTF-8 on this system, so after
// any conversion from GBK), is one plain entry of a directory: not empty, not ".", at most 255
// bytes, no "/", "\", "..", ":", "<", ">", "\"", "|", "?", "*" and no control byte (below 0x20,
// or 0x7F).
// The bytes are tested one by one: in UTF-8 no byte of a multi-byte character is below 0x80, so
// none can hide a separator the way a GBK lead byte can. "?" also stands for every character a
// conversion could not carry over, so a name that lost one is refused rather than guessed at.
bool isPlainFileName(std::string_view name);

// The path spelled by `utf8`, the form names take between the program's GBK and the file system:
// the same bytes on Linux, the same characters in the wide form on Windows (never through the
// narrow code page there). On Windows, bytes that are not UTF-8 give "?", a name no file there
// can have.
std::filesystem::path pathFromUtf8(std::string_view utf8);
// The characters of `path` in UTF-8: its bytes on Linux, its wide characters converted on Windows
// ("?" for a path holding a lone surrogate, which no character set can spell).
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace pinlan
