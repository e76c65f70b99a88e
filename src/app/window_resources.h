// The window layouts built into the program and the look of its controls.
#pragma once

#include <wx/dialog.h>

namespace pinlan {

// Registers the program's window layouts (resources 1000, 1100 and 1200) with the resource
// loader.
// False when they cannot be read.
bool loadWindowResources();

// Builds `dialog` from the layout `name` ("1000", "1100") with `parent` as its owner, sized and
// centred in the dialog units of its own font. False when the layout cannot be built.
bool loadDialogLayout(wxDialog* dialog, wxWindow* parent, const wxString& name);

// Gives the standard controls a compact look, so they fit the dialog-unit sizes of the layouts:
// the GTK theme's paddings are made for larger controls. Nothing to do on Windows.
void applyCompactLook();

}  // namespace pinlan
