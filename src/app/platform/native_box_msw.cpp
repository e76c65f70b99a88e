#include "app/native_box.h"

#include <wx/msw/private.h>
#include <wx/msw/wrapwin.h>

#include <string>

namespace pinlan {

namespace {

struct BoxSearch {
  std::wstring title;
  bool found = false;
};

BOOL CALLBACK endIfTheBox(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<BoxSearch*>(param);
  // The toolkit's own dialogs (the main window among them) have the system's dialog class too;
  // a box is one the toolkit does not know.
  wchar_t className[8];
  if (GetClassNameW(window, className, 8) != 6 || std::wstring_view(className) != L"#32770" ||
      wxFindWinFromHandle(window))
    return TRUE;
  std::wstring title(GetWindowTextLengthW(window) + 1, L'\0');
  title.resize(GetWindowTextW(window, title.data(), static_cast<int>(title.size())));
  if (title != search.title) return TRUE;
  // A message box is a dialog of the system's dialog class run by the system's dialog loop on
  // this thread, which EndDialog ends from here; IDCANCEL is what its close button gives.
  EndDialog(window, IDCANCEL);
  search.found = true;
  return TRUE;
}

}  // namespace

bool endNativeBox(wxMessageDialog& box) {
  // The toolkit keeps no handle of the box it hands to the system (MessageBox or TaskDialog), so
  // it is found among this thread's windows by its class and caption. Boxes with the same
  // caption all end: the caller ends every box anyway.
  BoxSearch search{box.GetTitle().ToStdWstring()};
  EnumThreadWindows(GetCurrentThreadId(), &endIfTheBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void keepClosableUnderBoxes(wxWindow*) {
  // Nothing to do. While a box waits the toolkit disables the program's other windows, as every
  // Windows box does, so the user answers the box first; a close request from the system (a
  // WM_CLOSE, the session's end) still reaches the window, whose close ends the box.
}

}  // namespace pinlan
