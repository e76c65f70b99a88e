// The self-update: the notice check at start-up and, when the user agrees, the download of the
// new version, the hand-over to it and the close of this one.
#pragma once

#include <atomic>
#include <string_view>

#include "client/endpoints.h"
#include "client/text.h"
#include "core/main_controls.h"
#include "update/update_host.h"

namespace pinlan {

// How one check ended.
enum class UpdateOutcome {
  noUpdate,        // no new version announced, or none that can be used (nothing asked)
  announced,       // a copy that does not replace itself said so on the status label
  declined,        // the user answered No
  downloadFailed,  // the download's message has been shown; the program runs on
  startFailed,     // downloaded, but the new program did not start; the program runs on
  started,         // the new program runs and the main window has been asked to close
};

// The new version's file name: "Pinlanv." + version + ".exe".
Text updateFileName(std::string_view version);

// The check, run once on a job thread of its own by a start that found an earlier result page.
// Reads the notice page at `endpoints.noticeUrl` (one GET, default time-out). A page
// that did not arrive whole, lacks a marker, or announces no usable version different from
// ownVersion ends the check silently (offeredVersion()). A host that does not replace itself
// (an installed copy) is then only told: packagedUpdateText() on the status label, shown,
// nothing asked and nothing downloaded. Otherwise asks "发现新版本是否更新"
// under "更新提示：" with Yes and No; on Yes shows the status label (keeping its caption) and runs
// runUpdate() with the announced version on this thread.
//
// `cancel`, when given, is the program's signal that it is closing: the check then ends at the
// next opportunity without asking or showing anything.
// The status label's caption for an installed copy that a newer version is announced for (GBK):
// it names the version and sends the user to the package manager.
Text packagedUpdateText(std::string_view version);

UpdateOutcome UpdateChecker(const Endpoints& endpoints, MainControls& controls, UpdateHost& host,
                            const std::atomic<bool>* cancel = nullptr);

// The update to `latestVersion`, on the calling thread:
// 1. downloads `endpoints.downloadUrl` into updateFileName(latestVersion) in the
//    program directory, the progress text on the status label after every chunk (Downloader,
//    DownloadProgress); a failed download has shown its message and ends the update here with
//    no file left from it (the partial file is removed too: an update never resumes);
// 2. records the running executable's name under "gxq", so the next start removes it (unless
//    the new file has the very same name: that file is now the new program);
// 3. starts the new file; should that fail, the record is cleared again (the old program must
//    not delete itself at its next start) and "不能打开本地的文件!" is shown under "信息";
// 4. asks the main window to close.
// A version isSafeVersion() refuses does nothing (noUpdate).
UpdateOutcome runUpdate(const Endpoints& endpoints, MainControls& controls, UpdateHost& host,
                        std::string_view latestVersion, const std::atomic<bool>* cancel = nullptr);

}  // namespace pinlan
