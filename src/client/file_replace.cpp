#include "client/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace pinlan {

namespace {

// Closes the descriptor it holds when it goes.
struct FileDescriptor {
  int fd = -1;
  explicit FileDescriptor(int f) : fd(f) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

}  // namespace

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing would take nothing again: looping on it would never end.
    if (n <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<Bytes> readWholeFile(const std::filesystem::path& path, std::size_t limit) {
  // Non-blocking, so a FIFO in the file's place cannot hold the open; only a regular file is read.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  Bytes content;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return content;
    // Read no further than one byte past the limit, whatever size the file claims.
    if (content.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

bool fileLargerThan(const std::filesystem::path& path, std::size_t limit) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const auto size = std::filesystem::file_size(path, error);
  return !error && size > limit;
}

bool replaceWholeFile(const std::filesystem::path& path, std::string_view content, bool flushed) {
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  // mkstemp picks a fresh random name and creates it with O_CREAT|O_EXCL, mode 0600: a link
  // someone planted is never followed, whatever name they guessed.
  FileDescriptor file(::mkstemp(temp.data()));
  if (file.fd < 0) return false;
  const bool written = writeAll(file.fd, content) && (!flushed || ::fsync(file.fd) == 0);
  const bool closed = ::close(file.release()) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace pinlan
