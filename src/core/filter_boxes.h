// The six filter boxes of the main window and the option tables they show.
#pragma once

#include <vector>

#include "client/text.h"
#include "core/main_controls.h"

namespace pinlan {

// The filter boxes, in the order start-up fills them.
inline constexpr Control kFilterBoxes[] = {Control::areaBox,      Control::sortBox,
                                           Control::minCreditBox, Control::maxCreditBox,
                                           Control::minPriceBox,  Control::maxPriceBox};

// The captions `box` holds, row for row of its option table (client/option_tables.h); empty for
// a control that is no filter box.
std::vector<Text> filterBoxLabels(Control box);

// Replaces the entries of every filter box by its captions and selects entry 0, "no filter", in
// each, as the window shows them at start-up.
void fillFilterBoxes(MainControls& controls);

// Why the credit boxes are off on a platform that does not filter by seller credit.
Text creditFilterOffTip();

// The two credit boxes as the platform in use allows: enabled without a tooltip when it filters
// by credit; otherwise back at entry 0 (no filter), disabled, and the tooltip says why.
void showCreditFilter(MainControls& controls, bool applies);

}  // namespace pinlan
