// Unix permission bits and the umask, for the tests of files only their owner may read. Windows
// has neither: there a file takes the rights of the folder it is made in (the user's own
// %TEMP%, or the program's folder), so those checks run only where the bits exist.
#pragma once

#include <filesystem>

namespace pinlan::test {

#ifdef _WIN32
inline constexpr bool kHasModeBits = false;
// File names cannot hold ? * : " < > | there.
inline constexpr bool kAnyCharacterInNames = false;
// A file with a "#!" line is no program there.
inline constexpr bool kRunsShellScripts = false;
#else
inline constexpr bool kHasModeBits = true;
inline constexpr bool kAnyCharacterInNames = true;
inline constexpr bool kRunsShellScripts = true;
#endif

// The permission bits (07777) of `p` itself, a link not followed; 0 when it cannot be read.
unsigned modeBits(const std::filesystem::path& p);
void setModeBits(const std::filesystem::path& p, unsigned mode);

// Gives `p` to another user (nobody) when this process may: only root can. False otherwise.
bool handToAnotherUser(const std::filesystem::path& p);

// Makes `link` a symbolic link to `target` (a folder or a file). False where this process may not
// make one: on Windows that takes a privilege or developer mode, and Wine makes none. An
// attacker without that right cannot plant a link either.
bool makeSymlink(const std::filesystem::path& target, const std::filesystem::path& link);
// Whether `p` itself is a symbolic link (or, on Windows, any reparse point such as a junction).
bool isSymlink(const std::filesystem::path& p);

// The process's umask set to `mask` while it lives.
class ScopedUmask {
 public:
  explicit ScopedUmask(unsigned mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  unsigned previous_ = 0;
};

}  // namespace pinlan::test
