// Windows-style INI files ("[section]" lines followed by "key=value" lines), read and written the
// way the platform's profile functions do, for "config.ini". Content is GBK bytes; section and
// key names compare without regard to ASCII case.
#pragma once

#include <filesystem>
#include <string_view>

#include "client/text.h"

namespace pinlan {

// The value of `key` in `section`: blanks around it removed, and one pair of matching quotes
// around the whole value removed. `fallback` when the file, the section or the key is missing.
Text readIniValue(const std::filesystem::path& file, std::string_view section,
                  std::string_view key, std::string_view fallback = {});

// The same, from the file's content rather than the file.
Text iniValueIn(std::string_view content, std::string_view section, std::string_view key,
                std::string_view fallback = {});

// The content with `key` set to `value` in `section`: an existing key line is replaced in place,
// a new key goes after the section's last entry, a new section goes at the end. Lines written
// here end in CR LF; the rest of the content is kept byte for byte.
Text withIniValue(std::string_view content, std::string_view section, std::string_view key,
                  std::string_view value);

// Sets `key` in `section` of `file` (created when missing) through a temporary file renamed into
// place. False when the file could not be written; the old file is then unchanged.
bool writeIniValue(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value);

}  // namespace pinlan
