// The text of resources/windows.xrc, built into the program.
#pragma once

#include <string_view>

namespace pinlan {

extern const std::string_view kWindowsXrc;

}  // namespace pinlan
