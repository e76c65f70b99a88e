#include "update/downloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "client/curl_session.h"
#include "client/encoding.h"
#include "client/url_split.h"

namespace pinlan {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunkBytes = 10240;
constexpr long kDefaultTimeoutSeconds = 30;
constexpr std::string_view kEncodingHeader = "Accept-Encoding:";

// What the transfer callbacks share with the download while the transfer runs.
struct Transfer {
  CURL* handle = nullptr;
  const DownloadRequest* request = nullptr;
  std::filesystem::path partial;
  long expectedStatus = 200;
  int fd = -1;
  DownloadResult failure = DownloadResult::ok;  // set by a callback that stopped the transfer
  bool tooLarge = false;  // the bytes went past the cap: the partial file is no use to a resume
  std::int64_t total = 0;
  std::int64_t position = 0;
  std::int64_t received = 0;
  Clock::time_point start;
  Clock::time_point lastActivity;
};

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && findTextNoCase(s.substr(0, prefix.size()), prefix) == 1;
}

// Opens the partial file as the download needs it; the file position ends up where the body's
// first byte belongs.
bool openPartial(Transfer& t) {
  const DownloadRequest& r = *t.request;
  const bool resuming = r.resume;
  if (resuming && r.resumeOffset < 0) return false;
  int flags = O_WRONLY | O_CLOEXEC;
  if (!resuming) flags |= O_CREAT | O_TRUNC;
  // Bytes before a non-zero offset must already be there: a fresh file would miss them and the
  // result would be no copy of anything.
  if (resuming && r.resumeOffset == 0) flags |= O_CREAT;
  const int fd = ::open(t.partial.c_str(), flags, 0644);
  if (fd < 0) return false;
  if (resuming) {
    struct stat st {};
    // A longer file holds bytes past the offset from some other answer; the server's bytes
    // from the offset on replace them.
    if (::fstat(fd, &st) != 0 || st.st_size < r.resumeOffset ||
        (st.st_size > r.resumeOffset && ::ftruncate(fd, r.resumeOffset) != 0) ||
        ::lseek(fd, 0, SEEK_END) < 0) {
      ::close(fd);
      return false;
    }
  }
  t.fd = fd;
  t.position = resuming ? r.resumeOffset : 0;
  return true;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Flushed to the disk before the rename, so a crash can never leave a name that looks complete
// over bytes that never arrived.
bool finishPartial(Transfer& t) {
  const bool synced = ::fsync(t.fd) == 0;
  const bool closed = ::close(t.fd) == 0;
  t.fd = -1;
  return synced && closed;
}

void dropPartialHandle(Transfer& t) {
  if (t.fd >= 0) ::close(t.fd);
  t.fd = -1;
}

// Whether the answer says how long it is, and that length, with the bytes a resume already holds,
// stays within the cap. Without a length the download could not tell a whole program from one
// cut off by a dropped connection, nor stop an endless answer before it has filled the disk.
bool announcesAcceptableLength(const Transfer& t) {
  curl_off_t length = -1;
  curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  const std::int64_t held = t.request->resume ? t.request->resumeOffset : 0;
  return length >= 0 && static_cast<std::int64_t>(length) <= t.request->maxBytes - held;
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  t->lastActivity = Clock::now();
  // Every response of the exchange ends its header block with an empty line; the reading of
  // the body starts after the last one.
  if (line == "\r\n" || line == "\n") t->start = t->lastActivity;
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (t->fd < 0) {
    // The first body byte is where the answer counts as opened: only its status decides
    // whether the local file is touched at all.
    long status = 0;
    curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != t->expectedStatus || !announcesAcceptableLength(*t)) {
      t->failure = DownloadResult::urlNotOpened;
      return CURL_WRITEFUNC_ERROR;
    }
    if (!openPartial(*t)) {
      t->failure = DownloadResult::fileNotOpened;
      return CURL_WRITEFUNC_ERROR;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    t->total = length > 0 ? static_cast<std::int64_t>(length) : 0;
  }
  // Decoding can make many more bytes than the length announced; the cap holds for the file.
  if (static_cast<std::int64_t>(bytes) > t->request->maxBytes - t->position) {
    t->failure = DownloadResult::readError;
    t->tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // libcurl may hand over more than one chunk at a time (decoded bodies do); the display
  // advances per chunk all the same.
  for (size_t done = 0; done < bytes;) {
    const size_t n = std::min(kChunkBytes, bytes - done);
    if (!writeAll(t->fd, data + done, n)) {
      t->failure = DownloadResult::fileNotOpened;
      return CURL_WRITEFUNC_ERROR;
    }
    done += n;
    t->position += static_cast<std::int64_t>(n);
    t->received += static_cast<std::int64_t>(n);
    const Clock::time_point now = Clock::now();
    t->lastActivity = now;
    if (t->request->progress)
      t->request->progress({t->total, t->position, elapsedMillis(t->start, now), t->received});
  }
  return bytes;
}

// The block's lines as libcurl takes them. Accept-Encoding goes through libcurl's own option,
// which sends the same line and also decodes what the server encodes: a compressed body written
// out as it came would be no program.
bool applyHeaders(CurlEasy& easy, std::string_view block) {
  bool ok = true;
  while (!block.empty()) {
    const std::size_t end = block.find("\r\n");
    const std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
    if (startsWithNoCase(line, kEncodingHeader)) {
      const Text value = trimBlanks(line.substr(kEncodingHeader.size()));
      ok = ok && curl_easy_setopt(easy.get(), CURLOPT_ACCEPT_ENCODING, value.c_str()) == CURLE_OK;
    } else if (!line.empty()) {
      ok = ok && easy.addHeader(Text(line).c_str());
    }
  }
  return ok && easy.addHeader("Pragma: no-cache") && easy.addHeader("Cache-Control: no-cache");
}

DownloadResult transfer(const DownloadRequest& request) {
  if (request.cancel && request.cancel->load()) return DownloadResult::cancelled;
  CurlEasy easy;
  if (!easy) return DownloadResult::connectionError;
  CURL* h = easy.get();

  const Text url = escapeUrlBytes(request.url);
  if (!applyHeaders(easy, downloadHeaders(request.resume, request.resumeOffset)))
    return DownloadResult::connectionError;

  const long timeoutMs =
      (request.timeoutSeconds > 0 ? request.timeoutSeconds : kDefaultTimeoutSeconds) * 1000L;
  Transfer t;
  t.handle = h;
  t.request = &request;
  t.partial = partialFilePath(request.directory, request.fileName);
  t.expectedStatus = request.resume ? 206 : 200;

  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_DEFAULT_PROTOCOL, "http");
  set(CURLOPT_HTTPHEADER, easy.headers());
  set(CURLOPT_COOKIEFILE, "");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_BUFFERSIZE, static_cast<long>(kChunkBytes));
  // An answer that announces more than the file may still take is refused as its headers arrive,
  // not only once its first bytes do.
  const std::int64_t room = request.maxBytes - (request.resume ? request.resumeOffset : 0);
  if (room > 0) set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(room));
  set(CURLOPT_WRITEFUNCTION, onBody);
  set(CURLOPT_WRITEDATA, &t);
  set(CURLOPT_HEADERFUNCTION, onHeaderLine);
  set(CURLOPT_HEADERDATA, &t);
  if (!ok) return DownloadResult::connectionError;

  // libcurl's own low-speed limit averages over its window; this clock restarts on every piece,
  // so a slow download is fine and a silent one is not.
  t.start = t.lastActivity = Clock::now();
  const CURLcode code =
      performWatched(h, t.lastActivity, std::chrono::milliseconds(timeoutMs), request.cancel);

  if (code == CURLE_ABORTED_BY_CALLBACK && request.cancel && request.cancel->load()) {
    dropPartialHandle(t);
    return DownloadResult::cancelled;
  }
  if (t.failure != DownloadResult::ok) {
    dropPartialHandle(t);
    if (t.tooLarge) {
      std::error_code ignored;
      std::filesystem::remove(t.partial, ignored);
    }
    return t.failure;
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status != t.expectedStatus) {
    dropPartialHandle(t);
    return DownloadResult::urlNotOpened;
  }
  if (code == CURLE_FILESIZE_EXCEEDED) {
    dropPartialHandle(t);
    return DownloadResult::urlNotOpened;
  }
  if (code != CURLE_OK) {
    dropPartialHandle(t);
    return DownloadResult::readError;
  }
  // An empty body never reached the write callback.
  if (t.fd < 0 && !announcesAcceptableLength(t)) return DownloadResult::urlNotOpened;
  if (t.fd < 0 && !openPartial(t)) return DownloadResult::fileNotOpened;
  // libcurl already refuses a body shorter than announced; the count it keeps is of the bytes as
  // they came, before any decoding, which is what Content-Length counts.
  curl_off_t announced = -1;
  curl_off_t arrived = 0;
  curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &arrived);
  if (announced >= 0 && arrived != announced) {
    dropPartialHandle(t);
    return DownloadResult::readError;
  }
  if (!finishPartial(t)) return DownloadResult::fileNotOpened;
  std::error_code renamed;
  std::filesystem::rename(t.partial, request.directory / std::filesystem::path(request.fileName),
                          renamed);
  return renamed ? DownloadResult::fileNotOpened : DownloadResult::ok;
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
  return directory / std::filesystem::path(Text(fileName) + ".part");
}

DownloadResult Downloader(const DownloadRequest& request, MainControls& controls) {
  const DownloadResult result = transfer(request);
  const Text message = downloadFailureMessage(result);
  if (!message.empty()) controls.messageBox(message, gbkFromUtf8("信息"));
  return result;
}

}  // namespace pinlan
