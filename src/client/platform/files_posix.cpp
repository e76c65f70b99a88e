/*
 * Implements the file helpers with POSIX descriptor calls, every open marked close-on-exec so
 * programs this one starts never inherit the descriptor. createExclusiveBeside makes its file in
 * the target's own folder, so replaceFile's rename stays within one file system and swaps in the
 * whole file in one step.
 */
#include "client/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace pinlan::platform {

int openRegularForReading(const std::filesystem::path& path) {
  // Non-blocking, so a FIFO in the file's place cannot hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info {};
  // Checked on the open descriptor, so the test judges the very file that was opened, not whatever
  // the path names afterwards.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int openForWriting(const std::filesystem::path& path, bool create, bool truncate) {
  const int flags = O_WRONLY | O_CLOEXEC | (create ? O_CREAT : 0) | (truncate ? O_TRUNC : 0);
  return ::open(path.c_str(), flags, 0644);
}

int createExclusiveBeside(const std::filesystem::path& target, std::filesystem::path& made) {
  std::filesystem::path name = ".";
  name += target.filename();
  // mkostemp replaces the six X characters, so a target "settings.ini" gives a name like
  // ".settings.ini.k3Fq9Z" in the same folder.
  name += ".XXXXXX";
  std::string temp = (target.parent_path() / name).native();
  // mkostemp picks a fresh random name and creates it with O_CREAT|O_EXCL, mode 0600: a link
  // someone planted is never followed, whatever name they guessed.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  made = temp;
  return fd;
}

std::int64_t readSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    // Only EINTR retries; any other failure returns -1 with errno left for the caller.
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::int64_t writeSome(int fd, const char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::write(fd, data, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::optional<std::int64_t> fileSize(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

bool truncateFile(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

bool seekToEnd(int fd) { return ::lseek(fd, 0, SEEK_END) >= 0; }

bool flushToDisk(int fd) { return ::fsync(fd) == 0; }

bool closeFile(int fd) { return ::close(fd) == 0; }

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace pinlan::platform
