// What the desktop program holds for its whole run: the bridge to the UI thread, the widgets as
// the logic sees them, the search session and where the settings files live.
#pragma once

#include <filesystem>

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "api/search_state.h"
#include "app/ui_bridge.h"
#include "app/widget_controls.h"

namespace pinlan {

struct Shell {
  Shell(std::filesystem::path dir, Endpoints endpoints)
      : session(controls, std::move(endpoints)), programDir(std::move(dir)) {}
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  UiBridge bridge;
  WidgetControls controls{bridge};
  Session session;  // after the controls it refers to; its jobs end before they go
  std::filesystem::path programDir;
  wxWeakRef<wxDialog> mainWindow;
};

}  // namespace pinlan
