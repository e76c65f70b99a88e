// The embedded web view that shows the result page.
#pragma once

#include <cstddef>
#include <functional>

#include <wx/webview.h>

namespace pinlan {

// Creates the view filling `host`, set up for the result page: GBK as the character set of a
// page that declares none (the page is written that way, as a Chinese Windows browser reads it),
// and no context menu; a link that asks for a new window opens in the user's browser. A
// "复制淘口令" link (present/page_links.h) goes nowhere: `onTaoPasswordLink` gets its cell
// number. Shows "about:blank". Null when no web view can be made.
wxWebView* createBrowserView(wxWindow* host,
                             std::function<void(std::size_t)> onTaoPasswordLink = {});

// Shows `target` in the view: an address ("about:blank", "http://...") as it is; a local file as
// an HTML page at its "file://" address, read in the view's default character set.
void showInBrowser(wxWebView* view, const wxString& target);

}  // namespace pinlan
