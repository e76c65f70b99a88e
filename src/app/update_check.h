// The self-update as the desktop program runs it: the update's view of the program, and the
// check that a start finding an earlier result page runs.
#pragma once

#include "update/update_host.h"

namespace pinlan {

struct Shell;

// The running program as the update sees it: the shell's program directory, the executable
// under /proc/self/exe, "config.ini" in the program directory, the main window through the
// shell's bridge; an installed copy only tells of a new version. Owned by the shell; may be called from any job thread.
class ProgramUpdateHost : public UpdateHost {
 public:
  explicit ProgramUpdateHost(Shell& shell) : shell_(shell) {}
  ProgramUpdateHost(const ProgramUpdateHost&) = delete;
  ProgramUpdateHost& operator=(const ProgramUpdateHost&) = delete;

  std::filesystem::path programDirectory() override;
  // Not for an installed copy: the package manager owns its file.
  bool replacesItself() override;
  Text runningExecutableName() override;
  bool recordOldExecutable(const Text& name) override;
  bool startProgram(const std::filesystem::path& file) override;
  // Hands the close over to the UI thread and returns at once.
  void closeMainWindow() override;
  // No once the bridge has closed: a closing program asks nothing.
  bool askYesNo(const Text& message, const Text& title) override;

 private:
  Shell& shell_;
};

// Starts the check for a newer version announced on the notice page on a job of the shell's
// session. The check gives up at its next step once the shell's `closing` is set.
void startUpdateCheck(Shell& shell);

}  // namespace pinlan
