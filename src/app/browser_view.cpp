#include "app/browser_view.h"

#include <webkit2/webkit2.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "client/file_replace.h"
#include "present/page_links.h"

namespace pinlan {

wxWebView* createBrowserView(wxWindow* host, std::function<void(std::size_t)> onTaoPasswordLink) {
  wxWebView* view = wxWebView::New(host, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition,
                                   host->GetClientSize());
  if (!view) return nullptr;
  if (auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend())) {
    WebKitSettings* settings = webkit_web_view_get_settings(native);
    webkit_settings_set_default_charset(settings, "GBK");
  }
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
    if (mayLeaveThePage(address)) wxLaunchDefaultBrowser(e.GetURL());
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

namespace {

bool isAddress(const wxString& target) {
  // Anything with a scheme is an address; a Linux path never holds a colon before its first
  // slash.
  const int colon = target.Find(':');
  const int slash = target.Find('/');
  return colon > 0 && (slash < 0 || colon < slash);
}

}  // namespace

void showInBrowser(wxWebView* view, const wxString& target) {
  if (!view) return;
  auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend());
  if (isAddress(target) || !native) {
    view->LoadURL(target);
    return;
  }
  // Opened by its address, the page would be typed by its content: the desktop's type database
  // takes an XHTML document type for XML, and an XML page is read as UTF-8 whatever the view's
  // default, so the GBK text breaks off at its first Chinese character. Handed over as HTML from
  // its own address, the page reads as a Windows browser reads it.
  const wxString url = wxFileName::FileNameToURL(wxFileName(target));
  // The page holds 40 items at most, some 70 KB; anything far beyond that is not our page.
  constexpr std::size_t kPageLimit = 4 * 1024 * 1024;
  const auto page = readWholeFile(std::string(target.utf8_str()), kPageLimit);
  if (!page) {
    view->LoadURL(url);  // shows the view's own "cannot open" page, as a missing file would
    return;
  }
  // Data handed over without a character set would be taken for UTF-8, so the view's default
  // is named.
  const gchar* charset = webkit_settings_get_default_charset(webkit_web_view_get_settings(native));
  GBytes* bytes = g_bytes_new(page->data(), page->size());
  webkit_web_view_load_bytes(native, bytes, "text/html", charset, url.utf8_str());
  g_bytes_unref(bytes);
}

}  // namespace pinlan
