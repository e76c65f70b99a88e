#include "app/browser_engine.h"

#include <webkit2/webkit2.h>

#include "client/file_replace.h"

namespace pinlan {

wxWebView* newEngineView(wxWindow* host) {
  wxWebView* view = wxWebView::New(host, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition,
                                   host->GetClientSize());
  if (!view) return nullptr;
  if (auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend())) {
    WebKitSettings* settings = webkit_web_view_get_settings(native);
    webkit_settings_set_default_charset(settings, "GBK");
  }
  return view;
}

void showPageFile(wxWebView* view, const wxString& path, const wxString& url) {
  auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend());
  if (!native) {
    view->LoadURL(url);
    return;
  }
  // Opened by its address, the page would be typed by its content: the desktop's type database
  // takes an XHTML document type for XML, and an XML page is read as UTF-8 whatever the view's
  // default, so the GBK text breaks off at its first Chinese character. Handed over as HTML from
  // its own address, the page reads as a Windows browser reads it.
  // The page holds 40 items at most, some 70 KB; anything far beyond that is not our page.
  constexpr std::size_t kPageLimit = 4 * 1024 * 1024;
  const auto page = readWholeFile(std::string(path.utf8_str()), kPageLimit);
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
