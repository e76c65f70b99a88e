// Whole-file reads and atomic replacements: the settings files and the result page.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "client/text.h"

namespace pinlan {

// The most a settings file may hold. Real ones hold a few dozen bytes; a larger file is not one
// the program wrote, and reading it whole would hold up the start.
inline constexpr std::size_t kSettingsFileLimit = 64 * 1024;

// The whole content of `path`, read only as far as `limit` bytes. nullopt when it cannot be read
// (a missing file among others) or holds more than `limit` bytes.
std::optional<Bytes> readWholeFile(const std::filesystem::path& path,
                                   std::size_t limit = kSettingsFileLimit);

// True when `path` is a file holding more than `limit` bytes.
bool fileLargerThan(const std::filesystem::path& path, std::size_t limit);

// Writes all of `content` to the descriptor, going on after short writes and interrupted ones.
// False on the first write that fails or takes nothing.
bool writeAll(int fd, std::string_view content);

// Replaces the content of `path` with `content`: written to a temporary file in the same
// directory, then renamed over the old file, so a failure at any point leaves the old content in
// place. The temporary file gets a name no one can guess and is created exclusively, never
// through a link planted in the directory; a link at `path` itself is replaced, not followed.
// The new file is the owner's alone (0600), whatever the umask and the old file's mode; on
// Windows it takes the access its folder passes on (beside the program, the folder's; in the
// user's profile, the user's alone).
// `flushed` has the content reach the disk before the rename (settings, which must survive a
// crash whole); a file rewritten all the time anyway can go without. False when the new content
// could not be put in place.
bool replaceWholeFile(const std::filesystem::path& path, std::string_view content,
                      bool flushed = true);

}  // namespace pinlan
