#include "client/http_client.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <new>
#include <string_view>

#include "client/cookie_pass.h"
#include "client/curl_session.h"
#include "client/url_split.h"

namespace pinlan {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kAgent =
    "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; QQDownload 618)";
constexpr long kDefaultChunkBytes = 8192;
constexpr std::string_view kEncodingHeader = "Accept-Encoding:";

// What the transfer callbacks share with the request while the transfer runs.
struct Exchange {
  CURL* handle = nullptr;
  const HttpRequest* request = nullptr;
  Bytes* body = nullptr;
  std::size_t chunk = 0;
  std::size_t received = 0;
  bool answerChecked = false;
  bool refused = false;
  bool bodyTooLarge = false;
  Text headerBlock;
  bool headerBlockClosed = false;
  Clock::time_point headEnded;
  Clock::time_point lastActivity;
  curl_off_t uploaded = 0;
};

Text upperAscii(std::string_view s) {
  Text out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool blankProxy(std::string_view proxy) {
  // Blank means nothing but ASCII spaces and full-width spaces (A1 A1, removed as characters).
  if (proxy.find('\xA1') == std::string_view::npos)
    return proxy.find_first_not_of(' ') == std::string_view::npos;
  return replaceAll(proxy, "\xA1\xA1", "").find_first_not_of(' ') == Text::npos;
}

// Which of the names that decide on the default lines the caller's lines hold. Only the
// caller's lines are searched: none of the lines of ours can hold one (each name ends in ": ",
// and the URL in the Referer line goes out escaped, without a space), and no match can run
// across a line ending, so the answer is the same as for the whole block as sent.
struct CallerNames {
  bool accept = false, referer = false, language = false, contentType = false;  // anywhere
  bool acceptLine = false, contentTypeLine = false, contentLengthLine = false;  // as a line
};

// Whether a line of the block is a header named `name` (any letter case). This, not the
// substring search that decides on the defaults, is what makes libcurl leave out a line of its
// own.
bool isHeaderLine(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == ':' &&
         equalsNoCase(line.substr(0, name.size()), name);
}

// Accept-Encoding goes through libcurl's own option, which sends the same line and also decodes
// what the server encodes: a compressed body handed over as it came would be no use to anyone.
bool addCallerLines(CurlEasy& easy, std::string_view block, CallerNames& names) {
  if (block.empty()) return true;
  names.accept = findTextNoCase(block, "Accept: ") >= 0;
  names.referer = findTextNoCase(block, "Referer: ") >= 0;
  names.language = findTextNoCase(block, "Accept-Language: ") >= 0;
  names.contentType = findTextNoCase(block, "Content-Type: ") >= 0;
  Text line;
  while (!block.empty()) {
    const std::size_t nl = block.find('\n');
    std::string_view piece = block.substr(0, nl);
    // A last line without its "\n" goes out whole: its ending is added, not its "\r" taken.
    if (nl == std::string_view::npos) {
      block = {};
    } else {
      block.remove_prefix(nl + 1);
      if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    }
    if (piece.empty()) continue;
    names.acceptLine = names.acceptLine || isHeaderLine(piece, "Accept");
    names.contentTypeLine = names.contentTypeLine || isHeaderLine(piece, "Content-Type");
    names.contentLengthLine = names.contentLengthLine || isHeaderLine(piece, "Content-Length");
    if (equalsNoCase(piece.substr(0, kEncodingHeader.size()), kEncodingHeader)) {
      const Text value = trimBlanks(piece.substr(kEncodingHeader.size()));
      if (curl_easy_setopt(easy.get(), CURLOPT_ACCEPT_ENCODING, value.c_str()) != CURLE_OK)
        return false;
    } else if (!easy.addHeader(line.assign(piece).c_str())) {
      return false;
    }
  }
  return true;
}

// The caller's lines, then ours that the caller has not named; then the empty lines that tell
// libcurl to send no such line of its own. Its own Accept would otherwise appear when a line
// such as "X-Accept: " has suppressed ours; a POST without body gets no form headers; and no
// "Expect: 100-continue" delays a large body.
bool addHeaderLines(CurlEasy& easy, const HttpRequest& request, bool post, std::string_view url) {
  CallerNames names;
  if (!addCallerLines(easy, request.extraHeaders, names)) return false;
  bool ok = true;
  if (request.defaultHeaders) {
    if (!names.accept) {
      ok = easy.addHeader("Accept: */*");
      names.acceptLine = true;
    }
    if (!names.referer) {
      Text referer;
      referer.reserve(url.size() + 9);
      ok = ok && easy.addHeader(referer.append("Referer: ").append(url).c_str());
    }
    if (!names.language) ok = ok && easy.addHeader("Accept-Language: zh-cn");
  }
  if (post && !request.postBody.empty()) {
    if (!names.contentType)
      ok = ok && easy.addHeader("Content-Type: application/x-www-form-urlencoded");
    ok = ok && easy.addHeader(
                   ("Content-Length: " + decimal(static_cast<long long>(request.postBody.size())))
                       .c_str());
  }
  ok = ok && (names.acceptLine || easy.addHeader("Accept:"));
  if (post) {
    if (request.postBody.empty()) {
      ok = ok && (names.contentTypeLine || easy.addHeader("Content-Type:"));
      ok = ok && (names.contentLengthLine || easy.addHeader("Content-Length:"));
    }
    ok = ok && easy.addHeader("Expect:");
  }
  return ok;
}

std::int64_t announcedLength(CURL* handle) {
  curl_off_t announced = -1;
  curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  return static_cast<std::int64_t>(announced);
}

HttpAnswerHead answerHead(const Exchange& ex) {
  HttpAnswerHead head;
  curl_easy_getinfo(ex.handle, CURLINFO_RESPONSE_CODE, &head.status);
  head.announced = announcedLength(ex.handle);
  head.headEnded = ex.headEnded;
  return head;
}

// Whether the caller takes this answer; asked once. Only the final answer's body ever reaches
// the body callback (libcurl drops those of the redirects it follows), so asking there, or
// after an answer whose body was empty, judges the final answer and nothing else.
bool answerTaken(Exchange& ex) {
  if (ex.answerChecked) return !ex.refused;
  ex.answerChecked = true;
  ex.refused = ex.request->checkAnswer && !ex.request->checkAnswer(answerHead(ex));
  return !ex.refused;
}

void tellProgress(const Exchange& ex, Clock::time_point now) {
  if (!ex.request->progress) return;
  ex.request->progress({announcedLength(ex.handle), static_cast<std::int64_t>(ex.received),
                        now - ex.headEnded});
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  try {
    if (!answerTaken(*ex)) return 0;  // tells libcurl to stop reading
    if (bytes > ex->request->maxBodyBytes - ex->received) {
      ex->bodyTooLarge = true;
      return 0;
    }
    if (!ex->request->sink) {
      if (ex->body->empty()) {
        // Room for the announced length at once (it is within the cap, or libcurl would have
        // refused the answer): a body grown by doubling may hold twice what it needs.
        const std::int64_t announced = announcedLength(ex->handle);
        if (announced > 0 && static_cast<std::uint64_t>(announced) <= ex->request->maxBodyBytes)
          ex->body->reserve(static_cast<std::size_t>(announced));
      }
      ex->body->append(data, bytes);
      ex->received += bytes;
      ex->lastActivity = Clock::now();
      tellProgress(*ex, ex->lastActivity);
      return bytes;
    }
    // libcurl may hand over more than a read's worth at a time (decoded bodies do); the sink
    // still gets pieces of the size asked for, each told as progress.
    for (size_t done = 0; done < bytes;) {
      const size_t n = std::min(ex->chunk, bytes - done);
      if (!ex->request->sink(std::string_view(data + done, n))) {
        ex->refused = true;
        return 0;
      }
      done += n;
      ex->received += n;
      ex->lastActivity = Clock::now();
      tellProgress(*ex, ex->lastActivity);
    }
  } catch (...) {
    return 0;  // an exception (from memory or a caller's hook) must not cross libcurl's C frames
  }
  return bytes;
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  const std::string_view line(data, bytes);
  ex->lastActivity = Clock::now();
  try {
    // Every response of the exchange (1xx, each redirect hop, a proxy's CONNECT answer) starts
    // with its status line; the block kept is the last one. Lines after a closed block are
    // trailers of a chunked body, not part of it.
    if (line.starts_with("HTTP/")) {
      ex->headerBlock.assign(line);
      ex->headerBlockClosed = false;
    } else if (!ex->headerBlockClosed) {
      ex->headerBlock.append(line);
      if (line == "\r\n" || line == "\n") {
        ex->headerBlockClosed = true;
        ex->headEnded = ex->lastActivity;
      }
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* ex = static_cast<Exchange*>(user);
  // Bytes going out count as progress too: a long form upload is not a silent server.
  if (uploaded != ex->uploaded) {
    ex->uploaded = uploaded;
    ex->lastActivity = Clock::now();
  }
  return 0;
}

}  // namespace

HttpResult HttpClient::Request(const HttpRequest& request) {
  HttpResult result;
  const Text method = upperAscii(request.method);
  const bool post = method == "POST";
  if (!post && !method.empty() && method != "GET") return result;
  if (request.cancel && request.cancel->load()) {
    result.failure = HttpFailure::cancelled;
    return result;
  }

  CurlEasy easy;
  if (!easy) return result;
  CURL* h = easy.get();

  // libcurl refuses a URL holding a raw space, and the search URLs carry one between date and
  // time; the platform receives it as %20.
  const Text url = escapeUrlBytes(request.url);
  if (!addHeaderLines(easy, request, post, url)) return result;

  const long timeoutMs = request.timeoutMilliseconds > 0 ? request.timeoutMilliseconds
                         : request.timeoutSeconds > 0    ? request.timeoutSeconds * 1000L
                                                         : 10000L;
  Exchange ex;
  ex.handle = h;
  ex.request = &request;
  ex.body = &result.body;
  const long chunkBytes = request.chunkBytes > 0 ? request.chunkBytes : kDefaultChunkBytes;
  ex.chunk = static_cast<std::size_t>(chunkBytes);

  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_DEFAULT_PROTOCOL, "http");
  set(CURLOPT_USERAGENT, kAgent);
  set(CURLOPT_HTTPHEADER, easy.headers());
  // An empty cookie file switches the cookie engine on without reading any file; the store
  // itself is the shared one.
  set(CURLOPT_COOKIEFILE, "");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_BUFFERSIZE, chunkBytes);
  // An answer that announces more than the cap is refused before its body is read.
  if (request.maxBodyBytes < static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max()))
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  set(CURLOPT_WRITEFUNCTION, onBody);
  set(CURLOPT_WRITEDATA, &ex);
  set(CURLOPT_HEADERFUNCTION, onHeaderLine);
  set(CURLOPT_HEADERDATA, &ex);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, onProgress);
  set(CURLOPT_XFERINFODATA, &ex);
  // An empty proxy also keeps libcurl from taking one from the environment, which is left to
  // libcurl only when the caller asks for that.
  if (!request.proxyFromEnvironment) {
    if (blankProxy(request.proxy)) {
      set(CURLOPT_PROXY, "");
    } else {
      set(CURLOPT_PROXY, trimBlanks(request.proxy).c_str());
      set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    }
  }
  if (!request.userName.empty()) set(CURLOPT_USERNAME, request.userName.c_str());
  if (!request.password.empty()) set(CURLOPT_PASSWORD, request.password.c_str());
  if (post) {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDS, request.postBody.data());
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody.size()));
  }
  if (!ok) return result;

  // libcurl's own low-speed limit averages over its window and would cut off an answer that is
  // slow but never silent for a whole time-out; this clock restarts on every piece.
  ex.lastActivity = ex.headEnded = Clock::now();
  const CURLcode code =
      performWatched(h, ex.lastActivity, std::chrono::milliseconds(timeoutMs), request.cancel);
  // An empty body never reached the body callback: its answer is judged now, whole.
  const bool taken = code != CURLE_OK || answerTaken(ex);
  if (code == CURLE_OK && taken) {
    result.failure = HttpFailure::none;
  } else if (ex.refused) {
    result.failure = HttpFailure::refused;
  } else if (ex.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    result.failure = HttpFailure::tooLarge;
    // Nothing of an answer past the cap is any use, and holding it is what the cap prevents.
    Bytes().swap(result.body);
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    result.failure = HttpFailure::cancelled;  // only the watch on the flag aborts a transfer
  } else {
    result.failure = HttpFailure::transfer;
  }
  result.succeeded = result.failure == HttpFailure::none;
  result.head = answerHead(ex);
  curl_off_t wireBytes = 0;
  curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &wireBytes);
  result.wireBytes = static_cast<std::int64_t>(wireBytes);

  if (ex.headerBlockClosed) {
    // The cookies belong to the host that sent the final answer, which after a redirect is
    // not necessarily the one asked.
    const char* effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    const Text host =
        UrlHost(effective ? std::string_view(effective) : std::string_view(url), false);
    const std::time_t now = std::time(nullptr);
    for (const CookieLine& cookie : cookiePass(ex.headerBlock)) {
      const Text line = cookieStoreLine(cookie, host, now);
      if (!line.empty()) curl_easy_setopt(h, CURLOPT_COOKIELIST, line.c_str());
    }
    if (request.wantRawHeaders) result.rawHeaders = std::move(ex.headerBlock);
  }
  return result;
}

void HttpClient::cancel(std::atomic<bool>& flag) {
  flag = true;
  wakeTransfersWatching(&flag);
}

}  // namespace pinlan
