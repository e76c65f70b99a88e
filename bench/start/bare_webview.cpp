// The floor the program's cold start is measured against: one frame holding one web view, from
// the same wxWidgets packages, nothing else. Built by cold_start.py with wx-config.
//
// The frame has the program's window size, so both sides draw the same area. SIGTERM closes it
// through the toolkit, as it closes the program, so the whole-process wall times compare too.
#include <csignal>

#include <glib-unix.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/webview.h>

class BareApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare web view", wxDefaultPosition,
                              wxSize(width_, height_));
    wxWebView::New(frame, wxID_ANY);
    frame->Bind(wxEVT_CLOSE_WINDOW, [frame](wxCloseEvent&) {
      frame->Destroy();
      // As in the program: with a web view the loop does not end on its own.
      wxTheApp->ExitMainLoop();
    });
    frame->Show();
    g_unix_signal_add(SIGTERM, &BareApp::closeOnSignal, frame);
    return true;
  }

  int width_ = 1200;
  int height_ = 800;

 private:
  static gboolean closeOnSignal(gpointer frame) {
    static_cast<wxFrame*>(frame)->Close();
    return G_SOURCE_CONTINUE;
  }
};

wxIMPLEMENT_APP_NO_MAIN(BareApp);

int main(int argc, char** argv) {
  auto* app = new BareApp;
  // "WIDTHxHEIGHT" in the first argument: the size of the window it stands beside.
  if (argc > 1) std::sscanf(argv[1], "%dx%d", &app->width_, &app->height_);
  wxApp::SetInstance(app);
  return wxEntry(argc, argv);
}
