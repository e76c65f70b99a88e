// The window layouts built into the program and the look of its controls.
#pragma once

namespace pinlan {

// Registers the program's window layouts (resources 1000 and 1100) with the resource loader.
// False when they cannot be read.
bool loadWindowResources();

// Gives the standard controls a compact look, so they fit the dialog-unit sizes of the layouts:
// the desktop theme's paddings are made for larger controls.
void applyCompactLook();

}  // namespace pinlan
