#include "present/platform/result_folder.h"

#include <windows.h>

#include <string>

namespace pinlan::platform {

std::optional<std::filesystem::path> resultFolder() {
  // The documented most GetTempPathW gives, with its terminator.
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return std::nullopt;
  const std::filesystem::path own = std::filesystem::path(std::wstring(buffer, length)) / L"Pinlan";
  // Created exclusively; a name already taken is used only when it is a plain folder. A link or
  // junction planted there could lead the page into a folder others can read or write.
  if (!CreateDirectoryW(own.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return std::nullopt;
  const DWORD attributes = GetFileAttributesW(own.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return std::nullopt;
  return own;
}

}  // namespace pinlan::platform
