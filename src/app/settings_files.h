// The settings files: "configtao.ini" holds the user's affiliate nick (scrambled), "config.ini"
// names an old executable that an update replaced, "platform.ini" holds the user's own
// open-platform credentials (only when the user saved some). They live where the SettingsPlace
// says: beside the executable, or in the user's config folder for an installed copy. Every read
// takes the place's readPath, every write its writePath after prepareWrite.
#pragma once

#include <filesystem>
#include <optional>

#include "client/platform_credentials.h"
#include "core/session.h"
#include "client/text.h"
#include "app/program_dir.h"
#include "app/settings_place.h"

namespace pinlan {

inline constexpr std::string_view kNickFileName = "configtao.ini";
inline constexpr std::string_view kConfigFileName = "config.ini";
inline constexpr std::string_view kPlatformFileName = "platform.ini";

// Where each file is written (and named in messages).
std::filesystem::path nickFilePath(const SettingsPlace& place);
std::filesystem::path configFilePath(const SettingsPlace& place);
std::filesystem::path platformFilePath(const SettingsPlace& place);

// "platform.ini": one section, one key per credential.
inline constexpr std::string_view kPlatformSection = "OpenPlatform";
inline constexpr std::string_view kAppKeyKey = "AppKey";
inline constexpr std::string_view kAppSecretKey = "AppSecret";
inline constexpr std::string_view kPidKey = "Pid";

// "config.ini" section and key holding the old executable's file name.
inline constexpr std::string_view kConfigSection = "Lumora";
inline constexpr std::string_view kOldExecutableKey = "gxq";

// The nick stored in "configtao.ini"; empty when the file is missing or decodes to nothing.
Text readStoredNick(const SettingsPlace& place);

// Stores `nick` scrambled as the whole of "configtao.ini". False when it could not be written;
// the old file is then unchanged.
bool storeNick(const SettingsPlace& place, std::string_view nick);

// The credentials stored in "platform.ini"; nothing when the file is missing, too large, or any
// of the three is missing or unusable (firstBadField).
std::optional<PlatformCredentials> readStoredCredentials(const SettingsPlace& place);

// Stores the three as the whole of "platform.ini", created 0600 (it holds the secret). False when
// it could not be written, or a value would not read back as it is; the old file is then
// unchanged.
bool storeCredentials(const SettingsPlace& place, const PlatformCredentials& c);

// The message for a credential the platform dialog cannot take, naming the field (GBK).
Text badCredentialMessage(CredentialField field);

// The platform dialog's "保存": credentials that cannot be used (firstBadField) get a message
// box naming the first bad field, and nothing is stored or changed; otherwise they are stored
// and the session switches to the platform the credentials now in force choose (those of the
// environment, when it has all three, go first; see chooseCredentials). A failed write is said in
// a message box, and the credentials still hold for this run. False when nothing was taken.
bool savePlatformCredentials(Session& session, const SettingsPlace& place,
                             const PlatformCredentials& c,
                             const std::optional<PlatformCredentials>& environment);

// The platform dialog's "清除": "platform.ini" is deleted and the session switches to the
// platform the environment's credentials choose, else the designed one. A file that could not be
// deleted is said in a message box. False then.
bool clearPlatformCredentials(Session& session, const SettingsPlace& place,
                              const std::optional<PlatformCredentials>& environment);

// Start-up, once the controls are bound and before any job: the session on the platform the
// environment's or the stored credentials choose (startOnPlatform).
void startOnChosenPlatform(Session& session, const SettingsPlace& place,
                           const std::optional<PlatformCredentials>& environment);

// Start-up: each settings file larger than kSettingsFileLimit is said in a message box. Such a
// file is not one the program wrote, and every read takes it as missing.
void reportOversizedSettingsFiles(MainControls& controls, const SettingsPlace& place);

// The caption of the status label for a personal nick.
Text statusLabelText(std::string_view nick);

// Start-up: the stored nick, when there is one, becomes the session's affiliate nick and is shown
// on the status label; otherwise the built-in nick is used.
void loadAffiliateNick(Session& session, const SettingsPlace& place);

// The account dialog's "更改": a non-empty `nick` becomes the affiliate nick, is stored and shown;
// an empty one brings back the built-in nick for this run and leaves the file alone. A failed
// write is said in a message box (the nick still holds for this run). False when it failed.
bool saveAffiliateNick(Session& session, const SettingsPlace& place,
                       std::string_view nick);

// A copy that is not installed: deletes the executable that "config.ini" names, when that is a plain file name
// (isPlainFileName, tested after its conversion to the file system's UTF-8) of a regular file in
// the program directory, and is not `runningExecutable` (the same file under any path: the
// running program is never deleted). A name that is not plain deletes nothing: the key must never
// reach outside the program directory. Once nothing of that name is left to delete (deleted now,
// never there, or the running program itself) the key is cleared, so a later file that happens to
// get the name survives; a name kept back (a directory, a failed delete, a refused name) stays.
// An installed copy deletes nothing: its folder belongs to the package manager, and it never
// replaces itself, so no record of its own can be there.
void removeOldExecutable(const SettingsPlace& place,
                         const std::filesystem::path& runningExecutable = executablePath());

}  // namespace pinlan
