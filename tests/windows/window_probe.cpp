// Looks at and acts on the windows of a running program under the same Wine server, so the Wine
// GUI test drives the real program by window handles and captions, not by screen coordinates.
//
//   window_probe [--desktop NAME] COMMAND ...    NAME: the desktop the program's windows are on
//
//   window_probe list [--exe NAME] [--title TEXT]
//       every top-level window (of processes whose image file is NAME, or titled TEXT) with all
//       its descendants, as one JSON object on standard output:
//       {"windows": [{"hwnd", "pid", "exe", "class", "id", "text", "visible", "enabled", "rect",
//                     "parent", "children": [same fields, depth-first, "parent" = its parent]}]}
//   window_probe set-text HWND TEXT      WM_SETTEXT (TEXT: UTF-8, or "hex:" + its bytes in hex)
//   window_probe click HWND              BM_CLICK, posted: a handler that opens a modal window
//                                        must not hold the probe
//   window_probe key HWND VK             WM_KEYDOWN and WM_KEYUP of the virtual key VK (decimal)
//                                        posted to HWND, as the keyboard would deliver them
//   window_probe focus HWND              the window with the keyboard focus in HWND's thread
//   window_probe close HWND              WM_CLOSE, posted
//   window_probe legible HWND            whether HWND's caption is drawn with real glyphs in the
//                                        control's own font (probe_hook.cpp says how)
//   window_probe temp-path               GetTempPathW, then the Unix path of that folder
//   window_probe capture HWND FILE       the window's rectangle of the screen, as drawn, into FILE
//                                        (a 32-bit top-down BMP; FILE: a Windows or Unix path)
//
// Every answer is one JSON object on standard output (UTF-8); exit status 0, or 1 with
// {"error": ...} when the window or the argument is not there.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "probe_hook.h"
#include "probe_text.h"

namespace {

using probe::jsonString;
using probe::utf8;
using probe::wide;

HDESK desktop;

// Command-line text goes through the Unix locale on its way in; "hex:" spares the caller that.
std::wstring argumentText(const std::wstring& arg) {
  if (arg.rfind(L"hex:", 0) != 0) return arg;
  std::string bytes;
  for (std::size_t i = 4; i + 1 < arg.size(); i += 2)
    bytes += char(std::wcstol(arg.substr(i, 2).c_str(), nullptr, 16));
  return wide(bytes);
}

std::string handleText(HWND w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\"0x%llx\"", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(w)));
  return buf;
}

int emit(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

int fail(const std::string& why) {
  emit("{\"error\": " + jsonString(why) + "}");
  return 1;
}

std::wstring windowText(HWND w) {
  // WM_GETTEXT reaches controls of other processes too (GetWindowTextW does not, for them).
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
  std::wstring text(std::size_t(length) + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()), SMTO_ABORTIFHUNG, 2000, &got);
  text.resize(std::size_t(got));
  return text;
}

std::wstring className(HWND w) {
  wchar_t buf[256] = {};
  GetClassNameW(w, buf, 256);
  return buf;
}

std::wstring exeName(DWORD pid) {
  std::wstring name;
  if (const HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(p, 0, path, &size)) {
      name.assign(path, size);
      name = name.substr(name.find_last_of(L"\\/") + 1);
    }
    CloseHandle(p);
  }
  return name;
}

std::string describe(HWND w, HWND parent) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  RECT r = {};
  GetWindowRect(w, &r);
  char rect[96];
  std::snprintf(rect, sizeof rect, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right, r.bottom);
  return "\"hwnd\": " + handleText(w) + ", \"pid\": " + std::to_string(pid) +
         ", \"exe\": " + jsonString(utf8(exeName(pid))) +
         ", \"class\": " + jsonString(utf8(className(w))) +
         ", \"id\": " + std::to_string(GetDlgCtrlID(w)) +
         ", \"text\": " + jsonString(utf8(windowText(w))) +
         ", \"visible\": " + (IsWindowVisible(w) ? "true" : "false") +
         ", \"enabled\": " + (IsWindowEnabled(w) ? "true" : "false") + ", \"rect\": " + rect +
         ", \"parent\": " + (parent ? handleText(parent) : "null");
}

// EnumChildWindows walks every descendant; the direct parent is what tells them apart.
BOOL CALLBACK addChild(HWND w, LPARAM out) {
  auto& children = *reinterpret_cast<std::vector<std::string>*>(out);
  children.push_back("{" + describe(w, GetAncestor(w, GA_PARENT)) + "}");
  return TRUE;
}

struct ListFilter {
  std::wstring exe, title;
  std::vector<std::string> found;
};

BOOL CALLBACK addTopLevel(HWND w, LPARAM arg) {
  auto& filter = *reinterpret_cast<ListFilter*>(arg);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == GetCurrentProcessId()) return TRUE;
  if (!filter.exe.empty() && lstrcmpiW(exeName(pid).c_str(), filter.exe.c_str()) != 0) return TRUE;
  if (!filter.title.empty() && windowText(w) != filter.title) return TRUE;
  std::vector<std::string> children;
  EnumChildWindows(w, addChild, reinterpret_cast<LPARAM>(&children));
  std::string joined;
  for (const auto& c : children) joined += (joined.empty() ? "" : ", ") + c;
  filter.found.push_back("{" + describe(w, nullptr) + ", \"children\": [" + joined + "]}");
  return TRUE;
}

int list(const std::vector<std::wstring>& args) {
  ListFilter filter;
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == L"--exe") filter.exe = args[i + 1];
    else if (args[i] == L"--title") filter.title = argumentText(args[i + 1]);
    else return fail("unknown option " + utf8(args[i]));
  }
  if (desktop) EnumDesktopWindows(desktop, addTopLevel, reinterpret_cast<LPARAM>(&filter));
  else EnumWindows(addTopLevel, reinterpret_cast<LPARAM>(&filter));
  std::string joined;
  for (const auto& w : filter.found) joined += (joined.empty() ? "" : ",\n ") + w;
  return emit("{\"windows\": [" + joined + "]}");
}

// A GDI handle means nothing outside its process (under Wine a control does not even answer
// WM_GETFONT to another process), so the drawing is done inside the program: the hook library
// beside this probe is loaded into the window's thread for one sent message and leaves its answer
// in a shared block named after this process.
int checkLegible(HWND w) {
  wchar_t self[MAX_PATH];
  std::wstring hookPath(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
  hookPath = hookPath.substr(0, hookPath.find_last_of(L"\\/") + 1) + L"window_probe_hook.dll";
  const HMODULE hookLibrary = LoadLibraryW(hookPath.c_str());
  if (!hookLibrary) return fail("cannot load " + utf8(hookPath));
  const auto hookProc = reinterpret_cast<HOOKPROC>(
      reinterpret_cast<void*>(GetProcAddress(hookLibrary, "probeCallWndProc")));
  const std::wstring blockName = L"window_probe_answer_" + std::to_wstring(GetCurrentProcessId());
  const HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          kProbeAnswerSize, blockName.c_str());
  if (!hookProc || !block) return fail("no hook procedure or answer block");
  auto* answer = static_cast<char*>(MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, kProbeAnswerSize));
  answer[0] = '\0';
  const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, hookProc, hookLibrary, GetWindowThreadProcessId(w, nullptr));
  if (!hook) return fail("SetWindowsHookExW failed");
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(w, RegisterWindowMessageW(kProbeLegibleMessage), GetCurrentProcessId(), 0,
                      SMTO_ABORTIFHUNG, 10000, &ignored);
  UnhookWindowsHookEx(hook);
  const std::string json(answer, strnlen(answer, kProbeAnswerSize));
  UnmapViewOfFile(answer);
  CloseHandle(block);
  if (json.empty()) return fail("the hook did not answer (not loaded into the window's process?)");
  return emit(json);
}

HWND handleArgument(const std::wstring& arg) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(arg.c_str(), nullptr, 0)));
}

int tempPath() {
  wchar_t path[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, path);
  if (n == 0) return fail("GetTempPathW failed");
  const std::wstring windowsPath(path, n);
  std::string unixPath;
  // Wine's own answer to where a Windows path lies on the Unix side.
  using ToUnix = char*(CDECL*)(LPCWSTR);
  const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (toUnix) {
    if (char* p = toUnix(windowsPath.c_str())) {
      unixPath = p;
      HeapFree(GetProcessHeap(), 0, p);
    }
  }
  return emit("{\"windows\": " + jsonString(utf8(windowsPath)) + ", \"unix\": " + jsonString(unixPath) + "}");
}

// Reads back the screen, not the window: what the X server shows is what a person would see.
int capture(HWND w, const std::wstring& file) {
  RECT r = {};
  GetWindowRect(w, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return fail("the window has no area");
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD imageSize = DWORD(width) * DWORD(height) * 4;
  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = header.bfOffBits + imageSize;
  const HANDLE f = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool written = f != INVALID_HANDLE_VALUE;
  if (written) {
    DWORD n = 0;
    written = WriteFile(f, &header, sizeof header, &n, nullptr) &&
              WriteFile(f, &info.bmiHeader, sizeof info.bmiHeader, &n, nullptr) &&
              WriteFile(f, bits, imageSize, &n, nullptr);
    CloseHandle(f);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  if (!written) return fail("cannot write " + utf8(file));
  return emit("{\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) + "}");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == L"--desktop") {
    // The program runs on a desktop of its own (explorer /desktop=NAME): windows are listed, and
    // messages sent, from the same desktop.
    desktop = OpenDesktopW(args[1].c_str(), 0, FALSE, GENERIC_ALL);
    if (!desktop || !SetThreadDesktop(desktop)) return fail("no desktop " + utf8(args[1]));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return fail("no command");
  const std::wstring command = args[0];
  args.erase(args.begin());
  if (command == L"list") return list(args);
  if (command == L"temp-path") return tempPath();
  if (args.empty()) return fail("no window handle");
  const HWND w = handleArgument(args[0]);
  if (!IsWindow(w)) return fail("no such window " + utf8(args[0]));

  if (command == L"set-text" && args.size() == 2) {
    const std::wstring text = argumentText(args[1]);
    SendMessageW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return emit("{\"text\": " + jsonString(utf8(windowText(w))) + "}");
  }
  if (command == L"click") {
    PostMessageW(w, BM_CLICK, 0, 0);
    return emit("{\"ok\": true}");
  }
  if (command == L"key" && args.size() == 2) {
    const auto vk = static_cast<WPARAM>(std::wcstoul(args[1].c_str(), nullptr, 10));
    const LPARAM scan = LPARAM(MapVirtualKeyW(UINT(vk), MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(w, WM_KEYDOWN, vk, scan | 1);
    PostMessageW(w, WM_KEYUP, vk, scan | 1 | (LPARAM(3) << 30));
    return emit("{\"ok\": true}");
  }
  if (command == L"focus") {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info)) return fail("GetGUIThreadInfo failed");
    return emit("{\"focus\": " + (info.hwndFocus ? handleText(info.hwndFocus) : std::string("null")) +
                ", \"active\": " + (info.hwndActive ? handleText(info.hwndActive) : std::string("null")) + "}");
  }
  if (command == L"close") {
    PostMessageW(w, WM_CLOSE, 0, 0);
    return emit("{\"ok\": true}");
  }
  if (command == L"legible") return checkLegible(w);
  if (command == L"capture" && args.size() == 2) return capture(w, argumentText(args[1]));
  return fail("unknown command or wrong arguments: " + utf8(command));
}
