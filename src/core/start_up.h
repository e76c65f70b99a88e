// The program's start on the main window's controls: everything of it that needs no widget.
#pragma once

#include <functional>
#include <optional>

#include "client/text.h"
#include "core/session.h"

namespace pinlan {

// What start-up leaves to the program around it. Both are called on the calling thread.
struct StartUpHooks {
  // Reads the settings that change the session (the stored affiliate nick). Called once the
  // built-in nick is in force and the filter boxes are filled, before either branch.
  std::function<void()> loadSettings;
  // Starts the check for a newer version; called only when an earlier page is shown.
  std::function<void()> startUpdateCheck;
};

// The two ways a start goes.
enum class StartBranch {
  firstSearch,  // nothing of an earlier run to show: the first search was started
  earlierPage,  // the earlier run's page is shown and the update check started
};

// The keyword the first search runs with: "话费充值".
Text firstSearchKeyword();

// The start, once the window's controls are bound, in this order:
// 1. large pictures chosen;
// 2. the top-level category load started on a job of the session;
// 3. the six filter boxes filled, entry 0 selected in each (fillFilterBoxes);
// 4. the built-in affiliate nick put in force, then hooks.loadSettings;
// 5. with `earlierPage` (the navigation target of the result page an earlier run left) that page
//    is shown and hooks.startUpdateCheck called; without it the keyword box gets
//    firstSearchKeyword() and a search starts (startSearch).
// Returns at once; the loads and the search run on jobs. An empty hook is skipped.
StartBranch startUp(Session& session, const std::optional<Text>& earlierPage,
                    const StartUpHooks& hooks);

}  // namespace pinlan
