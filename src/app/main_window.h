// The main window: built from resource 1000, its controls bound, its events wired.
#pragma once

#include <wx/dialog.h>

#include "app/shell.h"

namespace pinlan {

// Start-up work on the freshly loaded main window, before it is shown: look, icon, web view,
// controls and events, the settings files, the forum link, and then startUp (core/start_up.h)
// with the page an earlier run left, if any: the filter boxes, the top-level category load, the
// stored nick, and either the first search or that page and the update check.
void buildMainWindow(Shell& shell, wxDialog* window);

// Attaches the window's controls to the controls the logic drives, by dialog item id, and
// selects the large-picture display.
void bindControls(Shell& shell, wxDialog* window);

// Binds every control event of the window to its handler.
void wireEvents(Shell& shell, wxDialog* window);

// Opens the account dialog (resource 1100) over the main window.
void openAccountDialog(Shell& shell);

// Opens the open-platform dialog (resource 1200): the user's app key, app secret (masked) and
// ad-zone PID, saved or cleared (savePlatformCredentials, clearPlatformCredentials).
void openPlatformDialog(Shell& shell);

// The window's own icon (resource 100).
wxIcon programIcon();

}  // namespace pinlan
