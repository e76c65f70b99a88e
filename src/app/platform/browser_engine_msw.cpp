#include "app/browser_engine.h"

#include <wx/log.h>
// The toolkit's way in to windows.h, which keeps the order of the system's headers.
#include <wx/msw/wrapwin.h>

#include "client/file_replace.h"
#include "app/widget_controls.h"

namespace pinlan {

namespace {

// A program hosting the engine gets Internet Explorer 7's rules unless the user's registry names
// it (by its file name) under FEATURE_BROWSER_EMULATION; 11001 is IE 11's standards mode, whatever
// the page's document type says. The key is the user's own, written at every start, so a renamed
// copy of the program is covered as well. wxWebViewIE::MSWSetEmulationLevel() would do the same,
// but gives up (with a warning box) when the key is not there yet, as on a fresh account.
void useCurrentEngineRules() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/') name = p + 1;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                      L"FEATURE_BROWSER_EMULATION",
                      0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  const DWORD ie11Standards = 11001;
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ie11Standards),
                 sizeof ie11Standards);
  RegCloseKey(key);
}

}  // namespace

wxWebView* newEngineView(wxWindow* host) {
  useCurrentEngineRules();
  // The engine's failures are logged by the toolkit as error boxes; without a view the window
  // goes on with an empty area, as the header promises, and says nothing.
  wxLogNull quiet;
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendIE)) return nullptr;
  return wxWebView::New(host, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition,
                        host->GetClientSize(), wxWebViewBackendIE);
}

void showPageFile(wxWebView* view, const wxString& path, const wxString& url) {
  // The page declares no character set, and this engine would read it in the system's code page:
  // GBK on a Chinese Windows only. Converted here, as the program converts every GBK text it
  // shows, and handed over as text, it reads the same on every Windows.
  // The page holds 40 items at most, some 70 KB; anything far beyond that is not our page.
  constexpr std::size_t kPageLimit = 4 * 1024 * 1024;
  const auto page = readWholeFile(std::filesystem::path(path.ToStdWstring()), kPageLimit);
  if (!page) {
    view->LoadURL(url);  // shows the engine's own "cannot open" page, as a missing file would
    return;
  }
  view->SetPage(toWx(*page), url);
}

}  // namespace pinlan
