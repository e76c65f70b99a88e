#include "update/downloader.h"

#include <system_error>

#include "client/encoding.h"
#include "client/file_name.h"
#include "client/file_replace.h"
#include "client/http_client.h"
#include "client/platform/files.h"

namespace pinlan {

namespace {

constexpr long kChunkBytes = 10240;
constexpr int kDefaultTimeoutSeconds = 30;

// The partial file and what the download has decided about it while the exchange runs.
struct Transfer {
  const DownloadRequest* request = nullptr;
  std::filesystem::path partial;
  long expectedStatus = 200;
  int fd = -1;
  DownloadResult failure = DownloadResult::ok;  // set where the download stopped the exchange
  std::int64_t position = 0;
};

// Opens the partial file as the download needs it; the file position ends up where the body's
// first byte belongs.
bool openPartial(Transfer& t) {
  const DownloadRequest& r = *t.request;
  const bool resuming = r.resume;
  if (resuming && r.resumeOffset < 0) return false;
  // Bytes before a non-zero offset must already be there: a fresh file would miss them and the
  // result would be no copy of anything.
  const bool create = !resuming || r.resumeOffset == 0;
  const int fd = platform::openForWriting(t.partial, create, !resuming);
  if (fd < 0) return false;
  if (resuming) {
    // A longer file holds bytes past the offset from some other answer; the server's bytes
    // from the offset on replace them.
    const std::optional<std::int64_t> size = platform::fileSize(fd);
    if (!size || *size < r.resumeOffset ||
        (*size > r.resumeOffset && !platform::truncateFile(fd, r.resumeOffset)) ||
        !platform::seekToEnd(fd)) {
      platform::closeFile(fd);
      return false;
    }
  }
  t.fd = fd;
  t.position = resuming ? r.resumeOffset : 0;
  return true;
}

// Flushed to the disk before the rename, so a crash can never leave a name that looks complete
// over bytes that never arrived.
bool finishPartial(Transfer& t) {
  const bool synced = platform::flushToDisk(t.fd);
  const bool closed = platform::closeFile(t.fd);
  t.fd = -1;
  return synced && closed;
}

void dropPartialHandle(Transfer& t) {
  if (t.fd >= 0) platform::closeFile(t.fd);
  t.fd = -1;
}

std::int64_t heldBytes(const DownloadRequest& request) {
  return request.resume ? request.resumeOffset : 0;
}

// The answer counts as opened once it is judged whole, before its first body byte: only its
// status and length decide whether the local file is touched at all. Without a length the
// download could not tell a whole program from one cut off by a dropped connection, nor stop an
// endless answer before it has filled the disk.
bool openAnswer(Transfer& t, const HttpAnswerHead& head) {
  const bool lengthFits =
      head.announced >= 0 && head.announced <= t.request->maxBytes - heldBytes(*t.request);
  if (head.status != t.expectedStatus || !lengthFits) {
    t.failure = DownloadResult::urlNotOpened;
    return false;
  }
  if (!openPartial(t)) {
    t.failure = DownloadResult::fileNotOpened;
    return false;
  }
  return true;
}

bool writePiece(Transfer& t, std::string_view piece) {
  if (!writeAll(t.fd, piece)) {
    t.failure = DownloadResult::fileNotOpened;
    return false;
  }
  t.position += static_cast<std::int64_t>(piece.size());
  return true;
}

// The request block as extra lines of the exchange; the HTTP layer sends its Accept-Encoding
// through libcurl, which decodes what the server encodes: a compressed body written out as it
// came would be no program.
HttpRequest exchangeFor(const DownloadRequest& request, Transfer& t) {
  HttpRequest http;
  http.url = request.url;
  http.extraHeaders = downloadHeaders(request.resume, request.resumeOffset) +
                      "\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n";
  http.defaultHeaders = false;
  http.proxyFromEnvironment = true;
  http.timeoutSeconds = request.timeoutSeconds > 0 ? request.timeoutSeconds : kDefaultTimeoutSeconds;
  http.cancel = request.cancel;
  // The cap holds for the file: an answer that announces more than the file may still take is
  // refused as its headers arrive, and a body that decodes past it is stopped there.
  const std::int64_t room = request.maxBytes - heldBytes(request);
  http.maxBodyBytes = room > 0 ? static_cast<std::size_t>(room) : 0;
  http.chunkBytes = kChunkBytes;
  http.checkAnswer = [&t](const HttpAnswerHead& head) { return openAnswer(t, head); };
  http.sink = [&t](std::string_view piece) { return writePiece(t, piece); };
  http.progress = [&t](const HttpProgress& p) {
    if (!t.request->progress) return;
    t.request->progress({p.announced > 0 ? p.announced : 0, t.position,
                         elapsedMillis(p.sinceHead), p.received});
  };
  return http;
}

DownloadResult transfer(const DownloadRequest& request) {
  Transfer t;
  t.request = &request;
  t.partial = partialFilePath(request.directory, request.fileName);
  t.expectedStatus = request.resume ? 206 : 200;

  const HttpResult r = HttpClient::Request(exchangeFor(request, t));
  if (r.failure == HttpFailure::notSent) return DownloadResult::connectionError;
  if (r.failure == HttpFailure::cancelled) {
    dropPartialHandle(t);
    return DownloadResult::cancelled;
  }
  if (t.failure != DownloadResult::ok) {
    dropPartialHandle(t);
    return t.failure;
  }
  if (r.failure == HttpFailure::tooLarge) {
    // Announced past the cap, it was refused before the file was touched; decoded past it, the
    // bytes in the file are no use to a resume.
    if (t.fd < 0) return DownloadResult::urlNotOpened;
    dropPartialHandle(t);
    std::error_code ignored;
    std::filesystem::remove(t.partial, ignored);
    return DownloadResult::readError;
  }
  if (r.head.status != t.expectedStatus) {
    dropPartialHandle(t);
    return DownloadResult::urlNotOpened;
  }
  if (!r.succeeded) {
    dropPartialHandle(t);
    return DownloadResult::readError;
  }
  // libcurl already refuses a body shorter than announced; the count it keeps is of the bytes as
  // they came, before any decoding, which is what Content-Length counts.
  if (r.head.announced >= 0 && r.wireBytes != r.head.announced) {
    dropPartialHandle(t);
    return DownloadResult::readError;
  }
  if (!finishPartial(t)) return DownloadResult::fileNotOpened;
  return platform::replaceFile(t.partial, request.directory / pathFromUtf8(request.fileName))
             ? DownloadResult::ok
             : DownloadResult::fileNotOpened;
}

}  // namespace

Text downloadFailureMessage(DownloadResult result) {
  switch (result) {
    case DownloadResult::connectionError: return gbkFromUtf8("Internet连接错误!");
    case DownloadResult::urlNotOpened: return gbkFromUtf8("不能打开该URL!");
    case DownloadResult::fileNotOpened: return gbkFromUtf8("不能打开本地的文件!");
    case DownloadResult::readError: return gbkFromUtf8("读文件出错!");
    case DownloadResult::ok:
    case DownloadResult::cancelled: break;
  }
  return {};
}

Text downloadHeaders(bool resume, std::int64_t offset) {
  Text block =
      "Accept: */*\r\n"
      "Accept-Language: zh-cn\r\n"
      "Accept-Encoding: gzip, deflate\r\n"
      "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)";
  if (resume) block.append("\r\nRange:bytes=").append(decimal(offset)).append("-");
  return block;
}

std::filesystem::path partialFilePath(const std::filesystem::path& directory,
                                      std::string_view fileName) {
  return directory / pathFromUtf8(Text(fileName) + ".part");
}

DownloadResult Downloader(const DownloadRequest& request, MainControls& controls) {
  const DownloadResult result = transfer(request);
  const Text message = downloadFailureMessage(result);
  if (!message.empty()) controls.messageBox(message, gbkFromUtf8("信息"));
  return result;
}

}  // namespace pinlan
