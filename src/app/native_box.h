// Message boxes that run in a loop of the system's own, where EndModal() does not reach. One
// implementation per toolkit (platform/native_box_gtk.cpp, platform/native_box_msw.cpp).
#pragma once

#include <wx/msgdlg.h>

namespace pinlan {

// Ends `box`, which is showing, as closing its window would: its ShowModal() then returns
// wxID_CANCEL, or wxID_OK for a box with the one OK button. False when the box is not run by
// the system (EndModal() ends it then). UI thread only.
bool endNativeBox(wxMessageDialog& box);

// Keeps `window` closable while a box is showing: the boxes belong to no window, and a close
// request for `window` must still reach it. UI thread only.
void keepClosableUnderBoxes(wxWindow* window);

}  // namespace pinlan
