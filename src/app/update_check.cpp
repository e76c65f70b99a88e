#include "app/update_check.h"

#include <wx/msgdlg.h>

#include "client/encoding.h"
#include "client/file_name.h"
#include "app/ini_file.h"
#include "app/program_dir.h"
#include "app/settings_files.h"
#include "app/shell.h"
#include "update/start_program.h"
#include "update/update_flow.h"

namespace pinlan {

std::filesystem::path ProgramUpdateHost::programDirectory() {
  return shell_.settings.programDir();
}

bool ProgramUpdateHost::replacesItself() { return !shell_.settings.installed(); }

Text ProgramUpdateHost::runningExecutableName() {
  // The name goes into "config.ini" as GBK, and the next start turns it back into a file name.
  // Through UTF-8: Windows' narrow form of a path is the ANSI code page and throws on other names.
  return gbkFromUtf8(utf8FromPath(executablePath().filename()));
}

bool ProgramUpdateHost::recordOldExecutable(const Text& name) {
  return writeIniValue(configFilePath(shell_.settings), kConfigSection, kOldExecutableKey, name);
}

bool ProgramUpdateHost::startProgram(const std::filesystem::path& file) {
  return pinlan::startProgram(file);
}

void ProgramUpdateHost::closeMainWindow() {
  // Not waited for: the close waits for the jobs, this one among them.
  shell_.bridge.post([&shell = shell_] {
    if (wxDialog* window = shell.mainWindow.get()) window->Close();
  });
}

bool ProgramUpdateHost::askYesNo(const Text& message, const Text& title) {
  return shell_.bridge.call<bool>(
      [message, title] { return showMessageBox(message, title, wxYES_NO) == wxID_YES; });
}

void startUpdateCheck(Shell& shell) {
  shell.session.jobs.start([&shell] {
    UpdateChecker(shell.session.endpoints, shell.controls, shell.updateHost, &shell.closing);
  });
}

}  // namespace pinlan
