// Keeping the program on one processor.
#pragma once

namespace pinlan {

// Restricts the calling thread, and so every thread it starts afterwards, to the first processor
// the process may use. Called first thing in main(), before the toolkit starts threads of its
// own, this covers the whole program. Failure is silent: the program runs as it would anyway.
void restrictToFirstProcessor();

}  // namespace pinlan
