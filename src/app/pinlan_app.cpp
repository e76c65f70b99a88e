// Program entry: the desktop program's start-up and end.
#include <memory>

#include <wx/app.h>
#include <wx/xrc/xmlres.h>

#include "app/main_window.h"
#include "app/processor.h"
#include "app/program_dir.h"
#include "app/shell.h"
#include "app/window_resources.h"
#include "present/steps.h"

namespace pinlan {

class PinlanApp : public wxApp {
 public:
  bool OnInit() override {
    applyCompactLook();
    if (!loadWindowResources()) return false;
    shell_ = std::make_unique<Shell>(programDirectory(), Endpoints::fromEnvironment());
    installDefaultSteps(shell_->session);

    auto* window = new wxDialog;
    if (!wxXmlResource::Get()->LoadDialog(window, nullptr, "1000")) {
      delete window;
      return false;
    }
    SetTopWindow(window);
    buildMainWindow(*shell_, window);
    window->Show();
    return true;
  }

  int OnExit() override {
    if (shell_) {
      // The window is gone and the bridge closed with it; jobs still running finish without it.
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
  pinlan::restrictToFirstProcessor();
  return wxEntry(argc, argv);
}
