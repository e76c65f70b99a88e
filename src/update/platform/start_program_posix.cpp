#include "update/start_program.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace pinlan {

bool startProgram(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  // Execute wherever read is allowed, as "chmod +x" under a usual umask.
  const mode_t mode = st.st_mode | ((st.st_mode & 0444) >> 2);
  if (mode != st.st_mode && ::chmod(file.c_str(), mode & 07777) != 0) return false;

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
#ifdef POSIX_SPAWN_SETSID
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
#endif
  std::string path = file.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return false;
  // The new program is meant to outlive this one; until this one ends, something must collect
  // its exit status.
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the program has started all the same, and the zombie goes when this
    // process does.
  }
  return true;
}

}  // namespace pinlan
