#include "app/program_start.h"

#include <windows.h>

#include <cstdio>

namespace pinlan {

namespace {

bool usable(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void reachStarterConsole() {
  // Handles handed over by the starter (output redirected to a file or a pipe) are the C
  // runtime's streams already.
  const bool haveOutput = usable(STD_OUTPUT_HANDLE);
  const bool haveError = usable(STD_ERROR_HANDLE);
  if (haveOutput && haveError) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // The console arrived after the C runtime set its streams up; the streams without a handle are
  // opened on it anew. The prompt has not waited for a window program, so the text appears after
  // it.
  if (!haveOutput) std::freopen("CONOUT$", "w", stdout);
  if (!haveError) std::freopen("CONOUT$", "w", stderr);
}

void closeOnEndRequest(std::function<void()>) {}

}  // namespace pinlan
