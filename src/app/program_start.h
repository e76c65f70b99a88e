// What the program's start and end need of the system beneath the toolkit. One implementation
// per toolkit (platform/program_start_gtk.cpp, platform/program_start_msw.cpp).
#pragma once

#include <functional>

namespace pinlan {

// Makes standard output and standard error reach whoever started the program, for the answers
// main() prints without starting the window (--version, --help). A Windows program built for the
// window subsystem starts without a console: it writes to handles its starter gave it (a
// redirection, a pipe) when there are some, else to the console of the process that started it
// (the command prompt), when there is one; with neither, the text goes nowhere. Nothing to do
// on Linux.
void reachStarterConsole();

// Has `close` run on the UI thread whenever the system asks the program to end: SIGTERM and
// SIGINT on Linux (a session ending, a test). Windows asks the program's windows themselves
// (WM_CLOSE, WM_ENDSESSION), which the toolkit turns into the main window's close, so there is
// nothing to add there. Called once, on the UI thread, with the event loop about to run.
void closeOnEndRequest(std::function<void()> close);

}  // namespace pinlan
