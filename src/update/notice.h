// The update notice page: which version it announces and whether that calls for an update.
#pragma once

#include <optional>
#include <string_view>

#include "client/text.h"
#include "update/version.h"

namespace pinlan {

// The program's own version; the main window's caption carries the same number.
inline constexpr std::string_view ownVersion = kProgramVersion;

// The version text announced on the notice page: the bytes between the end of "<p>版本号更新"
// and the next "下载链接" after it (both GBK, exact case, found by the GBK-aware text search), taken
// exactly as they stand, blanks and markup included. The page is read up to its first zero
// byte. Nothing when either marker is missing, so a page that was not fetched or carries no
// announcement never reads as a new version.
std::optional<Text> latestVersionIn(std::string_view page);

// Whether `version` can stand inside the file name updateFileName(version) in the program
// directory: not empty, at most 32 bytes, and that name, converted to the file system's UTF-8,
// a plain file name (isPlainFileName: no "/", "\", "..", ":", "<", ">", "\"", "|", "?", "*", no
// control byte). A GBK character whose second byte is 0x5C is therefore fine; a lead byte that
// forms no character with the byte after it becomes "?" and is refused.
bool isSafeVersion(std::string_view version);

// The version to offer the user: the announced one when there is one, it is safe as a file-name
// part, and it differs from `own` byte for byte (no trimming, no ordering: an older number is an
// update too). Nothing otherwise.
std::optional<Text> offeredVersion(std::string_view page, std::string_view own = ownVersion);

}  // namespace pinlan
