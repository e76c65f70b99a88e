// The update check that a start finding an earlier result page runs.
#pragma once

#include "api/search_state.h"

namespace pinlan {

// Starts the check for a newer version announced on the notice page. Not written yet: the
// self-update work fills this in; until then no check is made and nothing is started.
void startUpdateCheck(Session& session);

}  // namespace pinlan
