#include "app/settings_files.h"

#include <system_error>

#include "client/encoding.h"
#include "client/file_name.h"
#include "client/file_replace.h"
#include "app/ini_file.h"
#include "app/nick_cipher.h"
#include "app/program_dir.h"
#include "core/platform_choice.h"

namespace pinlan {

std::filesystem::path nickFilePath(const SettingsPlace& place) {
  return place.writePath(kNickFileName);
}

std::filesystem::path configFilePath(const SettingsPlace& place) {
  return place.writePath(kConfigFileName);
}

std::filesystem::path platformFilePath(const SettingsPlace& place) {
  return place.writePath(kPlatformFileName);
}

std::optional<PlatformCredentials> readStoredCredentials(const SettingsPlace& place) {
  const std::optional<Bytes> content = readWholeFile(place.readPath(kPlatformFileName));
  if (!content) return std::nullopt;
  const std::string_view ini = *content;
  PlatformCredentials c{iniValueIn(ini, kPlatformSection, kAppKeyKey),
                        iniValueIn(ini, kPlatformSection, kAppSecretKey),
                        iniValueIn(ini, kPlatformSection, kPidKey)};
  if (firstBadField(c) != CredentialField::none) return std::nullopt;
  return c;
}

bool storeCredentials(const SettingsPlace& place, const PlatformCredentials& c) {
  Text ini;
  const std::pair<std::string_view, const Text&> entries[] = {
      {kAppKeyKey, c.appKey}, {kAppSecretKey, c.appSecret}, {kPidKey, c.pid}};
  for (const auto& [key, value] : entries) ini = withIniValue(ini, kPlatformSection, key, value);
  // The reader trims blanks and a pair of quotes around a value: a value it would change is not
  // stored, or the next start would sign with another secret than the one the user typed.
  for (const auto& [key, value] : entries)
    if (iniValueIn(ini, kPlatformSection, key) != value) return false;
  return place.prepareWrite() && replaceWholeFile(platformFilePath(place), ini);
}

Text badCredentialMessage(CredentialField field) {
  switch (field) {
    case CredentialField::appKey:
      return gbkFromUtf8("AppKey 无效：不能为空，只能是英文字母、数字和符号。");
    case CredentialField::appSecret:
      return gbkFromUtf8("AppSecret 无效：不能为空，只能是英文字母、数字和符号。");
    case CredentialField::pid:
      return gbkFromUtf8("推广位PID 无效：应为 mm_数字_数字_数字 的形式。");
    case CredentialField::none:
      break;
  }
  return Text();
}

bool savePlatformCredentials(Session& session, const SettingsPlace& place,
                             const PlatformCredentials& c,
                             const std::optional<PlatformCredentials>& environment) {
  const CredentialField bad = firstBadField(c);
  if (bad != CredentialField::none) {
    session.controls.messageBox(badCredentialMessage(bad), gbkFromUtf8("信息"));
    return false;
  }
  const bool stored = storeCredentials(place, c);
  switchPlatform(session, platformFor(chooseCredentials(environment, c), session.endpoints));
  if (!stored) {
    session.controls.messageBox(
        gbkFromUtf8("开放平台设置未能保存到 ") + gbkFromUtf8(utf8FromPath(platformFilePath(place))) +
            gbkFromUtf8("，只在本次运行中使用。"),
        gbkFromUtf8("信息"));
  }
  return true;
}

bool clearPlatformCredentials(Session& session, const SettingsPlace& place,
                              const std::optional<PlatformCredentials>& environment) {
  std::error_code error;
  std::filesystem::remove(platformFilePath(place), error);
  // An installed copy cannot delete a file beside itself that it still reads: an empty file in
  // its own folder hides it, and an empty file holds no credentials.
  if (!error && place.readPath(kPlatformFileName) != platformFilePath(place) &&
      !(place.prepareWrite() && replaceWholeFile(platformFilePath(place), ""))) {
    error = std::make_error_code(std::errc::io_error);
  }
  switchPlatform(session,
                 platformFor(chooseCredentials(environment, std::nullopt), session.endpoints));
  if (error) {
    session.controls.messageBox(gbkFromUtf8("开放平台设置未能从 ") +
                                    gbkFromUtf8(utf8FromPath(platformFilePath(place))) +
                                    gbkFromUtf8(" 删除，下次启动时仍会使用。"),
                                gbkFromUtf8("信息"));
    return false;
  }
  return true;
}

void startOnChosenPlatform(Session& session, const SettingsPlace& place,
                           const std::optional<PlatformCredentials>& environment) {
  startOnPlatform(session, platformFor(chooseCredentials(environment,
                                                         readStoredCredentials(place)),
                                       session.endpoints));
}

Text readStoredNick(const SettingsPlace& place) {
  const std::optional<Bytes> content = readWholeFile(place.readPath(kNickFileName));
  return asText(NickCipher::decode(content.value_or(Bytes())));
}

bool storeNick(const SettingsPlace& place, std::string_view nick) {
  // The file carries no hidden mark here: this platform hides files by name only, and renaming
  // it would lose the name other versions look for.
  return place.prepareWrite() &&
         replaceWholeFile(nickFilePath(place), NickCipher::encode(nick));
}

void reportOversizedSettingsFiles(MainControls& controls, const SettingsPlace& place) {
  for (const std::string_view name : {kNickFileName, kConfigFileName, kPlatformFileName}) {
    const std::filesystem::path file = place.readPath(name);
    if (!fileLargerThan(file, kSettingsFileLimit)) continue;
    controls.messageBox(gbkFromUtf8("设置文件 " + utf8FromPath(file.filename()) +
                                    " 大于 64 KB，不是本程序写下的，已忽略。"),
                        gbkFromUtf8("信息"));
  }
}

Text statusLabelText(std::string_view nick) {
  return gbkFromUtf8("淘客佣金返还帐号[") + Text(nick) + "]";
}

void loadAffiliateNick(Session& session, const SettingsPlace& place) {
  const Text nick = readStoredNick(place);
  session.state.with(
      [&](SearchState& s) { s.affiliateNick = nick.empty() ? Text(kBuiltInNick) : nick; });
  if (nick.empty()) return;
  session.controls.setText(Control::StatusLabel, statusLabelText(nick));
  session.controls.show(Control::StatusLabel, true);
}

bool saveAffiliateNick(Session& session, const SettingsPlace& place,
                       std::string_view nick) {
  if (nick.empty()) {
    session.state.with([](SearchState& s) { s.affiliateNick = Text(kBuiltInNick); });
    return true;
  }
  session.state.with([&](SearchState& s) { s.affiliateNick = Text(nick); });
  const bool stored = storeNick(place, nick);
  session.controls.setText(Control::StatusLabel, statusLabelText(nick));
  session.controls.show(Control::StatusLabel, true);
  if (!stored) {
    session.controls.messageBox(
        gbkFromUtf8("淘客帐号未能保存到 ") + gbkFromUtf8(utf8FromPath(nickFilePath(place))) +
            gbkFromUtf8("，下次启动时将使用原来的帐号。"),
        gbkFromUtf8("信息"));
  }
  return stored;
}

void removeOldExecutable(const SettingsPlace& place,
                         const std::filesystem::path& runningExecutable) {
  if (place.installed()) return;
  const std::filesystem::path config = configFilePath(place);
  const Text name = readIniValue(config, kConfigSection, kOldExecutableKey);
  if (name.empty()) return;
  // Checked in the form the file system gets: a GBK lead byte in front of "/" passes a GBK walk
  // and comes out of the conversion as "?/".
  const Text fileName = utf8FromGbk(name);
  if (!isPlainFileName(fileName)) return;
  const std::filesystem::path target = place.programDir() / pathFromUtf8(fileName);
  std::error_code error;
  const bool exists = std::filesystem::exists(target, error);
  if (error) return;
  // The record names this very program when it was started again under its old name: that file
  // is no longer "the old one", and deleting it would take the program away under the user.
  const bool running = exists && !runningExecutable.empty() &&
                       std::filesystem::equivalent(target, runningExecutable, error) && !error;
  if (exists && !running) {
    if (!std::filesystem::is_regular_file(target, error)) return;
    if (!std::filesystem::remove(target, error)) return;  // kept: tried again at the next start
  }
  // Done with: left in place, the record would delete a later file of that name as well.
  writeIniValue(config, kConfigSection, kOldExecutableKey, "");
}

}  // namespace pinlan
