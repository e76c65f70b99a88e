#include "update/update_flow.h"

#include <filesystem>
#include <system_error>

#include "client/encoding.h"
#include "client/file_name.h"
#include "client/http_client.h"
#include "update/download_progress.h"
#include "update/downloader.h"
#include "update/notice.h"

namespace pinlan {

Text updateFileName(std::string_view version) {
  return "Pinlanv." + Text(version) + ".exe";
}

Text packagedUpdateText(std::string_view version) {
  // Short enough for the status label's width with a version of a few bytes.
  return gbkFromUtf8("发现新版本 v") + Text(version) + gbkFromUtf8("，请用软件包管理器更新");
}

UpdateOutcome UpdateChecker(const Endpoints& endpoints, MainControls& controls, UpdateHost& host,
                            const std::atomic<bool>* cancel) {
  const HttpResult notice = HttpClient::Request({.url = endpoints.noticeUrl, .cancel = cancel});
  // A page cut off half-way may still hold both markers, but nothing it says can be trusted.
  if (!notice.succeeded) return UpdateOutcome::noUpdate;
  const std::optional<Text> latest = offeredVersion(notice.body);
  if (!latest) return UpdateOutcome::noUpdate;
  if (cancel && cancel->load()) return UpdateOutcome::noUpdate;
  if (!host.replacesItself()) {
    controls.setText(Control::StatusLabel, packagedUpdateText(*latest));
    controls.show(Control::StatusLabel, true);
    return UpdateOutcome::announced;
  }
  if (!host.askYesNo(gbkFromUtf8("发现新版本是否更新"), gbkFromUtf8("更新提示：")))
    return UpdateOutcome::declined;
  controls.show(Control::StatusLabel, true);
  return runUpdate(endpoints, controls, host, *latest, cancel);
}

UpdateOutcome runUpdate(const Endpoints& endpoints, MainControls& controls, UpdateHost& host,
                        std::string_view latestVersion, const std::atomic<bool>* cancel) {
  if (!isSafeVersion(latestVersion)) return UpdateOutcome::noUpdate;
  const std::filesystem::path directory = host.programDirectory();
  // The version is GBK text from the notice page; this system's file names are UTF-8, and the
  // name is checked again in the form that reaches the file system.
  const Text fileName = utf8FromGbk(updateFileName(latestVersion));
  if (!isPlainFileName(fileName)) return UpdateOutcome::noUpdate;

  const DownloadResult downloaded = Downloader(
      {.url = endpoints.downloadUrl,
       .directory = directory,
       .fileName = fileName,
       .progress = [&controls](const DownloadCounts& counts) { DownloadProgress(controls, counts); },
       .cancel = cancel},
      controls);
  if (downloaded != DownloadResult::ok) {
    // The next attempt starts from nothing anyway; the bytes would only lie about.
    std::error_code ignored;
    std::filesystem::remove(partialFilePath(directory, fileName), ignored);
    return UpdateOutcome::downloadFailed;
  }

  // The new program reads the record at its start, so it must be there before the start. The
  // running name is GBK, the new file's UTF-8: compared in the file system's form, or a
  // non-ASCII name never matches and the new program would be recorded for deletion.
  const Text oldName = host.runningExecutableName();
  const bool recorded = utf8FromGbk(oldName) != fileName && host.recordOldExecutable(oldName);
  if (!host.startProgram(directory / pathFromUtf8(fileName))) {
    if (recorded) host.recordOldExecutable({});
    controls.messageBox(gbkFromUtf8("不能打开本地的文件!"), gbkFromUtf8("信息"));
    return UpdateOutcome::startFailed;
  }
  host.closeMainWindow();
  return UpdateOutcome::started;
}

}  // namespace pinlan
