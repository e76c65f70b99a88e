// Keeping the program on one processor.
#pragma once

namespace pinlan {

// Restricts every thread of the process to the first processor it may use; threads started
// afterwards inherit the restriction from the thread that starts them. Called first thing in
// main(), before the toolkit starts threads of its own, and once more when the window is up, for
// the graphics driver's threads, which set a processor mask of their own when they start.
// The restriction is the program's own: a process started by fork (the user's browser, a new
// version) gets back the mask the program was started with, between fork and exec. Failure is
// silent: the program then runs as it would anyway.
void restrictToFirstProcessor();

// Gives the calling thread back the mask the process was started with, until the next
// restrictToFirstProcessor(). For the web view's making: WebKit starts its web and network
// processes from the thread that makes the view, with posix_spawn, which no fork handler sees,
// and they would render every page on the program's one processor.
void liftRestrictionOnThisThread();

}  // namespace pinlan
