// The main window: built from resource 1000, its controls bound, its events wired.
#pragma once

#include <wx/dialog.h>

#include "app/shell.h"

namespace pinlan {

// Start-up work on the freshly loaded main window, before it is shown: look, icon, web view,
// controls and events, the settings, the filter boxes, the forum link, and then either the first
// search (no result page of an earlier run) or that page and the update check. Starts the
// top-level category load.
void buildMainWindow(Shell& shell, wxDialog* window);

// Attaches the window's controls to the controls the logic drives, by dialog item id, and
// selects the large-picture display.
void bindControls(Shell& shell, wxDialog* window);

// Binds every control event of the window to its handler.
void wireEvents(Shell& shell, wxDialog* window);

// Opens the account dialog (resource 1100) over the main window.
void openAccountDialog(Shell& shell);

// The window's own icon (resource 100).
wxIcon programIcon();

}  // namespace pinlan
