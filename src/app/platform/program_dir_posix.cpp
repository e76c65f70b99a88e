#include "app/program_dir.h"

#include <system_error>

namespace pinlan {

std::filesystem::path executablePath() {
  std::error_code error;
  // /proc/self/exe names the file that is running even when the program was started through a
  // symbolic link or a relative path, which is what "next to the executable" means.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe;
}

}  // namespace pinlan
