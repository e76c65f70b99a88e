// An in-memory main window: what the logic sees of the widgets, for tests without a display.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "core/main_controls.h"

namespace pinlan::test {

struct ShownMessage {
  Text message;
  Text title;
};

class FakeControls : public MainControls {
 public:
  // Filled as the program fills its window at start-up: the six filter boxes by fillFilterBoxes
  // (each at entry 0), large pictures chosen, the status label hidden, everything enabled.
  FakeControls();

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
  // Recorded with the message boxes, in the order they were asked for.
  void notify(const Text& message, const Text& title) override;
  void navigate(const Text& target) override;
  void setClipboard(const Text& value) override;

  // Test-side views, thread-safe.
  Text toolTip(Control c);
  Text clipboard();
  std::vector<Text> items(Control box);
  std::vector<ShownMessage> messages();
  std::vector<Text> navigations();
  void setItems(Control box, const std::vector<Text>& labels);
  // Drops the messages and navigations recorded so far (long sessions that only watch memory).
  void forgetRecorded();

 private:
  struct State {
    std::vector<Text> items;
    int selection = -1;
    Text text;
    bool enabled = true;
    bool shown = true;
    bool checked = false;
    Text toolTip;
  };
  std::mutex mutex_;
  std::map<Control, State> controls_;
  std::vector<ShownMessage> messages_;
  std::vector<Text> navigations_;
  Text clipboard_;
};

}  // namespace pinlan::test
