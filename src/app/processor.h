// Keeping the program on one processor.
#pragma once

#include <cstdint>

namespace pinlan {

// Restricts every thread of the process to the first processor it may use; threads started
// afterwards are restricted too (on Linux they inherit it from the thread that starts them, on
// Windows each is restricted as it starts). Called first thing in
// main(), before the toolkit starts threads of its own, and once more when the window is up, for
// the graphics driver's threads, which set a processor mask of their own when they start.
// The restriction is the program's own: a process it starts (the user's browser, a new version)
// gets the mask the program was started with (on Linux between fork and exec; on Windows the
// restriction is put on the threads, and a new process inherits the untouched process mask).
// Failure is silent: the program then runs as it would anyway.
void restrictToFirstProcessor();

// Gives the calling thread back the mask the process was started with, until the next
// restrictToFirstProcessor(). For the web view's making: WebKit starts its web and network
// processes from the thread that makes the view, with posix_spawn, which no fork handler sees,
// and they would render every page on the program's one processor. (The Windows web view renders
// in the program's own process; lifting there changes only the calling thread too.)
void liftRestrictionOnThisThread();

// The processors the calling thread may run on now, as a mask of the first 64 (bit n for
// processor n); 0 when the system does not say. For checks of the two calls above.
std::uint64_t processorsOfThisThread();

}  // namespace pinlan
