#include "app/processor.h"

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>

namespace pinlan {

namespace {

// The restriction is made thread by thread, never with SetProcessAffinityMask: a process
// started from here (the user's browser through the shell, a new version) inherits the
// process's mask, and must get the one the program was started with. The thread masks are what
// keeps the program itself on one processor.
std::atomic<DWORD_PTR> startingMask = 0;
// The one processor's bit while the restriction holds, else 0.
std::atomic<DWORD_PTR> restrictedMask = 0;

void restrictThread(HANDLE thread) {
  if (const DWORD_PTR only = restrictedMask.load()) SetThreadAffinityMask(thread, only);
}

// Windows gives a new thread the process's mask, not that of the thread starting it; every
// thread the process gets is announced to this callback first, on the new thread, before its own
// code runs, so it starts restricted as a Linux thread would by inheritance.
void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) restrictThread(GetCurrentThread());
}

// The loader calls the functions of the executable's TLS callback list (sections .CRT$XLA to
// .CRT$XLZ, collected by the C runtime's TLS directory) for every thread start and end.
extern "C" __attribute__((section(".CRT$XLP"), used))
const PIMAGE_TLS_CALLBACK pinlanThreadCallback = onThreadEvent;

void restrictThreadsStartedEarlier() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  const DWORD process = GetCurrentProcessId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process) continue;
    if (HANDLE thread = OpenThread(THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION, FALSE,
                                   entry.th32ThreadID)) {
      restrictThread(thread);
      CloseHandle(thread);
    }
  }
  CloseHandle(snapshot);
}

}  // namespace

void restrictToFirstProcessor() {
  DWORD_PTR processMask = 0, systemMask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) || processMask == 0)
    return;
  DWORD_PTR expected = 0;
  startingMask.compare_exchange_strong(expected, processMask);
  // Processor 0 when the process may use it (the mask 1), else the lowest one it may use.
  restrictedMask = processMask & (~processMask + 1);
  restrictThreadsStartedEarlier();
}

void liftRestrictionOnThisThread() {
  if (const DWORD_PTR mask = startingMask.load()) SetThreadAffinityMask(GetCurrentThread(), mask);
}

std::uint64_t processorsOfThisThread() {
  GROUP_AFFINITY affinity{};
  if (!GetThreadGroupAffinity(GetCurrentThread(), &affinity)) return 0;
  return affinity.Mask;
}

}  // namespace pinlan
