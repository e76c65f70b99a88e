#include "client/platform/files.h"

#include <windows.h>
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>

namespace pinlan::platform {

namespace {

// The runtime's calls take an unsigned int count; a larger request is done in parts anyway.
constexpr std::size_t kMostPerCall = INT_MAX / 2;

// Twelve hexadecimal digits from the system's random source; empty when it fails.
std::wstring randomSuffix() {
  unsigned char bytes[6];
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return {};
  std::wstring suffix;
  for (const unsigned char b : bytes) {
    suffix += L"0123456789abcdef"[b >> 4];
    suffix += L"0123456789abcdef"[b & 15];
  }
  return suffix;
}

}  // namespace

int openRegularForReading(const std::filesystem::path& path) {
  const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return -1;
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    ::_close(fd);
    return -1;
  }
  return fd;
}

int openForWriting(const std::filesystem::path& path, bool create, bool truncate) {
  const int flags = _O_WRONLY | _O_BINARY | _O_NOINHERIT | (create ? _O_CREAT : 0) |
                    (truncate ? _O_TRUNC : 0);
  return ::_wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
}

int createExclusiveBeside(const std::filesystem::path& target, std::filesystem::path& made) {
  // _O_CREAT|_O_EXCL is CREATE_NEW: whatever already stands under the name, a link included,
  // fails the creation. A name taken by chance just means another draw.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::wstring suffix = randomSuffix();
    if (suffix.empty()) return -1;
    std::filesystem::path name = L".";
    name += target.filename();
    name += L"." + suffix;
    const std::filesystem::path temp = target.parent_path() / name;
    const int fd = ::_wopen(temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      made = temp;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

std::int64_t readSome(int fd, char* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(size < kMostPerCall ? size : kMostPerCall));
}

std::int64_t writeSome(int fd, const char* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(size < kMostPerCall ? size : kMostPerCall));
}

std::optional<std::int64_t> fileSize(int fd) {
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

bool truncateFile(int fd, std::int64_t size) { return ::_chsize_s(fd, size) == 0; }

bool seekToEnd(int fd) { return ::_lseeki64(fd, 0, SEEK_END) >= 0; }

bool flushToDisk(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

bool closeFile(int fd) { return ::_close(fd) == 0; }

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Written through: the rename is on the disk when the call returns, as the content was.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace pinlan::platform
