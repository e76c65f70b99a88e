/*
 * Makes windows act as hyperlinks and provides a static text control that draws itself.
 * LabelControl clears its rectangle and draws its caption centred, asks for the caption's size
 * plus a small margin, and can be built from window resources through LabelControlXmlHandler.
 * makeLinkLabel records a LinkLabel entry in a program-wide registry keyed by the window pointer,
 * then binds paint, mouse and destroy handlers that look that entry up on each event. The destroy
 * handler removes the entry, so isLinkLabel, isLinkHovered and linkAddress report only on windows
 * that are still alive.
 */
#include "app/link_label.h"

#include <algorithm>
#include <vector>

#include <wx/dcclient.h>
#include <wx/tooltip.h>

#include "app/open_address.h"
#include "app/widget_controls.h"

namespace pinlan {

wxIMPLEMENT_DYNAMIC_CLASS(LabelControl, wxControl);

LabelControl::LabelControl(wxWindow* parent, wxWindowID id, const wxString& label,
                           const wxPoint& pos, const wxSize& size, long style) {
  Create(parent, id, label, pos, size, style);
}

bool LabelControl::Create(wxWindow* parent, wxWindowID id, const wxString& label,
                          const wxPoint& pos, const wxSize& size, long style) {
  // The border is forced off whatever style is passed; if creation fails, nothing is bound and no
  // label is set.
  if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator,
                         "label"))
    return false;
  // With the paint background style the toolkit does no separate erase, so onPaint must clear the
  // whole area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &LabelControl::onPaint, this);
  SetLabel(label);
  return true;
}

void LabelControl::SetLabel(const wxString& label) {
  wxControl::SetLabel(label);
  describeToAccessibility(label);
  Refresh();
}

// The caption's multi-line extent plus a 4 by 2 pixel margin; a 60 by 15 caption asks for 64 by
// 17.
wxSize LabelControl::DoGetBestSize() const {
  wxClientDC dc(const_cast<LabelControl*>(this));
  dc.SetFont(GetFont());
  return dc.GetMultiLineTextExtent(GetLabel()) + wxSize(4, 2);
}

void LabelControl::onPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(GetForegroundColour());
  dc.DrawLabel(GetLabel(), GetClientRect(), wxALIGN_CENTRE);
}

LabelControlXmlHandler::LabelControlXmlHandler() { AddWindowStyles(); }

wxObject* LabelControlXmlHandler::DoCreateResource() {
  XRC_MAKE_INSTANCE(control, LabelControl)
  control->Create(m_parentAsWindow, GetID(), GetText("label"), GetPosition(), GetSize(),
                  GetStyle());
  SetupWindow(control);
  return control;
}

bool LabelControlXmlHandler::CanHandle(wxXmlNode* node) {
  return IsOfClass(node, "LabelControl");
}

// The low byte becomes red, so 0xFF0000 gives red 0, green 0, blue 255, and 0x808080 gives a mid
// grey.
wxColour colourFromBgr(std::uint32_t bgr) {
  const Rgb rgb = rgbFromBgr(bgr);
  return wxColour(rgb.red, rgb.green, rgb.blue);
}

namespace {

struct LinkLabel {
  wxWindow* window = nullptr;
  Text url;
  bool isMail = false;
  wxFont font;
  wxColour normalColour;
  wxColour hoverColour;
  bool hovered = false;
};

// Every live link, in creation order. Touched on the UI thread only.
std::vector<LinkLabel>& registry() {
  static std::vector<LinkLabel> links;
  return links;
}

// A linear search by window pointer. The returned pointer points into the vector, so it is only
// valid until the registry next grows or shrinks.
LinkLabel* findLink(const wxWindow* window) {
  auto& links = registry();
  const auto at = std::find_if(links.begin(), links.end(),
                               [&](const LinkLabel& l) { return l.window == window; });
  return at == links.end() ? nullptr : &*at;
}

// The window is refreshed only when the state actually flips, so constant mouse motion does not
// cause repeated repaints.
void setHovered(wxWindow* window, bool hovered) {
  LinkLabel* link = findLink(window);
  if (!link || link->hovered == hovered) return;
  link->hovered = hovered;
  window->Refresh();
}

void paintLink(wxWindow* window) {
  // The paint DC is made before the lookup, because a paint handler must create one even when it
  // ends up drawing nothing.
  wxPaintDC dc(window);
  const LinkLabel* link = findLink(window);
  if (!link) return;
  dc.SetBackground(wxBrush(window->GetBackgroundColour()));
  dc.Clear();
  dc.SetFont(link->font);
  dc.SetTextForeground(link->hovered ? link->hoverColour : link->normalColour);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawLabel(window->GetLabel(), window->GetClientRect(), wxALIGN_CENTRE);
}

void openLink(const LinkLabel& link) {
  openAddress(toWx(link.url));
}

}  // namespace

bool makeLinkLabel(wxWindow* window, std::string_view url, const FontSpec& spec,
                   std::uint32_t normalColour, std::uint32_t hoverColour) {
  // Refusing a window that is already registered keeps one entry per window, so findLink always
  // has a single answer.
  if (!window || window->IsBeingDeleted() || findLink(window)) return false;

  LinkLabel link;
  link.window = window;
  link.url = linkTarget(url);
  link.isMail = isMailAddress(link.url);
  link.font = wxFont(wxFontInfo(spec.size)
                         .FaceName(toWx(usableFaceName(spec.faceName)))
                         .Bold(spec.bold)
                         .Italic(spec.italic)
                         .Underlined(spec.underline)
                         .Strikethrough(spec.strikeOut));
  link.normalColour = colourFromBgr(normalColour);
  link.hoverColour = colourFromBgr(hoverColour);
  // The entry is copied into the registry, and the handlers capture only the window pointer. Each
  // handler looks the entry up again, since a pointer into the vector would not survive it
  // growing.
  registry().push_back(link);

  // Bound after the window's own handlers, so these run first; what they pass on (Skip) still
  // reaches the window as before.
  window->Bind(wxEVT_PAINT, [window](wxPaintEvent&) { paintLink(window); });
  window->Bind(wxEVT_ENTER_WINDOW, [window](wxMouseEvent& e) {
    setHovered(window, true);
    e.Skip();
  });
  window->Bind(wxEVT_MOTION, [window](wxMouseEvent& e) {
    const wxSize size = window->GetClientSize();
    const wxPoint p = e.GetPosition();
    // The edges count as inside: with an 80 by 20 client area, (80, 20) is hovered and (81, 5) is
    // not.
    setHovered(window, p.x >= 0 && p.y >= 0 && p.x <= size.x && p.y <= size.y);
    e.Skip();
  });
  window->Bind(wxEVT_LEAVE_WINDOW, [window](wxMouseEvent& e) {
    setHovered(window, false);
    e.Skip();
  });
  // Releasing the button drops the hover colour. The address itself is opened on the press.
  window->Bind(wxEVT_LEFT_UP, [window](wxMouseEvent& e) {
    setHovered(window, false);
    e.Skip();
  });
  window->Bind(wxEVT_LEFT_DOWN, [window](wxMouseEvent& e) {
    if (const LinkLabel* l = findLink(window)) openLink(*l);
    e.Skip();
  });
  window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& e) {
    // The entry is removed only when the event comes from this window itself.
    if (e.GetEventObject() == window) {
      auto& links = registry();
      links.erase(std::remove_if(links.begin(), links.end(),
                                 [&](const LinkLabel& l) { return l.window == window; }),
                  links.end());
    }
    e.Skip();
  });
  window->SetCursor(wxCursor(wxCURSOR_HAND));
  window->Refresh();
  return true;
}

bool isLinkLabel(const wxWindow* window) { return findLink(window) != nullptr; }

bool isLinkHovered(const wxWindow* window) {
  const LinkLabel* link = findLink(window);
  return link && link->hovered;
}

Text linkAddress(const wxWindow* window) {
  const LinkLabel* link = findLink(window);
  return link ? link->url : Text();
}

bool AttachToolTip(wxWindow* window, std::string_view text, bool /*balloon*/,
                   std::string_view title, bool withTitle) {
  if (!window || window->IsBeingDeleted()) return false;
  // With a title, the title goes on the first line and the text on the line below it.
  const wxString tip = withTitle ? toWx(Text(title)) + "\n" + toWx(Text(text)) : toWx(Text(text));
  window->SetToolTip(tip);
  return window->GetToolTip() != nullptr;
}

}  // namespace pinlan
