// The folder the result page is written to: a temporary folder only this user can write, which is
// found or made differently on each system.
#pragma once

#include <filesystem>
#include <optional>

namespace pinlan::platform {

// Linux: $XDG_RUNTIME_DIR when it is set and such a folder; otherwise "pinlan-<uid>" under
// $TMPDIR (or /tmp), created 0700 when it is missing. Nothing when neither will do: a folder of
// that name that is a link, another user's, or open to group or others is not used, and not
// changed either.
// Windows: "Pinlan" in the user's own temporary folder (GetTempPathW: %TMP%, %TEMP% or the
// profile's), which only the user and the system can write; created when missing. Nothing when
// that name stands for anything but a plain folder (a file, a link or junction), which is not
// used, and not changed either.
std::optional<std::filesystem::path> resultFolder();

}  // namespace pinlan::platform
