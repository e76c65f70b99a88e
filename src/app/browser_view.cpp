#include "app/browser_view.h"

#include <webkit2/webkit2.h>
#include <wx/sizer.h>

namespace pinlan {

wxWebView* createBrowserView(wxWindow* host) {
  wxWebView* view = wxWebView::New(host, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition,
                                   host->GetClientSize());
  if (!view) return nullptr;
  if (auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend())) {
    WebKitSettings* settings = webkit_web_view_get_settings(native);
    webkit_settings_set_default_charset(settings, "GBK");
  }
  view->EnableContextMenu(false);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view, 1, wxEXPAND);
  host->SetSizer(sizer);
  view->LoadURL(wxWebViewDefaultURLStr);
  return view;
}

}  // namespace pinlan
