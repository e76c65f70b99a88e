/*
 * Builds the entries of the main window's filter boxes from the option tables and switches the two
 * credit boxes on or off. filterBoxLabels maps each box to its captions, fillFilterBoxes empties
 * and refills every box in kFilterBoxes and selects entry 0, and showCreditFilter later resets and
 * disables the credit boxes for a platform that does not filter by credit.
 */
#include "core/filter_boxes.h"

#include "client/encoding.h"
#include "client/option_tables.h"

namespace pinlan {

namespace {

std::vector<Text> labelsOf(const std::vector<OptionRow>& rows) {
  std::vector<Text> labels;
  labels.reserve(rows.size());
  for (const OptionRow& row : rows) labels.push_back(row.label);
  return labels;
}

}  // namespace

std::vector<Text> filterBoxLabels(Control box) {
  switch (box) {
    case Control::areaBox:
      return labelsOf(AreaTable());
    case Control::sortBox:
      return labelsOf(SortTable());
    case Control::minCreditBox:
    // Both credit boxes show one table, so the same index means the same credit level in either
    // box.
    case Control::maxCreditBox:
      return labelsOf(CreditTable());
    case Control::minPriceBox:
      return MinPriceList();
    case Control::maxPriceBox:
      return MaxPriceList();
    default:
      return {};
  }
}

void fillFilterBoxes(MainControls& controls) {
  for (const Control box : kFilterBoxes) {
    // Cleared first so that filling again replaces the entries rather than appending a second
    // copy.
    controls.clearItems(box);
    for (const Text& label : filterBoxLabels(box)) controls.addItem(box, label);
    controls.select(box, 0);
  }
}

Text creditFilterOffTip() { return gbkFromUtf8("开放平台的新接口不按信用筛选"); }

void showCreditFilter(MainControls& controls, bool applies) {
  for (const Control box : {Control::minCreditBox, Control::maxCreditBox}) {
    // A range chosen before would still look in force while the search ignores it.
    if (!applies) controls.select(box, 0);
    controls.enable(box, applies);
    controls.setToolTip(box, applies ? Text() : creditFilterOffTip());
  }
}

}  // namespace pinlan
