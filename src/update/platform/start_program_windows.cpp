#include "update/start_program.h"

#include <windows.h>

#include <string>

namespace pinlan {

bool startProgram(const std::filesystem::path& file) {
  // The program's name alone, quoted, is the command line a program started from the shell gets:
  // its first argument, whatever blanks its folder holds.
  std::wstring commandLine = L"\"" + file.native() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  // No handle is inherited: the new version must not hold this one's files (the old executable
  // it deletes, the settings it writes) open.
  if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace pinlan
