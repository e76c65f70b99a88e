// Hyperlink labels and fixed tooltips.
//
// `LabelControl` is a static text that draws itself (its caption centred in its rectangle), so
// that `makeLinkLabel` can take over its drawing, its cursor and its clicks: the link draws the
// caption in a font of its own, in one colour normally and another while the mouse is over it,
// shows the hand cursor and opens its address when clicked. UI thread only. What a link makes of
// its address, colours and face name is in link_text.h.
#pragma once

#include <cstdint>

#include <wx/control.h>
#include <wx/xrc/xmlres.h>

#include "app/link_text.h"
#include "client/text.h"

namespace pinlan {

struct FontSpec {
  bool bold = false;
  bool italic = false;
  bool strikeOut = false;
  bool underline = false;
  int size = 9;       // points
  Text faceName;      // GBK; at most 31 bytes are used
};

// A static text drawn by the program rather than the toolkit.
class LabelControl : public wxControl {
 public:
  LabelControl() = default;
  LabelControl(wxWindow* parent, wxWindowID id, const wxString& label,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = 0);
  bool Create(wxWindow* parent, wxWindowID id, const wxString& label,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = 0);
  void SetLabel(const wxString& label) override;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void onPaint(wxPaintEvent&);
  // A window that draws itself has no text the accessibility tools can see: this tells them the
  // caption, so screen readers (and the tests that find controls by caption) read it as a label.
  // One implementation per toolkit.
  void describeToAccessibility(const wxString& label);
  wxDECLARE_DYNAMIC_CLASS(LabelControl);
};

// Builds `LabelControl`s from window resources (class "LabelControl").
class LabelControlXmlHandler : public wxXmlResourceHandler {
 public:
  LabelControlXmlHandler();
  wxObject* DoCreateResource() override;
  bool CanHandle(wxXmlNode* node) override;
};

// The toolkit's colour for 0x00BBGGRR (rgbFromBgr).
wxColour colourFromBgr(std::uint32_t bgr);

// Makes `window` a link to `url`. False when there is no window or it already is a link; a
// window's link ends when the window is destroyed.
bool makeLinkLabel(wxWindow* window, std::string_view url, const FontSpec& font,
                   std::uint32_t normalColour, std::uint32_t hoverColour);

// Whether `window` currently is a link (for tests and checks).
bool isLinkLabel(const wxWindow* window);
// Whether the link on `window` is drawn in its hover colour now.
bool isLinkHovered(const wxWindow* window);
// The address the link on `window` opens; empty when it is no link.
Text linkAddress(const wxWindow* window);

// Gives `window` a tooltip showing `text` (and `title` above it when `withTitle`). This toolkit
// draws every tooltip the same way, so `balloon` changes nothing. False when there is no window.
bool AttachToolTip(wxWindow* window, std::string_view text, bool balloon, std::string_view title,
                   bool withTitle);

}  // namespace pinlan
