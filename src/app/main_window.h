// The main window: built from resource 1000, its controls bound, its events wired.
#pragma once

#include <wx/dialog.h>

#include "app/shell.h"

namespace pinlan {

// Start-up work on the freshly loaded main window, before it is shown: look, icon, controls and
// events, the settings files, the forum link, and then startUp (core/start_up.h) with the page an
// earlier run left, if any: the filter boxes, the top-level category load, the stored nick, and
// either the first search or that page and the update check. The web view is not made here (see
// addBrowserView); what is shown before it exists is shown once it does.
void buildMainWindow(Shell& shell, wxDialog* window);

// Makes the web view in the main window's browser host and hands it to the controls, which show
// in it the last page asked for so far, if any. The view costs more than the rest of the window
// together, so the program calls this once the window is on screen. Does nothing when the main
// window is gone.
void addBrowserView(Shell& shell);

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
