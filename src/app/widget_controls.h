// The main window's controls as the logic sees them, on the real widgets.
//
// Every operation runs on the UI thread through the bridge; from a job thread, reads and the
// message box wait for their answer, changes are handed over and not waited for (they still run
// in the order they were made, before any later read). Text crosses here: GBK inside the
// program, UTF-8 in the toolkit. A control whose widget is gone reads as empty and ignores
// changes.
#pragma once

#include <map>
#include <optional>

#include <wx/weakref.h>
#include <wx/window.h>

#include "core/main_controls.h"
#include "app/ui_bridge.h"

class wxWebView;

namespace pinlan {

wxString toWx(const Text& gbk);
Text fromWx(const wxString& s);

// Shows a message box owned by no window, with the buttons of `style` (wxOK, wxYES_NO), and
// returns the answer (wxID_OK, wxID_YES, wxID_NO; wxID_CANCEL for a box closed without one).
// UI thread only; every message box of the program goes through here.
int showMessageBox(const Text& message, const Text& title, long style);

// Ends every box showMessageBox() has open, as closing its window would. A box runs a loop of its
// own inside the program's; the main window's close calls this, or an open box would keep the
// program alive until someone answered it. UI thread only.
void closeMessageBoxes();

class WidgetControls : public MainControls {
 public:
  explicit WidgetControls(UiBridge& bridge) : bridge_(bridge) {}

  // Makes `window` the widget of `c`. UI thread only, before any job starts.
  void attach(Control c, wxWindow* window);
  // The browser view's widget, which `navigate` drives; null when none could be made. Until this
  // is called, `navigate` keeps its last target, and the view shows it when it is attached.
  // UI thread only.
  void attachBrowser(wxWebView* view);
  // The widget of `c`, or null. UI thread only.
  wxWindow* widget(Control c) const;

  int selection(Control box) override;
  void select(Control box, int index) override;
  Text itemText(Control box, int index) override;
  void clearItems(Control box) override;
  void addItem(Control box, const Text& label) override;
  Text text(Control c) override;
  void setText(Control c, const Text& value) override;
  void enable(Control c, bool enabled) override;
  bool isEnabled(Control c) override;
  void setToolTip(Control c, const Text& tip) override;
  void show(Control c, bool shown) override;
  bool isShown(Control c) override;
  bool isChecked(Control radio) override;
  void check(Control radio) override;
  void messageBox(const Text& message, const Text& title) override;
  void notify(const Text& message, const Text& title) override;
  void navigate(const Text& target) override;
  void setClipboard(const Text& value) override;

 private:
  UiBridge& bridge_;
  // Written only before the first job starts, read on the UI thread.
  std::map<Control, wxWeakRef<wxWindow>> widgets_;
  wxWeakRef<wxWindow> browser_;
  // UI thread only.
  bool browserAttached_ = false;
  std::optional<Text> pendingTarget_;
};

}  // namespace pinlan
