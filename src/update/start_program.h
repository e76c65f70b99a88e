// Starting a downloaded program: the update's hand-over to the new version.
#pragma once

#include <filesystem>

namespace pinlan {

// Starts `file` as a program of its own, with no arguments, this process's environment and
// working directory, and none of its open files; returns at once without waiting for it, and the
// new program outlives this one. False when it could not be started.
// Linux (platform/start_program_posix.cpp): `file` is first made executable for everyone who may
// read it; the program gets a session of its own, so it outlives this process's terminal too, and
// its exit is collected in the background so it never lingers as a zombie while this process runs.
// Windows (platform/start_program_windows.cpp): CreateProcessW, its window shown as usual; the
// handles to it are let go at once.
bool startProgram(const std::filesystem::path& file);

}  // namespace pinlan
