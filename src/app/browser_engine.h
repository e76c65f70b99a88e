// The engine-specific half of the result page's web view (browser_view.h is the whole view):
// WebKitGTK on Linux, the Internet Explorer engine on Windows. One implementation file per
// toolkit; the link rules the view follows are shared, in browser_view.cpp.
#pragma once

#include <wx/webview.h>

namespace pinlan {

// A new view on `host`, filling its client area. WebKit is set to read a page that declares no
// character set as GBK; the IE engine reads such a page in the system's code page, which
// showPageFile() does not rely on. Null when the engine cannot make one.
wxWebView* newEngineView(wxWindow* host);

// Shows the local file `path` as an HTML page in GBK at its own "file://" address `url`, however
// the file's name or content would type it; a file that cannot be read (or is far larger than
// any result page) shows the engine's own page for `url`.
void showPageFile(wxWebView* view, const wxString& path, const wxString& url);

}  // namespace pinlan
