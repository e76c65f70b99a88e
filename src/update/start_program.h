// Starting a downloaded program on a POSIX system.
#pragma once

#include <filesystem>

namespace pinlan {

// Makes `file` executable for everyone who may read it and starts it as a program of its own:
// no arguments, this process's environment and working directory, a session of its own so it
// outlives this process and its terminal. Returns at once without waiting for it; its exit is
// collected in the background so it never lingers as a zombie while this process runs on. False
// when it could not be made executable or started.
bool startProgram(const std::filesystem::path& file);

}  // namespace pinlan
