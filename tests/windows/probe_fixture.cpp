// A small Win32 window with Chinese captions that window_probe is checked against: the same
// kinds of controls, fonts and keys as the program's windows, and nothing of the program.
//
//   probe_fixture.exe     a main window "探针试窗" with an edit, a button "搜索", a static
//                         "淘宝旺名:" and a drop-down list; Enter in the edit or the button
//                         writes the edit's text to "fixture.txt" beside the exe in GBK; F12
//                         opens a second window "第二窗口" whose button "更改" writes "ok" there;
//                         the main window's close ends the process.
#include <windows.h>

#include <string>

namespace {

constexpr int kEdit = 1002, kButton = 1003, kStatic = 1004, kCombo = 1005;
constexpr int kSecondButton = 1101, kOpenSecond = 2000;

HFONT dialogFont;
HWND mainWindow, editBox, secondWindow;
WNDPROC editProc;

std::wstring besideExe(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path, n);
  return s.substr(0, s.find_last_of(L"\\/") + 1) + name;
}

void writeGbk(const wchar_t* name, const std::wstring& text) {
  const int n = WideCharToMultiByte(936, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(std::size_t(n), '\0');
  WideCharToMultiByte(936, 0, text.c_str(), int(text.size()), bytes.data(), n, nullptr, nullptr);
  const HANDLE f = CreateFileW(besideExe(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

void saveEdit() {
  wchar_t text[256] = {};
  GetWindowTextW(editBox, text, 256);
  writeGbk(L"fixture.txt", text);
}

HWND child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x, int y,
           int w, int h) {
  const HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 HMENU(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(c, WM_SETFONT, WPARAM(dialogFont), TRUE);
  return c;
}

// Enter reaches an edit as a key, not as a command: the program under test reads it the same way.
LRESULT CALLBACK editKeys(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN && wp == VK_RETURN) {
    saveEdit();
    return 0;
  }
  return CallWindowProcW(editProc, w, msg, wp, lp);
}

LRESULT CALLBACK secondProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && LOWORD(wp) == kSecondButton) {
    writeGbk(L"second.txt", L"ok");
    DestroyWindow(w);
    return 0;
  }
  if (msg == WM_DESTROY) secondWindow = nullptr;
  return DefWindowProcW(w, msg, wp, lp);
}

LRESULT CALLBACK mainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == kButton) saveEdit();
      if (LOWORD(wp) == kOpenSecond && !secondWindow) {
        secondWindow = CreateWindowExW(0, L"FixtureSecond", L"第二窗口", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                       200, 200, 300, 100, w, nullptr, GetModuleHandleW(nullptr), nullptr);
        child(secondWindow, L"Button", L"更改", BS_PUSHBUTTON, kSecondButton, 10, 10, 80, 24);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The face a wx dialog with an 8-point "swiss" font asks for first.
  dialogFont = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                           FF_SWISS, L"Arial");
  WNDCLASSW wc = {};
  wc.lpfnWndProc = mainProc;
  wc.hInstance = instance;
  wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.lpszClassName = L"FixtureMain";
  RegisterClassW(&wc);
  wc.lpfnWndProc = secondProc;
  wc.lpszClassName = L"FixtureSecond";
  RegisterClassW(&wc);

  mainWindow = CreateWindowExW(0, L"FixtureMain", L"探针试窗", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               100, 100, 400, 160, nullptr, nullptr, instance, nullptr);
  editBox = child(mainWindow, L"Edit", L"", WS_BORDER | ES_AUTOHSCROLL, kEdit, 10, 10, 120, 22);
  editProc = WNDPROC(SetWindowLongPtrW(editBox, GWLP_WNDPROC, LONG_PTR(editKeys)));
  child(mainWindow, L"Button", L"搜索", BS_PUSHBUTTON, kButton, 140, 10, 60, 24);
  child(mainWindow, L"Static", L"淘宝旺名:", 0, kStatic, 10, 50, 120, 20);
  const HWND combo = child(mainWindow, L"ComboBox", L"", CBS_DROPDOWNLIST, kCombo, 210, 10, 120, 200);
  SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(L"所在地"));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  SetFocus(editBox);

  ACCEL keys[] = {{FVIRTKEY, VK_F12, kOpenSecond}};
  const HACCEL table = CreateAcceleratorTableW(keys, 1);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (TranslateAcceleratorW(mainWindow, table, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
