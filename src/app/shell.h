// What the desktop program holds for its whole run: the bridge to the UI thread, the widgets as
// the logic sees them, the search session and where the settings files live.
#pragma once

#include <atomic>
#include <filesystem>

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "core/session.h"
#include "app/settings_place.h"
#include "app/ui_bridge.h"
#include "app/update_check.h"
#include "app/widget_controls.h"

namespace pinlan {

struct Shell {
  Shell(SettingsPlace place, Endpoints endpoints)
      : settings(std::move(place)), session(controls, std::move(endpoints)) {}
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  UiBridge bridge;
  WidgetControls controls{bridge};
  // The program's folder, where an update would go, and where the settings files live.
  SettingsPlace settings;
  // Set by the main window's close, before the jobs are waited for: an update under way (a
  // download, say) then ends at once rather than hold up the end of the program.
  std::atomic<bool> closing = false;
  ProgramUpdateHost updateHost{*this};
  // After everything its jobs refer to: the jobs end before those go.
  Session session;
  wxWeakRef<wxDialog> mainWindow;
};

}  // namespace pinlan
