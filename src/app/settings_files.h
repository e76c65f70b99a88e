// The two settings files next to the executable: "configtao.ini" holds the user's affiliate nick
// (scrambled), "config.ini" names an old executable that an update replaced.
#pragma once

#include <filesystem>

#include "core/session.h"
#include "client/text.h"
#include "app/program_dir.h"

namespace pinlan {

std::filesystem::path nickFilePath(const std::filesystem::path& programDir);    // configtao.ini
std::filesystem::path configFilePath(const std::filesystem::path& programDir);  // config.ini

// "config.ini" section and key holding the old executable's file name.
inline constexpr std::string_view kConfigSection = "Lumora";
inline constexpr std::string_view kOldExecutableKey = "gxq";

// The nick stored in "configtao.ini"; empty when the file is missing or decodes to nothing.
Text readStoredNick(const std::filesystem::path& programDir);

// Stores `nick` scrambled as the whole of "configtao.ini". False when it could not be written;
// the old file is then unchanged.
bool storeNick(const std::filesystem::path& programDir, std::string_view nick);

// Start-up: each settings file larger than kSettingsFileLimit is said in a message box. Such a
// file is not one the program wrote, and every read takes it as missing.
void reportOversizedSettingsFiles(MainControls& controls, const std::filesystem::path& programDir);

// The caption of the status label for a personal nick.
Text statusLabelText(std::string_view nick);

// Start-up: the stored nick, when there is one, becomes the session's affiliate nick and is shown
// on the status label; otherwise the built-in nick is used.
void loadAffiliateNick(Session& session, const std::filesystem::path& programDir);

// The account dialog's "更改": a non-empty `nick` becomes the affiliate nick, is stored and shown;
// an empty one brings back the built-in nick for this run and leaves the file alone. A failed
// write is said in a message box (the nick still holds for this run). False when it failed.
bool saveAffiliateNick(Session& session, const std::filesystem::path& programDir,
                       std::string_view nick);

// Deletes the executable that "config.ini" names, when that is a plain file name
// (isPlainFileName, tested after its conversion to the file system's UTF-8) of a regular file in
// the program directory, and is not `runningExecutable` (the same file under any path: the
// running program is never deleted). A name that is not plain deletes nothing: the key must never
// reach outside the program directory. Once nothing of that name is left to delete (deleted now,
// never there, or the running program itself) the key is cleared, so a later file that happens to
// get the name survives; a name kept back (a directory, a failed delete, a refused name) stays.
void removeOldExecutable(const std::filesystem::path& programDir,
                         const std::filesystem::path& runningExecutable = executablePath());

}  // namespace pinlan
