#include "app/settings_files.h"

#include <system_error>

#include "api/encoding.h"
#include "api/file_replace.h"
#include "app/ini_file.h"
#include "app/nick_cipher.h"

namespace pinlan {

std::filesystem::path nickFilePath(const std::filesystem::path& programDir) {
  return programDir / "configtao.ini";
}

std::filesystem::path configFilePath(const std::filesystem::path& programDir) {
  return programDir / "config.ini";
}

Text readStoredNick(const std::filesystem::path& programDir) {
  return asText(NickCipher::decode(readWholeFile(nickFilePath(programDir)).value_or(Bytes())));
}

bool storeNick(const std::filesystem::path& programDir, std::string_view nick) {
  // The file carries no hidden mark here: this platform hides files by name only, and renaming
  // it would lose the name other versions look for.
  return replaceWholeFile(nickFilePath(programDir), NickCipher::encode(nick));
}

void reportOversizedSettingsFiles(MainControls& controls, const std::filesystem::path& programDir) {
  for (const std::filesystem::path& file : {nickFilePath(programDir), configFilePath(programDir)}) {
    if (!fileLargerThan(file, kSettingsFileLimit)) continue;
    controls.messageBox(gbkFromUtf8("设置文件 " + file.filename().string() +
                                    " 大于 64 KB，不是本程序写下的，已忽略。"),
                        gbkFromUtf8("信息"));
  }
}

Text statusLabelText(std::string_view nick) {
  return gbkFromUtf8("淘客佣金返还帐号[") + Text(nick) + "]";
}

void loadAffiliateNick(Session& session, const std::filesystem::path& programDir) {
  const Text nick = readStoredNick(programDir);
  session.state.with(
      [&](SearchState& s) { s.affiliateNick = nick.empty() ? Text(kBuiltInNick) : nick; });
  if (nick.empty()) return;
  session.controls.setText(Control::StatusLabel, statusLabelText(nick));
  session.controls.show(Control::StatusLabel, true);
}

bool saveAffiliateNick(Session& session, const std::filesystem::path& programDir,
                       std::string_view nick) {
  if (nick.empty()) {
    session.state.with([](SearchState& s) { s.affiliateNick = Text(kBuiltInNick); });
    return true;
  }
  session.state.with([&](SearchState& s) { s.affiliateNick = Text(nick); });
  const bool stored = storeNick(programDir, nick);
  session.controls.setText(Control::StatusLabel, statusLabelText(nick));
  session.controls.show(Control::StatusLabel, true);
  if (!stored) {
    session.controls.messageBox(
        gbkFromUtf8("淘客帐号未能保存到 ") + gbkFromUtf8(nickFilePath(programDir).string()) +
            gbkFromUtf8("，下次启动时将使用原来的帐号。"),
        gbkFromUtf8("信息"));
  }
  return stored;
}

void removeOldExecutable(const std::filesystem::path& programDir) {
  const Text name = readIniValue(configFilePath(programDir), kConfigSection, kOldExecutableKey);
  if (name.empty() || findText(name, "/") > 0 || findText(name, "\\") > 0 ||
      findText(name, "..") > 0)
    return;
  const std::filesystem::path target = programDir / utf8FromGbk(name);
  std::error_code error;
  if (std::filesystem::is_regular_file(target, error)) std::filesystem::remove(target, error);
}

}  // namespace pinlan
