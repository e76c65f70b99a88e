/*
 * File helpers built on the platform layer. FileDescriptor closes its descriptor on scope exit
 * unless release() hands it off. writeAll repeats partial writes, and readWholeFile reads in 16
 * KiB chunks, failing once the total would pass the limit. replaceWholeFile writes into an
 * exclusively created temporary file beside the target and replaces the target only after the
 * write and close succeed. On any failure it removes the temporary file.
 */
#include "client/file_replace.h"

#include <system_error>

#include "client/platform/files.h"

namespace pinlan {

namespace {

// Closes the descriptor it holds when it goes.
struct FileDescriptor {
  int fd = -1;
  explicit FileDescriptor(int f) : fd(f) {}
  ~FileDescriptor() {
    if (fd >= 0) platform::closeFile(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  // After release the destructor closes nothing, so the caller can close the descriptor itself and
  // check the result.
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

}  // namespace

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const std::int64_t n = platform::writeSome(fd, content.data(), content.size());
    // A write that takes nothing would take nothing again: looping on it would never end.
    if (n <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<Bytes> readWholeFile(const std::filesystem::path& path, std::size_t limit) {
  const FileDescriptor file(platform::openRegularForReading(path));
  if (file.fd < 0) return std::nullopt;
  Bytes content;
  char buffer[16384];
  for (;;) {
    const std::int64_t n = platform::readSome(file.fd, buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) return content;
    // Read no further than one byte past the limit, whatever size the file claims.
    if (content.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

bool fileLargerThan(const std::filesystem::path& path, std::size_t limit) {
  std::error_code error;
  // A missing path, a non-regular file or a size error all give false.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const auto size = std::filesystem::file_size(path, error);
  return !error && size > limit;
}

bool replaceWholeFile(const std::filesystem::path& path, std::string_view content, bool flushed) {
  std::filesystem::path temp;
  FileDescriptor file(platform::createExclusiveBeside(path, temp));
  if (file.fd < 0) return false;
  // The flush runs only when asked for and only after a complete write.
  const bool written = writeAll(file.fd, content) && (!flushed || platform::flushToDisk(file.fd));
  // Closing through release lets the close result count, and the destructor does not close the
  // descriptor again.
  const bool closed = platform::closeFile(file.release());
  if (!written || !closed || !platform::replaceFile(temp, path)) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return false;
  }
  return true;
}

}  // namespace pinlan
