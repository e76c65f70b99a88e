// Fetching one URL into one file next to the program, with an optional resume from a byte
// offset: the download of a new version.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/main_controls.h"
#include "client/text.h"
#include "update/download_progress.h"

namespace pinlan {

// The largest file a download writes: many times any build of the program, and a bound on what
// a broken or hostile server can put on the user's disk.
inline constexpr std::int64_t kMaxDownloadBytes = 512LL * 1024 * 1024;

struct DownloadRequest {
  Text url{};                            // http:// or https://
  std::filesystem::path directory{};     // where the file goes
  Text fileName{};                       // the file's name in `directory`, in UTF-8
  std::function<void(const DownloadCounts&)> progress{};  // after every chunk; may be empty
  std::int64_t resumeOffset = 0;         // with `resume`: bytes already held, asked from here on
  bool resume = false;
  int timeoutSeconds = 0;                // inactivity time-out; 0 = 30 s
  // Set by the caller to abandon the download; through HttpClient::cancel() it is seen at once.
  const std::atomic<bool>* cancel = nullptr;
  std::int64_t maxBytes = kMaxDownloadBytes;  // the file's size cap, resumed bytes included
};

enum class DownloadResult {
  ok,
  connectionError,  // no transfer could be set up               "Internet连接错误!"
  urlNotOpened,     // no answer, not 200 (206 when resuming), or   "不能打开该URL!"
                    // no Content-Length, or one past the cap
  fileNotOpened,    // the local file could not be made or kept   "不能打开本地的文件!"
  readError,        // the body broke off, came short, or decoded  "读文件出错!"
                    // past the cap
  cancelled,        // the cancel flag was set: no message
};

// The message a failure shows (GBK), under the title "信息"; empty for `ok` and `cancelled`.
Text downloadFailureMessage(DownloadResult result);

// The request header block, lines separated by CR LF with none after the last:
//   Accept: */*
//   Accept-Language: zh-cn
//   Accept-Encoding: gzip, deflate
//   User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)
// and with `resume` one more line "Range:bytes=" + offset + "-" (no space after the colon).
Text downloadHeaders(bool resume, std::int64_t offset);

// Where the bytes of a download collect until it is complete: the file name + ".part", in the
// same directory so the final rename never crosses file systems.
std::filesystem::path partialFilePath(const std::filesystem::path& directory,
                                      std::string_view fileName);

// Runs the download on the calling thread and returns when it has ended. Every failure except a
// cancel is also shown as a message box titled "信息" through `controls`.
//
// On the wire: a GET carrying the lines of downloadHeaders() and "Pragma: no-cache" and
// "Cache-Control: no-cache" (nothing here keeps a cache, so those two are what bypasses one on
// the way); the block's User-Agent is the only one sent. The body is asked for in the encodings
// the block names and stored decoded. Redirects are followed. Proxies come from the environment
// (http_proxy, https_proxy, no_proxy), libcurl's standing rule, as the system's configured proxy.
//
// The body goes into partialFilePath() in chunks of at most 10240 bytes, each followed by a call
// of `progress` with the Content-Length as total, the file position, the
// milliseconds since the answer's headers arrived (never 0) and the bytes of this download.
// Without resume the partial file starts empty. With resume it must already hold at least
// `resumeOffset` bytes (an earlier download that broke off leaves them there); longer, it is cut
// to that length, the server is asked from that offset on and the answer appended.
//
// Success means: the answer was 200 (206 with resume) with a Content-Length that, added to the
// bytes a resume holds, stays within `maxBytes`, every body byte it announced arrived, the file
// never grew past `maxBytes`, and the partial file was written out and renamed to `fileName`,
// replacing any file of that name. Nothing else is ever left under `fileName`. A wrong status, a
// missing length or one past the cap leave the partial file untouched; a file that grew past the
// cap is deleted; a body that breaks off, a time-out or a cancel leave the bytes that arrived in
// it, ready for a resume. The time-out ends a silent server within a few milliseconds of its
// limit.
DownloadResult Downloader(const DownloadRequest& request, MainControls& controls);

}  // namespace pinlan
