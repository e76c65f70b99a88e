// The embedded web view that shows the result page.
#pragma once

#include <wx/webview.h>

namespace pinlan {

// Creates the view filling `host`, set up for the result page: GBK as the character set of a
// page that declares none (the page is written that way, as a Chinese Windows browser reads it),
// and no context menu. Shows "about:blank". Null when no web view can be made.
wxWebView* createBrowserView(wxWindow* host);

}  // namespace pinlan
