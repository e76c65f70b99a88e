// The running executable and its folder: where a copy not installed keeps its settings files.
#pragma once

#include <filesystem>

namespace pinlan {

// The running executable's full path, as the system knows it (/proc/self/exe on Linux,
// GetModuleFileNameW on Windows). Empty when it cannot be read.
std::filesystem::path executablePath();

// The directory of the running executable, without a trailing separator. Empty when the
// executable's path cannot be read; the settings files are then looked for in the working
// directory.
std::filesystem::path programDirectory();

}  // namespace pinlan
