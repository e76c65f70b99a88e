// The program's window pieces in-process, under a real X server: the bridge to the UI thread,
// the controls on real widgets, the window layouts, and link labels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include "client/encoding.h"
#include "app/link_label.h"
#include "app/ui_bridge.h"
#include "app/widget_controls.h"
#include "app/window_resources.h"

namespace pinlan {
namespace {

using namespace std::chrono_literals;

// Runs the UI thread's queue until `done` holds or `timeout` passes.
template <typename Pred>
bool pumpUntil(Pred done, std::chrono::milliseconds timeout = 5000ms) {
  // The deadline is fixed once; because it is checked only after `done()` fails, a predicate that
  // already holds returns true even with a zero timeout.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Each pass runs both the app's pending events and the active loop's yield, so work queued for
    // the UI thread from other threads gets handled; GetActive() is non-null because main
    // activates a loop for every test. The 5 ms sleep keeps the loop from spinning.
    wxTheApp->ProcessPendingEvents();
    wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The predicate never holds, so this always runs the whole span and the false result is dropped;
// tests use it to let deferred work, such as destroying a top-level window, take place.
void pumpFor(std::chrono::milliseconds span) {
  pumpUntil([] { return false; }, span);
}

// The worker blocks in call() until the main thread pumps; wxThread::IsMain() inside the callable
// shows where it ran, and 42 comes back as call's result.
TEST(UiBridge, AWorkerGetsTheValueReadOnTheUiThread) {
  UiBridge bridge;
  std::atomic<bool> ranOnUiThread = false;
  std::atomic<int> value = 0;
  std::atomic<bool> finished = false;
  std::thread worker([&] {
    value = bridge.call<int>([&] {
      ranOnUiThread = wxThread::IsMain();
      return 42;
    });
    finished = true;
  });
  EXPECT_TRUE(pumpUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(ranOnUiThread);
}

TEST(UiBridge, ChangesRunInOrderBeforeALaterRead) {
  UiBridge bridge;
  // A plain vector is enough: only the UI thread writes it, and the main thread reads it after
  // join().
  std::vector<int> seen;  // touched on the UI thread only
  std::atomic<std::size_t> countSeen = 0;
  std::atomic<bool> finished = false;
  std::thread worker([&] {
    // Three posts then a call from the same worker: a result of 3 shows the posted changes ran, in
    // order, before the later read was answered.
    for (int i = 1; i <= 3; ++i) bridge.post([&seen, i] { seen.push_back(i); });
    countSeen = bridge.call<std::size_t>([&] { return seen.size(); });
    finished = true;
  });
  EXPECT_TRUE(pumpUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(countSeen, 3u);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// On the UI thread both post and call run the callable at once, with no pumping between the call
// and the check.
TEST(UiBridge, OnTheUiThreadACallRunsAtOnce) {
  UiBridge bridge;
  bool posted = false;
  bridge.post([&] { posted = true; });
  EXPECT_TRUE(posted);  // no queue was run
  EXPECT_EQ(bridge.call<int>([] { return 7; }), 7);
}

TEST(UiBridge, ClosingReleasesAWaitingWorkerAndDropsQueuedCalls) {
  UiBridge bridge;
  std::atomic<bool> ran = false;
  std::atomic<bool> finished = false;
  std::atomic<int> value = -1;
  std::thread worker([&] {
    value = bridge.call<int>([&] {
      ran = true;
      return 7;
    });
    finished = true;
  });
  // The UI thread does not run its queue: the worker waits until the bridge closes.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(finished);
  bridge.close();
  worker.join();
  EXPECT_EQ(value, 0);
  // Pumping after close would run the call if it were still queued, so `ran` staying false shows
  // it was removed.
  pumpFor(50ms);
  EXPECT_FALSE(ran);  // the queued call was dropped, not run late

  // After closing nothing runs, on any thread, and nothing waits.
  bool late = false;
  // After close, post from the UI thread runs nothing, and call returns 0 at once on the UI thread
  // and on a fresh worker alike.
  bridge.post([&] { late = true; });
  EXPECT_EQ(bridge.call<int>([] { return 5; }), 0);
  std::thread([&] { EXPECT_EQ(bridge.call<int>([] { return 5; }), 0); }).join();
  EXPECT_FALSE(late);
}

// Each test gets a fresh bridge, controls bound to it, and a shown frame as parent for its
// widgets, so destroying the frame takes the widgets with it.
struct WidgetsFixture : ::testing::Test {
  UiBridge bridge;
  // Declared after bridge, so it is built after the bridge and destroyed before it.
  WidgetControls controls{bridge};
  wxFrame* frame = nullptr;
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "widgets");
    frame->Show();
  }
  void TearDown() override {
    // A top-level window's Destroy is deferred; the short pump lets it finish before the next
    // test.
    if (frame) frame->Destroy();
    pumpFor(20ms);
  }
  // Runs `work` on a worker thread while the UI thread runs its queue.
  template <typename F>
  void fromWorker(F work) {
    std::atomic<bool> finished = false;
    // The work runs off the UI thread, so every WidgetControls call inside it must cross the
    // bridge, which the main thread serves by pumping until `finished`.
    std::thread worker([&] {
      work();
      finished = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return finished.load(); }));
    worker.join();
  }
};

TEST_F(WidgetsFixture, TextCrossesAsGbkInsideAndUtf8InTheWidgets) {
  auto* edit = new wxTextCtrl(frame, wxID_ANY);
  auto* box = new wxChoice(frame, wxID_ANY);
  controls.attach(Control::keywordBox, edit);
  controls.attach(Control::areaBox, box);
  // The program side holds GBK bytes (gbkFromUtf8), while the widgets hold wxString built from
  // UTF-8; the checks cover both sides of that crossing.
  const Text keyword = gbkFromUtf8("话费充值");
  fromWorker([&] {
    controls.setText(Control::keywordBox, keyword);
    controls.addItem(Control::areaBox, gbkFromUtf8("所在地"));
    controls.addItem(Control::areaBox, gbkFromUtf8("江浙沪"));
    controls.select(Control::areaBox, 1);
    EXPECT_EQ(controls.text(Control::keywordBox), keyword);
    EXPECT_EQ(controls.itemText(Control::areaBox, 1), gbkFromUtf8("江浙沪"));
    // Index 2 is past the two items, so itemText gives an empty Text.
    EXPECT_EQ(controls.itemText(Control::areaBox, 2), "");
    EXPECT_EQ(controls.selection(Control::areaBox), 1);
    controls.select(Control::areaBox, 5);  // out of range: nothing selected, as a list does
    EXPECT_EQ(controls.selection(Control::areaBox), -1);
  });
  // After the worker is done the widgets are read directly on the UI thread, as the user would see
  // them.
  EXPECT_EQ(edit->GetValue(), wxString::FromUTF8("话费充值"));
  EXPECT_EQ(box->GetCount(), 2u);
  EXPECT_EQ(box->GetString(0), wxString::FromUTF8("所在地"));
}

TEST_F(WidgetsFixture, AControlWhoseWidgetIsGoneReadsEmptyAndIgnoresChanges) {
  auto* box = new wxChoice(frame, wxID_ANY);
  box->Append("x");
  box->SetSelection(0);
  auto* radio = new wxRadioButton(frame, wxID_ANY, "r", wxDefaultPosition, wxDefaultSize,
                                  wxRB_GROUP);
  controls.attach(Control::sortBox, box);
  controls.attach(Control::largePictureRadio, radio);
  // Both widgets are destroyed after being attached and before any call, so every read must come
  // back empty, -1 or false and every write must change nothing.
  box->Destroy();
  radio->Destroy();
  fromWorker([&] {
    controls.addItem(Control::sortBox, "y");
    EXPECT_EQ(controls.selection(Control::sortBox), -1);
    EXPECT_EQ(controls.itemText(Control::sortBox, 0), "");
    EXPECT_EQ(controls.text(Control::sortBox), "");
    controls.check(Control::largePictureRadio);
    EXPECT_FALSE(controls.isChecked(Control::largePictureRadio));
    // A gone widget also reads as disabled, unlike the fake, where enabled defaults to true.
    EXPECT_FALSE(controls.isEnabled(Control::sortBox));
  });
}

// A pair of dialog units as the layouts write them ("x,yd"); -1 is the toolkit's own size.
wxPoint dialogUnits(const wxXmlNode* object, const wxString& tag) {
  // Takes the first `tag` child whose content parses; one that does not parse is skipped. Example:
  // "12,34d" gives BeforeFirst(',') "12" and, from "34d", BeforeLast('d') "34", so (12,34);
  // "100,-1d" gives y -1.
  for (const wxXmlNode* n = object->GetChildren(); n; n = n->GetNext()) {
    if (n->GetName() != tag) continue;
    const wxString value = n->GetNodeContent();
    long x = 0, y = 0;
    if (value.EndsWith("d") && value.BeforeFirst(',').ToLong(&x) &&
        value.AfterFirst(',').BeforeLast('d').ToLong(&y)) {
      return wxPoint(static_cast<int>(x), static_cast<int>(y));
    }
  }
  // A non-fatal failure: the caller gets (0,0) and carries on, so its own position checks report
  // as well.
  ADD_FAILURE() << "no <" << tag << "> in dialog units";
  return wxPoint();
}

// Every control of a layout stands where its entry puts it, in the dialog units of the
// window's own font: the same unit as the window's size (see loadDialogLayout).
void expectPlacedInDialogUnits(wxDialog* window, const wxString& name) {
  // ASSERT inside a void helper returns only from this helper, not from the calling test.
  const wxXmlNode* layout = wxXmlResource::Get()->GetResourceNode(name);
  ASSERT_NE(layout, nullptr);
  for (const wxXmlNode* n = layout->GetChildren(); n; n = n->GetNext()) {
    if (n->GetName() != "object") continue;
    // Each object's name attribute is its numeric window id, looked up among the window's
    // descendants.
    const wxString id = n->GetAttribute("name");
    SCOPED_TRACE(id.ToStdString());
    long number = 0;
    ASSERT_TRUE(id.ToLong(&number));
    const wxWindow* w = window->FindWindow(static_cast<int>(number));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetClassInfo()->GetClassName(), n->GetAttribute("class"));
    // Position and size both go through ConvertDialogToPixels of the window itself, so they depend
    // on the font the layout set.
    EXPECT_EQ(w->GetPosition(), window->ConvertDialogToPixels(dialogUnits(n, "pos")));
    const wxPoint size = dialogUnits(n, "size");
    const wxSize pixels = window->ConvertDialogToPixels(wxSize(size.x, size.y));
    EXPECT_EQ(w->GetSize().x, pixels.x);
    // A height of -1 leaves the height to the toolkit, so only the width is compared then.
    if (size.y >= 0) {
      EXPECT_EQ(w->GetSize().y, pixels.y);
    }
  }
}

TEST(WindowResources, MainWindowHoldsEveryControlInOneDialogUnit) {
  auto* window = new wxDialog;
  // The layout is loaded into a bare wxDialog, which loadDialogLayout creates from the entry named
  // "1000".
  ASSERT_TRUE(loadDialogLayout(window, nullptr, "1000"));
  EXPECT_EQ(window->GetTitle(), wxString::FromUTF8("Pinlan软件 v1.6--By:Lumora"));
  EXPECT_TRUE(window->HasFlag(wxRESIZE_BORDER));
  EXPECT_EQ(window->GetClientSize(), window->ConvertDialogToPixels(wxSize(601, 399)));
  // Dialog units scale with the font, so the point size must match for the size and position
  // checks to hold.
  EXPECT_EQ(window->GetFont().GetPointSize(), 8);  // the layout's font sets the unit
  expectPlacedInDialogUnits(window, "1000");
  // Every control the program looks up by id is in the layout.
  for (int id = static_cast<int>(Control::categoryList);
       id <= static_cast<int>(Control::StatusLabel); ++id) {
    EXPECT_NE(window->FindWindow(id), nullptr) << id;
  }
  // Captions come through the UTF-8 layout intact.
  EXPECT_EQ(window->FindWindow(1003)->GetLabel(), wxString::FromUTF8("搜索"));
  // The initial states come from the layout: control 1018 starts hidden and radio 1014 starts
  // selected.
  EXPECT_FALSE(window->FindWindow(1018)->IsShown());
  EXPECT_TRUE(static_cast<wxRadioButton*>(window->FindWindow(1014))->GetValue());
  window->Destroy();
  pumpFor(20ms);
}

TEST(WindowResources, AccountDialogHoldsItsFourControls) {
  auto* dialog = new wxDialog;
  ASSERT_TRUE(loadDialogLayout(dialog, nullptr, "1100"));
  EXPECT_EQ(dialog->GetTitle(), wxString::FromUTF8("更换淘宝客帐户"));
  EXPECT_FALSE(dialog->HasFlag(wxRESIZE_BORDER));
  // The account dialog has a fixed border and a client size of 199 by 28 dialog units.
  EXPECT_EQ(dialog->GetClientSize(), dialog->ConvertDialogToPixels(wxSize(199, 28)));
  EXPECT_EQ(dialog->FindWindow(1101)->GetLabel(), wxString::FromUTF8("更改"));
  EXPECT_EQ(dialog->FindWindow(1102)->GetLabel(), "Lumora");
  EXPECT_EQ(dialog->FindWindow(1104)->GetLabel(), wxString::FromUTF8("淘宝旺名:"));
  expectPlacedInDialogUnits(dialog, "1100");
  dialog->Destroy();
  pumpFor(20ms);
}

// The address, colour and face-name rules themselves are checked in the core suite
// (link_text_test.cpp); here, that the toolkit gets the colours the right way round.
TEST(LinkLabel, ColoursReachTheToolkitAsRedGreenBlue) {
  // The argument is read with red in the low byte: 0xFF0000 has FF in the top byte, so it becomes
  // (0,0,255).
  EXPECT_EQ(colourFromBgr(0xFF0000), wxColour(0, 0, 255));    // blue
  EXPECT_EQ(colourFromBgr(0x800080), wxColour(128, 0, 128));  // purple
  EXPECT_EQ(colourFromBgr(0x0000FF), wxColour(255, 0, 0));
}

struct LabelFixture : WidgetsFixture {
  LabelControl* label = nullptr;
  void SetUp() override {
    WidgetsFixture::SetUp();
    frame->SetSize(300, 200);
    frame->Move(0, 0);
    // An 80 by 24 label at (100,80) in a frame placed at the screen origin; the 100 ms pump lets
    // the X server map it before cursor and mouse checks.
    label = new LabelControl(frame, 1016, "Lumora", wxPoint(100, 80), wxSize(80, 24));
    pumpFor(100ms);
  }
  FontSpec font() {
    FontSpec f;
    // The face name is passed as GBK, like all program-side text.
    f.faceName = gbkFromUtf8("宋体");
    f.size = 11;
    f.underline = true;
    return f;
  }
};

TEST_F(LabelFixture, ASecondCallOnTheSameWindowIsRefusedAndADestroyedWindowLeavesNoRecord) {
  // A null window is refused; the first call on a label succeeds and its address is kept without
  // the leading spaces; a second call on the same label is refused and the first address stays.
  EXPECT_FALSE(makeLinkLabel(nullptr, "http://x/", font(), 0x808080, 0));
  ASSERT_TRUE(makeLinkLabel(label, "  http://127.0.0.1/forum/", font(), 0x808080, 0));
  EXPECT_FALSE(makeLinkLabel(label, "http://other/", font(), 0xFF0000, 0x800080));
  EXPECT_EQ(linkAddress(label), "http://127.0.0.1/forum/");
  EXPECT_EQ(label->GetCursor().IsOk(), true);

  const wxWindow* gone = label;
  // After Destroy the old pointer is only used for the query; isLinkLabel false and a new label
  // accepted show the record went with the window.
  label->Destroy();
  EXPECT_FALSE(isLinkLabel(gone));
  auto* next = new LabelControl(frame, wxID_ANY, "Lumora", wxPoint(0, 0), wxSize(60, 20));
  EXPECT_TRUE(makeLinkLabel(next, "mailto:a@b", font(), 0xFF0000, 0x800080));
  // The label is already destroyed; the new one goes with the frame in TearDown.
  label = nullptr;
}

TEST_F(LabelFixture, HoverFollowsTheMouse) {
  ASSERT_TRUE(makeLinkLabel(label, "http://127.0.0.1/forum/", font(), 0x808080, 0));
  wxUIActionSimulator mouse;
  // The real pointer is moved to (40,12) inside the 80 by 24 label, then out to the frame's
  // corner; the hover state has 3 s to follow each way.
  mouse.MouseMove(label->ClientToScreen(wxPoint(40, 12)));
  EXPECT_TRUE(pumpUntil([&] { return isLinkHovered(label); }, 3000ms));
  mouse.MouseMove(frame->ClientToScreen(wxPoint(10, 10)));
  EXPECT_TRUE(pumpUntil([&] { return !isLinkHovered(label); }, 3000ms));
}

TEST_F(LabelFixture, TooltipShowsTheFixedText) {
  // The tip arrives as GBK and must read back from the widget as the UTF-8 text; a null window is
  // refused.
  EXPECT_TRUE(AttachToolTip(label, gbkFromUtf8("进入Lumora论坛"), false, {}, false));
  EXPECT_EQ(label->GetToolTipText(), wxString::FromUTF8("进入Lumora论坛"));
  EXPECT_FALSE(AttachToolTip(nullptr, "x", false, {}, false));
}

}  // namespace
}  // namespace pinlan

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 2;
  int status = 2;
  {
    // A GUI loop stays active for the whole run, which pumpUntil needs; the inner scope ends it
    // before wxEntryCleanup. Any set-up failure leaves status at 2.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    if (wxTheApp->CallOnInit()) {
      pinlan::applyCompactLook();
      if (pinlan::loadWindowResources()) status = RUN_ALL_TESTS();
    }
  }
  wxEntryCleanup();
  return status;
}
