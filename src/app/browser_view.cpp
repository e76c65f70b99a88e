#include "app/browser_view.h"

#include <wx/filename.h>
#include <wx/sizer.h>

#include "app/browser_engine.h"
#include "app/open_address.h"
#include "present/page_links.h"

namespace pinlan {

wxWebView* createBrowserView(wxWindow* host, std::function<void(std::size_t)> onTaoPasswordLink) {
  wxWebView* view = newEngineView(host);
  if (!view) return nullptr;
  view->EnableContextMenu(false);
  // The page opens its items, badges and chats in a new window; the embedded view has none, so
  // they go to the user's browser, where a purchase is made. Only web addresses leave the page:
  // the desktop opener would hand any other scheme to whatever program claims it.
  view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [onTaoPasswordLink](wxWebViewEvent& e) {
    const wxScopedCharBuffer url = e.GetURL().utf8_str();
    const std::string_view address(url.data(), url.length());
    if (const std::optional<std::size_t> cell = taoPasswordLinkIndex(address)) {
      if (onTaoPasswordLink) onTaoPasswordLink(*cell);
      return;
    }
    if (mayLeaveThePage(address)) openAddress(e.GetURL());
  });
  // The password links open a new window; one followed in the view itself would replace the
  // page with an error page for a scheme the view does not know.
  view->Bind(wxEVT_WEBVIEW_NAVIGATING, [](wxWebViewEvent& e) {
    const wxScopedCharBuffer url = e.GetURL().utf8_str();
    if (taoPasswordLinkIndex(std::string_view(url.data(), url.length()))) e.Veto();
  });
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view, 1, wxEXPAND);
  host->SetSizer(sizer);
  showInBrowser(view, wxWebViewDefaultURLStr);
  return view;
}

void showInBrowser(wxWebView* view, const wxString& target) {
  if (!view) return;
  const wxScopedCharBuffer utf8 = target.utf8_str();
  if (isViewAddress(std::string_view(utf8.data(), utf8.length()))) {
    view->LoadURL(target);
    return;
  }
  showPageFile(view, target, wxFileName::FileNameToURL(wxFileName(target)));
}

}  // namespace pinlan
