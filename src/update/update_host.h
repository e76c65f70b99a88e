// What the self-update needs of the running program, apart from the main window's controls.
//
// The update runs on a job thread; the program implements this on its own settings and windows,
// tests implement it in memory. Every operation may be called from that job thread and must be
// safe to call from it (a program marshals the window operations onto its UI thread and waits
// for them). All text is GBK.
#pragma once

#include <filesystem>

#include "client/text.h"

namespace pinlan {

class UpdateHost {
 public:
  virtual ~UpdateHost() = default;

  // The directory of the running executable; the new version is saved there.
  virtual std::filesystem::path programDirectory() = 0;

  // Whether this copy may download a new version and hand over to it. An installed copy may
  // not: the package manager owns its file and brings the new version itself.
  virtual bool replacesItself() { return true; }

  // The running executable's file name, without directory.
  virtual Text runningExecutableName() = 0;

  // Stores `name` under key "gxq" of section "Lumora" in the program directory's "config.ini",
  // so the next start removes that file. An empty `name` clears the entry. False when the file
  // could not be written.
  virtual bool recordOldExecutable(const Text& name) = 0;

  // Starts the program `file` on its own and returns without waiting for it (startProgram() of
  // update/start_program.h). False when it could not be started.
  virtual bool startProgram(const std::filesystem::path& file) = 0;

  // Asks the main window to close, as the user's close would; the program then ends as on any
  // close. May return before the window has gone.
  virtual void closeMainWindow() = 0;

  // A message box with `message`, the title `title` and the buttons Yes and No, owned by no
  // window; returns when it has been answered. True for Yes; closing the box counts as No.
  virtual bool askYesNo(const Text& message, const Text& title) = 0;
};

}  // namespace pinlan
