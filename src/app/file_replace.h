// Whole-file reads and replacements for the settings files.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "api/text.h"

namespace pinlan {

// The whole content of `path`; nullopt when it cannot be read (a missing file among others).
std::optional<Bytes> readWholeFile(const std::filesystem::path& path);

// Replaces the content of `path` with `content`: written to a temporary file in the same
// directory, flushed, then renamed over the old file, so a failure at any point leaves the old
// content in place. False when the new content could not be put in place.
bool replaceWholeFile(const std::filesystem::path& path, std::string_view content);

}  // namespace pinlan
