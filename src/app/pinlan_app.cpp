// Program entry: the desktop program's start-up and end.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include <wx/app.h>

#include "client/http_client.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "app/processor.h"
#include "app/program_start.h"
#include "app/program_dir.h"
#include "app/shell.h"
#include "app/window_resources.h"
#include "present/steps.h"
#include "update/version.h"

namespace pinlan {

class PinlanApp : public wxApp {
 public:
  bool OnInit() override {
    applyCompactLook();
    if (!loadWindowResources()) return false;
    shell_ = std::make_unique<Shell>(SettingsPlace::ofRunningProgram(),
                                     Endpoints::fromEnvironment());
    installDefaultSteps(shell_->session);

    auto* window = new wxDialog;
    if (!loadDialogLayout(window, nullptr, "1000")) {
      delete window;
      return false;
    }
    SetTopWindow(window);
    buildMainWindow(*shell_, window);
    window->Show();
    // The window is on screen before the web view, which takes longer to make than the rest of
    // the window together; the view follows on the loop's next turn and shows whatever page was
    // asked for meanwhile. The graphics driver starts threads with the window and gives them a
    // processor mask of their own; once the window is up they are brought to the first
    // processor too.
    CallAfter([this] {
      liftRestrictionOnThisThread();
      if (shell_) addBrowserView(*shell_);
      restrictToFirstProcessor();
    });

    // A session ending, or a test, asks the program to end: the window closes as if the user
    // closed it, so the jobs are let go and waited for as on any other end.
    closeOnEndRequest([this] {
      if (shell_ && shell_->mainWindow) shell_->mainWindow->Close();
    });
    return true;
  }

  int OnExit() override {
    if (shell_) {
      // The window is gone and the bridge closed with it; jobs still running finish without it.
      HttpClient::cancel(shell_->closing);
      HttpClient::cancel(shell_->session.cancelRequests);
      shell_->bridge.close();
      shell_->session.jobs.waitIdle();
      shell_.reset();
    }
    return wxApp::OnExit();
  }

 private:
  std::unique_ptr<Shell> shell_;
};

}  // namespace pinlan

wxDECLARE_APP(pinlan::PinlanApp);
wxIMPLEMENT_APP_NO_MAIN(pinlan::PinlanApp);

int main(int argc, char** argv) {
  // Before the toolkit, which would open the display and take arguments of its own.
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  const pinlan::CommandLineAnswer answer =
      pinlan::answerCommandLine(arguments, pinlan::kProgramVersion);
  if (!answer.run) {
    pinlan::reachStarterConsole();
    std::fputs(answer.output.c_str(), answer.toStandardError ? stderr : stdout);
    return answer.exitStatus;
  }
  pinlan::restrictToFirstProcessor();
  return wxEntry(argc, argv);
}
