// The main window's controls as the logic sees them.
//
// The search, the category loads, the credit lookup and the paging handlers read and change the
// window only through this interface, so they run without a display: the desktop program
// implements it on its widgets (marshalling every call onto the UI thread), tests implement it in
// memory. Every operation may be called from any thread. All text is GBK.
#pragma once

#include "client/text.h"

namespace pinlan {

// Named after the dialog item ids of the main window.
enum class Control {
  categoryList = 1001,
  keywordBox = 1002,
  searchButton = 1003,
  areaBox = 1004,
  sortBox = 1005,
  nextPageButton = 1006,
  prevPageButton = 1007,
  maxPriceBox = 1008,
  minPriceBox = 1009,
  minCreditBox = 1010,
  maxCreditBox = 1011,
  browserView = 1012,
  edgeButton = 1013,
  largePictureRadio = 1014,
  smallPictureRadio = 1015,
  forumLink = 1016,
  subCategoryBox = 1017,
  StatusLabel = 1018,
};

class MainControls {
 public:
  virtual ~MainControls() = default;

  // List box and drop-down lists.
  virtual int selection(Control box) = 0;  // -1 when nothing is selected
  virtual void select(Control box, int index) = 0;
  virtual Text itemText(Control box, int index) = 0;  // empty past the end
  virtual void clearItems(Control box) = 0;
  virtual void addItem(Control box, const Text& label) = 0;

  // Edits and labels.
  virtual Text text(Control c) = 0;
  virtual void setText(Control c, const Text& value) = 0;

  virtual void enable(Control c, bool enabled) = 0;
  virtual bool isEnabled(Control c) = 0;
  // The control's tooltip; empty text takes it away. Handed over without waiting.
  virtual void setToolTip(Control c, const Text& tip) = 0;
  virtual void show(Control c, bool shown) = 0;
  virtual bool isShown(Control c) = 0;

  // Radio buttons.
  virtual bool isChecked(Control radio) = 0;
  virtual void check(Control radio) = 0;

  // A message box with one OK button and no owner window; returns when it has been closed.
  virtual void messageBox(const Text& message, const Text& title) = 0;
  // The same box, handed over without waiting for it and never shown inside the caller, even on
  // the UI thread: for a message that is an effect under the newest-search gate.
  virtual void notify(const Text& message, const Text& title) = 0;

  // Shows a page (a local file path or "about:blank") in the browser view.
  virtual void navigate(const Text& target) = 0;

  // Puts `value` on the desktop's clipboard as text. Handed over without waiting.
  virtual void setClipboard(const Text& value) = 0;
};

}  // namespace pinlan
