/*
 * Keeps each control's state in a map keyed by Control, so any control can be read or written
 * without being registered first. Every operation, including the test-side views, takes the one
 * mutex, so logic running on worker threads and a test reading results can share the fake. Message
 * boxes, notifications and navigations are appended in the order they were asked for, until
 * forgetRecorded drops them.
 */
#include "fake_controls.h"

#include "core/filter_boxes.h"

namespace pinlan::test {

FakeControls::FakeControls() {
  // The filling calls reach this class's own operations: every member is built by now.
  fillFilterBoxes(*this);
  // Set directly rather than through check(): both radios are still unchecked at this point, so
  // the result is the same.
  controls_[Control::largePictureRadio].checked = true;
  controls_[Control::StatusLabel].shown = false;
}

int FakeControls::selection(Control box) {
  std::lock_guard lock(mutex_);
  // operator[] creates a default State for a control never touched before, so such a box reads -1
  // even on a plain read.
  return controls_[box].selection;
}

void FakeControls::select(Control box, int index) {
  std::lock_guard lock(mutex_);
  State& s = controls_[box];
  // Like a list control: an index outside the items selects nothing.
  s.selection = index >= 0 && static_cast<std::size_t>(index) < s.items.size() ? index : -1;
}

Text FakeControls::itemText(Control box, int index) {
  std::lock_guard lock(mutex_);
  const State& s = controls_[box];
  // An index outside the items gives an empty Text rather than failing.
  return index >= 0 && static_cast<std::size_t>(index) < s.items.size() ? s.items[index] : Text();
}

void FakeControls::clearItems(Control box) {
  std::lock_guard lock(mutex_);
  controls_[box].items.clear();
  // The selection is dropped as well, since the old index would point past the now empty list.
  controls_[box].selection = -1;
}

void FakeControls::addItem(Control box, const Text& label) {
  std::lock_guard lock(mutex_);
  // The selection is left as it was, so a box filled only this way stays at -1 until select is
  // called.
  controls_[box].items.push_back(label);
}

Text FakeControls::text(Control c) {
  std::lock_guard lock(mutex_);
  return controls_[c].text;
}

void FakeControls::setText(Control c, const Text& value) {
  std::lock_guard lock(mutex_);
  controls_[c].text = value;
}

void FakeControls::enable(Control c, bool enabled) {
  std::lock_guard lock(mutex_);
  controls_[c].enabled = enabled;
}

bool FakeControls::isEnabled(Control c) {
  std::lock_guard lock(mutex_);
  return controls_[c].enabled;
}

void FakeControls::setToolTip(Control c, const Text& tip) {
  std::lock_guard lock(mutex_);
  controls_[c].toolTip = tip;
}

Text FakeControls::toolTip(Control c) {
  std::lock_guard lock(mutex_);
  return controls_[c].toolTip;
}

void FakeControls::setClipboard(const Text& value) {
  std::lock_guard lock(mutex_);
  clipboard_ = value;
}

Text FakeControls::clipboard() {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

void FakeControls::show(Control c, bool shown) {
  std::lock_guard lock(mutex_);
  controls_[c].shown = shown;
}

bool FakeControls::isChecked(Control radio) {
  std::lock_guard lock(mutex_);
  return controls_[radio].checked;
}

void FakeControls::check(Control radio) {
  std::lock_guard lock(mutex_);
  // The two picture radios form one group.
  if (radio == Control::largePictureRadio || radio == Control::smallPictureRadio) {
    controls_[Control::largePictureRadio].checked = false;
    controls_[Control::smallPictureRadio].checked = false;
  }
  controls_[radio].checked = true;
}

void FakeControls::messageBox(const Text& message, const Text& title) {
  std::lock_guard lock(mutex_);
  messages_.push_back({message, title});
}

// Delegates without locking, because messageBox takes mutex_ itself.
void FakeControls::notify(const Text& message, const Text& title) { messageBox(message, title); }

void FakeControls::navigate(const Text& target) {
  std::lock_guard lock(mutex_);
  navigations_.push_back(target);
}

std::vector<Text> FakeControls::items(Control box) {
  std::lock_guard lock(mutex_);
  return controls_[box].items;
}

std::vector<ShownMessage> FakeControls::messages() {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<Text> FakeControls::navigations() {
  std::lock_guard lock(mutex_);
  return navigations_;
}

bool FakeControls::isShown(Control c) {
  std::lock_guard lock(mutex_);
  return controls_[c].shown;
}

void FakeControls::setItems(Control box, const std::vector<Text>& labels) {
  std::lock_guard lock(mutex_);
  controls_[box].items = labels;
  // Unlike addItem, a non-empty list starts with entry 0 selected.
  controls_[box].selection = labels.empty() ? -1 : 0;
}

void FakeControls::forgetRecorded() {
  std::lock_guard lock(mutex_);
  messages_.clear();
  // shrink_to_fit releases the capacity as well as the elements, so memory measured afterwards
  // drops.
  messages_.shrink_to_fit();
  navigations_.clear();
  navigations_.shrink_to_fit();
}

}  // namespace pinlan::test
