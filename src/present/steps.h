// Wires the real steps of a search into a session: parse, credit lookup, page build, categories.
#pragma once

#include "core/session.h"

namespace pinlan {

void installDefaultSteps(Session& session);

}  // namespace pinlan
