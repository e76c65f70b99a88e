#include "app/program_dir.h"

#include <windows.h>

#include <string>

namespace pinlan {

std::filesystem::path executablePath() {
  // GetModuleFileNameW gives no length up front: a name that fills the buffer may have been cut,
  // so the buffer grows until one fits, up to the longest path the system takes.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      return name;
    }
    if (name.size() >= 32768) return {};
    name.resize(name.size() * 2);
  }
}

}  // namespace pinlan
