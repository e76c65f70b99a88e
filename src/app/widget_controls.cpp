/*
 * Gives the logic its view of the widgets. Each Control is looked up among the windows given to
 * attach(). Reads go through the bridge's call() and wait for the UI thread, and changes go
 * through post() and return at once. Text crosses between GBK and wxString by way of UTF-8. A
 * Control with no window gives a default answer and ignores changes.
 */
#include "app/widget_controls.h"

#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include <algorithm>
#include <vector>

#include "client/encoding.h"
#include "app/browser_view.h"
#include "app/native_box.h"

namespace pinlan {

// wxString::FromUTF8 takes UTF-8, so GBK goes through utf8FromGbk first, and fromWx goes the other
// way.
wxString toWx(const Text& gbk) { return wxString::FromUTF8(utf8FromGbk(gbk)); }

Text fromWx(const wxString& s) {
  const wxScopedCharBuffer utf8 = s.utf8_str();
  // The buffer carries its length, so every byte is converted, embedded NULs included.
  return gbkFromUtf8(std::string_view(utf8.data(), utf8.length()));
}

namespace {

// The boxes showing now, innermost last. Touched on the UI thread only.
std::vector<wxMessageDialog*>& openBoxes() {
  static std::vector<wxMessageDialog*> boxes;
  return boxes;
}

}  // namespace

int showMessageBox(const Text& message, const Text& title, long style) {
  // wxDIALOG_NO_PARENT keeps wx from giving the box the top window as parent. The box lives in
  // this frame, so its pointer stays in openBoxes() only while ShowModal() runs.
  wxMessageDialog box(nullptr, toWx(message), toWx(title), style | wxCENTRE | wxDIALOG_NO_PARENT);
  openBoxes().push_back(&box);
  const int answer = box.ShowModal();
  std::erase(openBoxes(), &box);
  return answer;
}

void closeMessageBoxes() {
  for (wxMessageDialog* box : openBoxes()) {
    // When endNativeBox reports true, the next box is taken. Otherwise a box still modal ends with
    // wxID_CANCEL, which its showMessageBox then returns.
    if (endNativeBox(*box)) continue;
    if (box->IsModal()) box->EndModal(wxID_CANCEL);
  }
}

namespace {

// The item container behind a list control: the list box and the drop-down lists.
wxItemContainer* itemsOf(wxWindow* w) {
  // dynamic_cast chooses the kind. A null window, or any other kind, gives nullptr, and each list
  // call below then does nothing or returns its default.
  if (auto* list = dynamic_cast<wxListBox*>(w)) return list;
  if (auto* choice = dynamic_cast<wxChoice*>(w)) return choice;
  return nullptr;
}

}  // namespace

void WidgetControls::attach(Control c, wxWindow* window) { widgets_[c] = window; }

void WidgetControls::attachBrowser(wxWebView* view) {
  // Once this has run, even with null, navigate() keeps no more targets. A target kept before is
  // shown now if there is a view, and is dropped either way.
  browser_ = view;
  browserAttached_ = true;
  if (view && pendingTarget_) showInBrowser(view, toWx(*pendingTarget_));
  pendingTarget_.reset();
}

wxWindow* WidgetControls::widget(Control c) const {
  const auto at = widgets_.find(c);
  return at == widgets_.end() ? nullptr : at->second.get();
}

int WidgetControls::selection(Control box) {
  // -1 both for a missing list and for no selection, since GetSelection gives wxNOT_FOUND (-1)
  // then.
  return bridge_.call<int>([this, box] {
    wxItemContainer* items = itemsOf(widget(box));
    return items ? items->GetSelection() : -1;
  });
}

void WidgetControls::select(Control box, int index) {
  bridge_.post([this, box, index] {
    wxItemContainer* items = itemsOf(widget(box));
    if (!items) return;
    // As the platform's lists do: an index out of range leaves nothing selected.
    const bool inRange = index >= 0 && static_cast<unsigned>(index) < items->GetCount();
    items->SetSelection(inRange ? index : wxNOT_FOUND);
  });
}

Text WidgetControls::itemText(Control box, int index) {
  return bridge_.call<Text>([this, box, index] {
    wxItemContainer* items = itemsOf(widget(box));
    // The range is checked before GetString. With 3 items, index 3 or -1 gives empty text.
    if (!items || index < 0 || static_cast<unsigned>(index) >= items->GetCount()) return Text();
    return fromWx(items->GetString(static_cast<unsigned>(index)));
  });
}

void WidgetControls::clearItems(Control box) {
  bridge_.post([this, box] {
    if (wxItemContainer* items = itemsOf(widget(box))) items->Clear();
  });
}

void WidgetControls::addItem(Control box, const Text& label) {
  bridge_.post([this, box, label] {
    if (wxItemContainer* items = itemsOf(widget(box))) items->Append(toWx(label));
  });
}

Text WidgetControls::text(Control c) {
  return bridge_.call<Text>([this, c] {
    wxWindow* w = widget(c);
    if (!w) return Text();
    // An edit gives its value and any other window its label, so a caption reads back through the
    // same call.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) return fromWx(edit->GetValue());
    return fromWx(w->GetLabel());
  });
}

void WidgetControls::setText(Control c, const Text& value) {
  bridge_.post([this, c, value] {
    wxWindow* w = widget(c);
    if (!w) return;
    if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) {
      // ChangeValue, unlike SetValue, sends no text-changed event, so a field set from code does
      // not run its change handler.
      edit->ChangeValue(toWx(value));
    } else {
      w->SetLabel(toWx(value));
      w->Refresh();
    }
  });
}

void WidgetControls::enable(Control c, bool enabled) {
  bridge_.post([this, c, enabled] {
    if (wxWindow* w = widget(c)) w->Enable(enabled);
  });
}

bool WidgetControls::isEnabled(Control c) {
  return bridge_.call<bool>([this, c] {
    wxWindow* w = widget(c);
    // IsThisEnabled reads the widget's own state: a control disabled only through a disabled
    // parent still counts as enabled.
    return w && w->IsThisEnabled();
  });
}

void WidgetControls::setToolTip(Control c, const Text& tip) {
  bridge_.post([this, c, tip] {
    wxWindow* w = widget(c);
    if (!w) return;
    if (tip.empty()) {
      w->UnsetToolTip();
    } else {
      w->SetToolTip(toWx(tip));
    }
  });
}

void WidgetControls::show(Control c, bool shown) {
  bridge_.post([this, c, shown] {
    if (wxWindow* w = widget(c)) w->Show(shown);
  });
}

bool WidgetControls::isShown(Control c) {
  return bridge_.call<bool>([this, c] {
    wxWindow* w = widget(c);
    return w && w->IsShown();
  });
}

bool WidgetControls::isChecked(Control radio) {
  return bridge_.call<bool>([this, radio] {
    auto* button = dynamic_cast<wxRadioButton*>(widget(radio));
    return button && button->GetValue();
  });
}

void WidgetControls::check(Control radio) {
  bridge_.post([this, radio] {
    if (auto* button = dynamic_cast<wxRadioButton*>(widget(radio))) button->SetValue(true);
  });
}

void WidgetControls::messageBox(const Text& message, const Text& title) {
  // No owner: the box stands on its own, as the program's messages always have.
  bridge_.call<int>([message, title] { return showMessageBox(message, title, wxOK); });
}

void WidgetControls::notify(const Text& message, const Text& title) {
  // queue() opens the box later, outside its caller, even on the UI thread, and nothing waits for
  // it.
  bridge_.queue([message, title] { showMessageBox(message, title, wxOK); });
}

void WidgetControls::navigate(const Text& target) {
  bridge_.post([this, target] {
    // Before attachBrowser() a target is kept, each one replacing the last. After it, a target
    // with no view is dropped.
    if (auto* view = dynamic_cast<wxWebView*>(browser_.get())) {
      showInBrowser(view, toWx(target));
    } else if (!browserAttached_) {
      pendingTarget_ = target;
    }
  });
}

void WidgetControls::setClipboard(const Text& value) {
  bridge_.post([value] {
    // The program holds the clipboard's text from here on: the desktop asks for it when the
    // user pastes, for as long as the program runs.
    if (!wxTheClipboard->Open()) return;
    // SetData takes ownership of the new data object.
    wxTheClipboard->SetData(new wxTextDataObject(toWx(value)));
    wxTheClipboard->Close();
  });
}

}  // namespace pinlan
