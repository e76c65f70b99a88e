#include "app/main_window.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "client/encoding.h"
#include "client/http_client.h"
#include "client/platform_credentials.h"
#include "core/search.h"
#include "core/start_up.h"
#include "core/tao_password.h"
#include "app/browser_view.h"
#include "app/link_label.h"
#include "app/native_box.h"
#include "app/settings_files.h"
#include "app/update_check.h"
#include "app/window_resources.h"
#include "present/handlers.h"
#include "present/result_page.h"

#include "icon100.xpm"

namespace pinlan {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr const char* kForumTooltip = "进入Lumora论坛";

wxWindow* child(wxWindow* window, Control c) { return window->FindWindow(static_cast<int>(c)); }

// The key codes the keyword handler knows, from the toolkit's; any other key is 0, so that no
// toolkit code can pass for Enter or F12.
int virtualKeyOf(const wxKeyEvent& e) {
  switch (e.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      return kKeyEnter;
    case WXK_F12:
      return kKeyF12;
    default:
      return 0;
  }
}

void applyLayout(Shell& shell, wxWindow* window) {
  wxWindow* list = shell.controls.widget(Control::categoryList);
  wxWindow* edge = shell.controls.widget(Control::edgeButton);
  wxWindow* forum = shell.controls.widget(Control::forumLink);
  wxWindow* browser = child(window, Control::browserView);
  if (!list || !edge || !forum || !browser) return;
  auto rectOf = [](wxWindow* w) {
    const wxRect r = w->GetRect();
    return Rect{r.x, r.y, r.width, r.height};
  };
  const wxSize client = window->GetClientSize();
  const WindowLayout next = layoutFor(
      client.x, client.y,
      WindowLayout{rectOf(list), rectOf(edge), rectOf(forum), rectOf(browser)});
  auto place = [](wxWindow* w, const Rect& r) { w->SetSize(r.x, r.y, r.width, r.height); };
  place(list, next.categoryList);
  place(edge, next.edgeButton);
  place(forum, next.forumLink);
  place(browser, next.browserView);
}

// The page an earlier run left in the result folder, as the view takes it. Nothing when there is
// none, and also when the folder cannot be used or the view could not be given the path: the
// program then starts with a search, whose page build says that the page cannot be written.
std::optional<Text> earlierResultPage() {
  const std::optional<std::filesystem::path> page = resultPagePath();
  const std::optional<Text> target = page ? navigationTarget(*page) : std::nullopt;
  std::error_code error;
  if (!target || !std::filesystem::exists(*page, error)) return std::nullopt;
  return target;
}

FontSpec forumFont() {
  FontSpec font;
  font.faceName = gbkFromUtf8("宋体");
  font.size = 11;
  font.underline = true;
  return font;
}

}  // namespace

wxIcon programIcon() { return wxIcon(icon100_xpm); }

void bindControls(Shell& shell, wxDialog* window) {
  constexpr Control order[] = {
      Control::areaBox,          Control::sortBox,           Control::maxPriceBox,
      Control::minPriceBox,      Control::minCreditBox,      Control::maxCreditBox,
      Control::categoryList,     Control::searchButton,      Control::nextPageButton,
      Control::prevPageButton,   Control::keywordBox,        Control::largePictureRadio,
      Control::smallPictureRadio, Control::subCategoryBox,   Control::edgeButton,
      Control::forumLink,        Control::StatusLabel};
  for (const Control c : order) shell.controls.attach(c, child(window, c));
  shell.controls.check(Control::largePictureRadio);
}

void wireEvents(Shell& shell, wxDialog* window) {
  Session& session = shell.session;
  WidgetControls& controls = shell.controls;

  // The search must read the selection the click makes. The toolkit moves the selection after
  // this handler has passed the press on, so the search starts once that has happened. A press
  // on the entry already chosen searches again, as the user asked.
  controls.widget(Control::categoryList)->Bind(wxEVT_LEFT_DOWN, [&session](wxMouseEvent& e) {
    e.Skip();
    wxTheApp->CallAfter([&session] { onCategorySelected(session); });
  });
  controls.widget(Control::searchButton)->Bind(wxEVT_BUTTON, [&session](wxCommandEvent&) {
    startSearch(session);
  });
  controls.widget(Control::keywordBox)->Bind(wxEVT_KEY_DOWN, [&shell](wxKeyEvent& e) {
    if (!onKeywordKey(shell.session, virtualKeyOf(e), [&shell] { openAccountDialog(shell); }))
      e.Skip();
  });
  const auto onOption = [&session](OptionBox box) {
    return [&session, box](wxCommandEvent&) { onOptionChanged(session, box); };
  };
  for (const Control c : {Control::areaBox, Control::sortBox})
    controls.widget(c)->Bind(wxEVT_CHOICE, onOption(OptionBox::areaOrSort));
  for (const Control c : {Control::minPriceBox, Control::maxPriceBox})
    controls.widget(c)->Bind(wxEVT_CHOICE, onOption(OptionBox::price));
  for (const Control c : {Control::minCreditBox, Control::maxCreditBox})
    controls.widget(c)->Bind(wxEVT_CHOICE, onOption(OptionBox::credit));
  controls.widget(Control::subCategoryBox)->Bind(wxEVT_CHOICE, [&session](wxCommandEvent&) {
    onSubCategoryChanged(session);
  });
  controls.widget(Control::prevPageButton)->Bind(wxEVT_BUTTON, [&session](wxCommandEvent&) {
    onPrevPage(session);
  });
  controls.widget(Control::nextPageButton)->Bind(wxEVT_BUTTON, [&session](wxCommandEvent&) {
    onNextPage(session);
  });
  for (const Control c : {Control::largePictureRadio, Control::smallPictureRadio})
    controls.widget(c)->Bind(wxEVT_RADIOBUTTON, [&session](wxCommandEvent&) {
      onDisplayModeChanged(session);
    });
  controls.widget(Control::edgeButton)->Bind(wxEVT_BUTTON, [&shell](wxCommandEvent&) {
    openAccountDialog(shell);
  });
  window->Bind(wxEVT_SIZE, [&shell, window](wxSizeEvent& e) {
    applyLayout(shell, window);
    e.Skip();
  });
}

void buildMainWindow(Shell& shell, wxDialog* window) {
  Session& session = shell.session;
  MainControls& controls = shell.controls;

  window->SetBackgroundColour(colourFromBgr(kWhite));
  window->SetIcon(programIcon());

  shell.mainWindow = window;
  bindControls(shell, window);
  wireEvents(shell, window);
  // Before the first job: the category load and the first search go to the chosen platform.
  startOnChosenPlatform(session, shell.settings, credentialsFromEnvironment());

  reportOversizedSettingsFiles(controls, shell.settings);
  removeOldExecutable(shell.settings);

  for (const Control c : {Control::largePictureRadio, Control::smallPictureRadio,
                          Control::StatusLabel})
    if (wxWindow* w = shell.controls.widget(c)) w->SetBackgroundColour(colourFromBgr(kWhite));
  if (wxWindow* keyword = shell.controls.widget(Control::keywordBox)) keyword->SetFocus();

  wxWindow* forum = shell.controls.widget(Control::forumLink);
  makeLinkLabel(forum, session.endpoints.forumUrl, forumFont(), 0x808080, 0x000000);
  AttachToolTip(forum, gbkFromUtf8(kForumTooltip), false, {}, false);

  startUp(session, earlierResultPage(),
          {.loadSettings = [&shell] { loadAffiliateNick(shell.session, shell.settings); },
           .startUpdateCheck = [&shell] { startUpdateCheck(shell); }});

  keepClosableUnderBoxes(window);
  window->Bind(wxEVT_CLOSE_WINDOW, [&shell, window](wxCloseEvent&) {
    // From here on no job reaches the widgets, and a job waiting on the UI thread goes on at
    // once, so the jobs can be waited for once the window is gone. Requests under way are woken
    // to see the cancel now rather than at their next wake-up.
    HttpClient::cancel(shell.closing);
    HttpClient::cancel(shell.session.cancelRequests);
    shell.bridge.close();
    // A box still open runs its own loop around this handler: the loop ended below is only
    // reached once every box has gone.
    closeMessageBoxes();
    // The jobs are waited for after the loop has ended, and a request the network stalls holds
    // that wait for up to its time-out. Destroy() alone leaves the last window on screen until
    // then, frozen; hidden now, it goes when the user closes it.
    window->Hide();
    window->Destroy();
    // Closing this window ends the program. The toolkit would end its loop only once it counts
    // no top-level window left, and with the web view in this window it does not get there.
    wxTheApp->ExitMainLoop();
  });
}

void addBrowserView(Shell& shell) {
  wxDialog* window = shell.mainWindow.get();
  if (!window) return;
  Session& session = shell.session;
  wxWindow* host = child(window, Control::browserView);
  shell.controls.attachBrowser(
      host ? createBrowserView(host, [&session](std::size_t cell) { copyTaoPassword(session, cell); })
           : nullptr);
}

void openAccountDialog(Shell& shell) {
  wxDialog* owner = shell.mainWindow.get();
  if (!owner) return;
  auto* dialog = new wxDialog;
  if (!loadDialogLayout(dialog, owner, "1100")) {
    delete dialog;
    return;
  }
  dialog->SetBackgroundColour(colourFromBgr(kWhite));
  dialog->SetIcon(programIcon());

  auto* change = dynamic_cast<wxButton*>(dialog->FindWindow(1101));
  wxWindow* forum = dialog->FindWindow(1102);
  auto* nickBox = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1103));
  auto* platform = dynamic_cast<wxButton*>(dialog->FindWindow(1105));
  if (!change || !forum || !nickBox || !platform) {
    dialog->Destroy();
    return;
  }
  // The layout's size is the designed single row; the platform button's row goes below it.
  dialog->SetClientSize(dialog->ConvertDialogToPixels(wxSize(199, 48)));
  platform->Bind(wxEVT_BUTTON, [&shell](wxCommandEvent&) { openPlatformDialog(shell); });

  FontSpec font;
  font.faceName = gbkFromUtf8("宋体");
  font.size = 9;
  makeLinkLabel(forum, shell.session.endpoints.forumUrl, font, 0xFF0000, 0x800080);
  AttachToolTip(forum, gbkFromUtf8(kForumTooltip), false, {}, false);

  change->Bind(wxEVT_BUTTON, [&shell, dialog, nickBox](wxCommandEvent&) {
    saveAffiliateNick(shell.session, shell.settings, fromWx(nickBox->GetValue()));
    dialog->Destroy();
  });
  dialog->Bind(wxEVT_CLOSE_WINDOW, [dialog](wxCloseEvent&) { dialog->Destroy(); });
  dialog->Show();
  nickBox->SetFocus();
}

void openPlatformDialog(Shell& shell) {
  wxDialog* owner = shell.mainWindow.get();
  if (!owner) return;
  auto* dialog = new wxDialog;
  if (!loadDialogLayout(dialog, owner, "1200")) {
    delete dialog;
    return;
  }
  dialog->SetBackgroundColour(colourFromBgr(kWhite));
  dialog->SetIcon(programIcon());

  auto* keyBox = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1202));
  auto* secretBox = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1204));
  auto* pidBox = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1206));
  auto* save = dynamic_cast<wxButton*>(dialog->FindWindow(1207));
  auto* clear = dynamic_cast<wxButton*>(dialog->FindWindow(1208));
  if (!keyBox || !secretBox || !pidBox || !save || !clear) {
    dialog->Destroy();
    return;
  }
  // What is stored shows again, but the secret: it stays in its file, and a save asks for it.
  if (const std::optional<PlatformCredentials> stored = readStoredCredentials(shell.settings)) {
    keyBox->ChangeValue(toWx(stored->appKey));
    pidBox->ChangeValue(toWx(stored->pid));
  }

  save->Bind(wxEVT_BUTTON, [&shell, dialog, keyBox, secretBox, pidBox](wxCommandEvent&) {
    const PlatformCredentials typed{fromWx(keyBox->GetValue()), fromWx(secretBox->GetValue()),
                                    fromWx(pidBox->GetValue())};
    if (savePlatformCredentials(shell.session, shell.settings, typed,
                                credentialsFromEnvironment()))
      dialog->Destroy();
  });
  clear->Bind(wxEVT_BUTTON, [&shell, dialog](wxCommandEvent&) {
    clearPlatformCredentials(shell.session, shell.settings, credentialsFromEnvironment());
    dialog->Destroy();
  });
  dialog->Bind(wxEVT_CLOSE_WINDOW, [dialog](wxCloseEvent&) { dialog->Destroy(); });
  dialog->Show();
  keyBox->SetFocus();
}

}  // namespace pinlan
