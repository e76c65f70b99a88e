#include "core/start_up.h"

#include "client/encoding.h"
#include "core/category_load.h"
#include "core/filter_boxes.h"
#include "core/search.h"

namespace pinlan {

Text firstSearchKeyword() { return gbkFromUtf8("话费充值"); }

StartBranch startUp(Session& session, const std::optional<Text>& earlierPage,
                    const StartUpHooks& hooks) {
  MainControls& controls = session.controls;
  controls.check(Control::largePictureRadio);

  session.jobs.start([&session] { loadCategories(session, 0, 0); });
  fillFilterBoxes(controls);

  // In force before the settings are read, so a start that reads no settings still searches
  // under the built-in account.
  session.state.with([](SearchState& s) { s.affiliateNick = Text(kBuiltInNick); });
  if (hooks.loadSettings) hooks.loadSettings();

  if (!earlierPage) {
    controls.setText(Control::keywordBox, firstSearchKeyword());
    startSearch(session);
    return StartBranch::firstSearch;
  }
  controls.navigate(*earlierPage);
  if (hooks.startUpdateCheck) hooks.startUpdateCheck();
  return StartBranch::earlierPage;
}

}  // namespace pinlan
