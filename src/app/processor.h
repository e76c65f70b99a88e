// Keeping the program on one processor.
#pragma once

namespace pinlan {

// Restricts every thread of the process to the first processor it may use; threads started
// afterwards inherit the restriction from the thread that starts them. Called first thing in
// main(), before the toolkit starts threads of its own, and once more when the window is up, for
// the graphics driver's threads, which set a processor mask of their own when they start.
// Failure is silent: the program then runs as it would anyway.
void restrictToFirstProcessor();

}  // namespace pinlan
