// The main window's pages at the size it opens with and at its smallest,
// with the video shown above them as while a capture runs: every control of
// every page can be brought into view, the page scrolling where it does not
// fit, and the toolkit has nothing to complain of. The wheel scrolls every
// page that scrolls wherever the pointer is over it, and no turn of it
// changes a setting of the running 5790 or a bound of the rule editor's
// plot. The arrows of the decimal fields on the pages step them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <wx/aui/auibook.h>
#include <wx/combobox.h>
#include <wx/control.h>
#include <wx/listbox.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/MotorModes.h"
#include "app/gui/DialogTestSupport.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/UnitSlot.h"
#include "app/gui/SleepDepFrame.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/PageWheel.h"
#include "core/widgets/PopoutNotebook.h"
#include "devices/EmulatedPods.h"
#include "platform/modal/ModalSeam.h"
#include "plot/pgl/pglAxis.h"
#include "plot/pgl/pglGLCanvas.h"
#include "plot/pgl/pglTimePlot.h"
#include "scoring/ScoreRuleAtom.h"
#include "scoring/ScoreRuleSet.h"
#include "scoring/gui/ScoreRuleAtomPanel.h"
#include "scoring/gui/ScoreRuleAtomWithBaselinePanel.h"
#include "scoring/gui/ScoreRulePanel.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "support/GuiTest.h"
#include "support/SpinArrows.h"
#include "support/ToolkitWarnings.h"
#include "video/VideoDevices.h"
#include "units/gui/RotavexSettingsPanel.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;
using jex::test::PumpEvents;
using jex::test::PumpUntil;
using jex::test::TurnWheelOver;

// The most a scrolled page moves at one step.
constexpr int kStep = 10;

// The controls shown in the window, in the order they were made; a plot's
// own are the plot's business.
void CollectControls(wxWindow* window, std::vector<wxWindow*>* controls) {
  for (wxWindow* child : window->GetChildren()) {
    if (!child->IsShown() || child->GetName() == "DefaultPlotter") continue;
    if (dynamic_cast<wxControl*>(child) && !dynamic_cast<wxStaticBox*>(child)) controls->push_back(child);
    CollectControls(child, controls);
  }
}

// What a 5790 keeps of its settings: motor, speed, direction, mode, reverse
// times, ID and the day schedule, as text.
std::string ReadUnit(EmulatedPodOnUsb& rotor) {
  const podsim::Emulated5790::Motor m = rotor.deprivation->GetMotor();
  std::string text = "motor " + std::to_string(m.state) + ", speed " + std::to_string(m.speed) + ", direction " +
                     std::to_string(m.direction) + ", mode " + std::to_string(m.mode) + ", reverse " +
                     std::to_string(m.reverseBase) + " + " + std::to_string(m.reverseMax) + ", random " +
                     std::to_string(m.randomReverse) + ", id " + std::to_string(m.id) + ", toggle " +
                     std::to_string(m.toggleTime) + ", days";
  for (int day = 0; day < 7; ++day) {
    text += " ";
    for (uint8_t hour : rotor.deprivation->GetDaySchedule(day)) text += std::to_string(hour);
  }
  return text;
}

wxRect ClientOnScreen(const wxWindow* window) {
  return wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
}

std::string Describe(const wxRect& r) {
  return std::to_string(r.width) + " x " + std::to_string(r.height) + " at " + std::to_string(r.x) + ", " +
         std::to_string(r.y);
}

// What the windows around the control leave in view, on the screen.
wxRect ViewAround(const wxWindow* control) {
  wxRect view = ClientOnScreen(control->GetParent());
  for (wxWindow* around = control->GetParent(); around && !around->IsTopLevel(); around = around->GetParent())
    if (!dynamic_cast<wxStaticBox*>(around)) view.Intersect(ClientOnScreen(around));
  return view;
}

// The last place the page's view can start at.
int PageEnd(const wxScrolledWindow* page) {
  return page->GetScrollRange(wxVERTICAL) - page->GetScrollThumb(wxVERTICAL);
}

// Scrolls the control into view as the user does; then the window around
// it that cuts it off (empty when the whole control shows).
std::string BringIntoView(wxWindow* control) {
  dialogtest::ScrollIntoView(control);
  const wxRect rect = control->GetScreenRect();
  const wxRect view = ViewAround(control);
  // A control larger than that (a list, say) is in view when it fills it,
  // but for less than the step a page scrolls by.
  const wxRect shown = rect.Intersect(view);
  const auto fits = [](int part, int size, int room) { return size <= room ? part == size : part > room - kStep; };
  if (fits(shown.width, rect.width, view.width) && fits(shown.height, rect.height, view.height)) return "";
  return "the control (" + Describe(rect) + ") lies outside the view (" + Describe(view) + ")";
}

class FrameLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new SleepDep_wxFrame();
    ASSERT_TRUE(jex::test::ShowOnScreen(frame_));
    frame_->ShowVideo(true);
    // The rule editor shows the first rule's conditions.
    W().ruleSetPanel->SelectRule(0);
    PumpEvents();
  }
  void TearDown() override {
    frame_->Destroy();
    PumpEvents();
  }
  const FrameWindows& W() const { return frame_->GetWindows(); }

  // Shows each page and sub-page in turn and tries every control on it.
  void ExpectEveryControlReachable(const std::string& size) {
    struct Page {
      const char* name;
      int page;
      int subPage;
    };
    // "PC Schedule" does not scroll: the smallest size keeps room for it
    // whole. (Once the window has shrunk, the toolkit draws the buttons in
    // its inner box in place but reports them where they were before.)
    const Page pages[] = {{"Data Plot", 0, -1},       {"5730 Settings", 1, -1},     {"Motor Control", 2, 0},
                          {"Deprivation Rules", 2, 2}, {"TTL Pulse", 2, 3}};
    for (const Page& p : pages) {
      W().notebook->GetNotebook()->SetSelection(static_cast<size_t>(p.page));
      if (p.subPage >= 0) W().controlNotebook->SetSelection(static_cast<size_t>(p.subPage));
      PumpEvents();
      wxWindow* page = p.subPage >= 0 ? W().controlNotebook->GetPage(static_cast<size_t>(p.subPage))
                                      : W().notebook->GetNotebook()->GetPage(static_cast<size_t>(p.page));
      std::vector<wxWindow*> controls;
      CollectControls(page, &controls);
      ASSERT_FALSE(controls.empty()) << p.name;
      for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(BringIntoView(controls[i]), "")
            << "at " << size << ", control " << i << " of " << controls.size() << " on \"" << p.name << "\" ("
            << controls[i]->GetClassInfo()->GetClassName() << " \"" << controls[i]->GetLabel()
            << "\") cannot be brought into view";
    }
  }

  SleepDep_wxFrame* frame_ = nullptr;
};

TEST_F(FrameLayoutTest, EveryControlCanBeBroughtIntoViewAtTheOpeningAndTheSmallestSize) {
  jex::test::ToolkitWarnings warnings;
  // The rule editor's last control: the last condition's last field.
  std::vector<wxWindow*> ruleControls;
  CollectControls(W().ruleSetPanel->GetRulePanel(), &ruleControls);
  ASSERT_FALSE(ruleControls.empty());
  wxWindow* lastRuleControl = ruleControls.back();

  frame_->SetSize(1024, 768);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return frame_->GetSize() == wxSize(1024, 768); }));
  ExpectEveryControlReachable("1024 x 768");
  W().notebook->GetNotebook()->SetSelection(2);
  W().controlNotebook->SetSelection(2);
  EXPECT_EQ(BringIntoView(lastRuleControl), "") << "the last rule control at 1024 x 768";

  // No smaller than the smallest size, whatever is asked; that is smaller
  // than the size the window opens with.
  const wxSize smallest = frame_->GetMinSize();
  ASSERT_TRUE(smallest.x > 0 && smallest.y > 0);
  EXPECT_LE(smallest.x, 1024);
  EXPECT_LE(smallest.y, 768);
  frame_->SetSize(640, 480);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return frame_->GetSize() == smallest; }))
      << frame_->GetSize().x << " x " << frame_->GetSize().y;
  ExpectEveryControlReachable("the smallest size");
  // With a 5790 attached, its panel with the day's hours.
  frame_->ShowDeprivationUnitPanel(true);
  ExpectEveryControlReachable("the smallest size with a 5790");
  frame_->ShowDeprivationUnitPanel(false);
  PumpEvents();
  for (const std::string& message : warnings.messages()) ADD_FAILURE() << "the toolkit: " << message;
}

// A click on "+" or "-" of a decimal field the user meets on the pages moves
// it by one step, and what it sets follows: the epoch length, a condition's
// upper edge (its band becomes the user's own), and the value plot's bounds.
TEST_F(FrameLayoutTest, EachClickOnTheArrowsOfAFieldOnThePagesStepsItOnce) {
  ScoreRuleAtomWithBaselinePanel* condition = W().ruleSetPanel->GetRulePanel()->GetConditionPanel(0);
  ScoreRuleAtomPanel* edges = condition->GetAtomPanel();
  pgl_wxAxis* axis = condition->GetPlot()->GetValueAxis();
  ASSERT_EQ(edges->GetPresetBox()->GetValue(), "Delta");
  const auto highEdge = [&] {
    cpMutexLocker lock(frame_->GetEngine().GetRuleSet().GetLock());
    return static_cast<double>(edges->GetAtom()->GetHighFrequency());
  };
  const auto epochLength = [&] {
    double seconds = 0;
    return W().edfPanel->GetEpochLength(&seconds) ? seconds : -1.0;
  };
  struct Case {
    const char* name;
    int page;
    int subPage;
    wxFloatSpinCtrl* field;
    int direction;
    std::function<double()> set;  // what the field sets
    const char* preset;           // the condition's band afterwards; null: not looked at
  };
  const Case cases[] = {
      {"Epoch Length +", 1, -1, W().edfPanel->GetEpochControlForTesting(), 1, epochLength, nullptr},
      {"Epoch Length -", 1, -1, W().edfPanel->GetEpochControlForTesting(), -1, epochLength, nullptr},
      {"Freq High +", 2, 2, edges->GetFreqHighCtrl(), 1, highEdge, "User"},
      {"the plot's upper bound +", 2, 2, axis->GetUpperBox(), 1, [&] { return axis->GetUpper(); }, nullptr},
      {"the plot's lower bound -", 2, 2, axis->GetLowerBox(), -1, [&] { return axis->GetLower(); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    W().notebook->GetNotebook()->SetSelection(static_cast<size_t>(c.page));
    if (c.subPage >= 0) W().controlNotebook->SetSelection(static_cast<size_t>(c.subPage));
    frame_->Raise();
    PumpEvents();
    ASSERT_EQ(BringIntoView(c.field->GetSpinButton()), "");
    // The plot's bounds come from a fit, printed rounded.
    const double before = c.set();
    ASSERT_NEAR(c.field->GetValue(), before, 1e-6);
    ASSERT_TRUE(jex::test::ClickArrow(c.field, c.direction));
    PumpEvents();
    EXPECT_NEAR(c.field->GetValue(), before + c.direction, 1e-6);
    EXPECT_NEAR(c.set(), before + c.direction, 1e-6);
    if (c.preset) {
      EXPECT_EQ(edges->GetPresetBox()->GetValue(), c.preset);
    }
  }
}

// A day at 1024 x 768 with the video shown and a 5790 running in "User Set"
// (its own controls enabled): the wheel over any page that scrolls scrolls
// it, wherever the pointer is, and back; a long turn that starts over the
// unit's first control and carries all the others under the pointer, and a
// turn over each control, leave every setting of the unit as it was; over
// the rule editor's plot the page stays put.
TEST_F(FrameLayoutTest, TheWheelScrollsEveryPageAndTurnsNoSettingOfTheRunningUnit) {
  EmulatedPodOnUsb mouse(PodKind::k5730), rotor(PodKind::k5790);
  jex::video::SetEmulatedCameraCountForTesting(1);
  struct CameraGone {
    ~CameraGone() { jex::video::SetEmulatedCameraCountForTesting(-1); }
  } cameraGone;
  jex::test::TempDir dir;
  // New Experiment with both units and the camera on, as the researcher starts it.
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    auto* dialog = dynamic_cast<NewExperimentDialog*>(shown);
    if (!dialog) return wxID_CANCEL;
    dialogtest::PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouse.ListLine());
    dialogtest::PickLine(dialog->DeprivationSlotForTesting().GetList(), rotor.ListLine());
    dialog->GetEDFSettingsPanelForTesting()->GetFileControl()->GetTextCtrl()->SetValue(
        wxString::FromUTF8(dir.File("wheel.edf")));
    dialogtest::SetChecked(dialog->GetVideoCaptureBoxForTesting(), true);
    dialogtest::PressOk(dialog);
    return dialog->GetReturnCode();
  });
  dialogtest::MenuCommand(frame_, frame::kNewExperimentId);
  jex::modal::SetShowModalHandler(nullptr);
  ASSERT_TRUE(frame_->GetEngine().IsRunning());
  ASSERT_TRUE(W().videoPanel->IsShown()) << "the capture did not start";
  frame_->ApplyMotorMode(kMotorModeUserSet);
  frame_->SetSize(1024, 768);
  ASSERT_TRUE(PumpUntil([&] { return frame_->GetSize() == wxSize(1024, 768); }));
  RotavexSettingsPanel* panel = W().deprivationPanel;
  ASSERT_TRUE(panel->IsShown());
  ASSERT_TRUE(PumpUntil([&] { return panel->GetMotorButtonForTesting()->IsEnabled(); }));

  struct Page {
    const char* name;
    int page;
    int subPage;
    wxWindow* window;
  };
  const Page pages[] = {{"5730 Settings", 1, -1, W().acquisitionPage},
                        {"Motor Control", 2, 0, W().motorControlPage},
                        {"Deprivation Rules", 2, 2, W().ruleSetPanel->GetRulePanel()}};
  const auto show = [&](const Page& p) {
    W().notebook->GetNotebook()->SetSelection(static_cast<size_t>(p.page));
    if (p.subPage >= 0) W().controlNotebook->SetSelection(static_cast<size_t>(p.subPage));
    frame_->Raise();
    PumpEvents();
    return dynamic_cast<wxScrolledWindow*>(p.window);
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.name);
    wxScrolledWindow* page = show(p);
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->GetVirtualSize().y, page->GetClientSize().y) << p.name << " shows whole at 1024 x 768";
    page->Scroll(-1, 0);
    PumpEvents();
    // Two places: the page's middle and near its bottom left.
    for (const wxPoint at : {wxPoint(page->GetClientSize().x / 2, page->GetClientSize().y / 2),
                             wxPoint(40, page->GetClientSize().y - 40)}) {
      // One notch, handled whole when the turn returns: it scrolls the
      // program's notch.
      ASSERT_TRUE(TurnWheelOver(page, at, 1));
      EXPECT_EQ(page->GetViewStart().y, std::min(jex::widgets::NotchUnits(page, true), PageEnd(page)))
          << "the wheel does not scroll the page at " << at.x << ", " << at.y;
      page->Scroll(-1, 0);
      PumpEvents();
    }
  }

  const std::string before = ReadUnit(rotor);
  wxScrolledWindow* motorPage = show(pages[1]);
  // One long turn from the top control down towards the page's end.
  std::vector<wxWindow*> controls;
  CollectControls(panel, &controls);
  ASSERT_GT(controls.size(), 10u);
  motorPage->Scroll(-1, 0);
  PumpEvents();
  wxWindow* first = panel->GetUnitIdSpinForTesting();
  const wxPoint start = motorPage->ScreenToClient(first->GetScreenRect().GetPosition() + wxPoint(8, 8));
  // A notch scrolls the program's notch (one handled twice, twice as far).
  const int notch = jex::widgets::NotchUnits(motorPage, true);
  const int end = PageEnd(motorPage);
  ASSERT_GT(notch, 0);
  ASSERT_TRUE(TurnWheelOver(motorPage, start, 1));
  EXPECT_EQ(motorPage->GetViewStart().y, std::min(notch, end))
      << "the wheel over the unit's first control does not scroll the page";
  // The turn stops short of the page's end, so that every notch of it shows.
  const int more = (end - notch) / notch;
  if (more > 0) {
    ASSERT_TRUE(TurnWheelOver(motorPage, motorPage->ScreenToClient(wxGetMousePosition()), more));
    EXPECT_EQ(motorPage->GetViewStart().y, (more + 1) * notch);
  }
  // A notch over each control of the unit, down (up where the page is at
  // its end): the page moves by it, and the next control is brought under
  // the pointer once it has.
  size_t turned = 0;
  for (wxWindow* control : controls) {
    BringIntoView(control);
    if (!motorPage->GetScreenRect().Contains(control->GetScreenRect().GetPosition() + wxPoint(3, 3))) continue;
    const int from = motorPage->GetViewStart().y;
    const int way = from < end ? 1 : -1;
    ASSERT_TRUE(TurnWheelOver(control, wxPoint(3, control->GetSize().y / 2), way));
    const int to = std::clamp(from + way * notch, 0, end);
    EXPECT_EQ(motorPage->GetViewStart().y, to)
        << "the wheel over " << control->GetClassInfo()->GetClassName() << " does not scroll the page";
    ++turned;
  }
  EXPECT_GT(turned, controls.size() / 2) << "most of the unit's controls were never under the pointer";
  // The unit has what a turn sent once the panel's procedures are done.
  PumpEvents();
  EXPECT_TRUE(PumpUntil([&] { return !panel->IsBusy(); }, 30000));
  EXPECT_EQ(ReadUnit(rotor), before) << "a turn of the wheel changed a setting of the unit";

  // Over the rule editor's value plot the wheel is the plot's.
  wxScrolledWindow* rulesPage = show(pages[2]);  // the rule editor scrolls its conditions
  ScoreRuleAtomWithBaselinePanel* condition = W().ruleSetPanel->GetRulePanel()->GetConditionPanel(0);
  BringIntoView(condition->GetPlot()->GetCanvas());
  const int top = rulesPage->GetViewStart().y;
  int plotTurns = 0;
  condition->GetPlot()->GetCanvas()->Bind(wxEVT_MOUSEWHEEL, [&plotTurns](wxMouseEvent& event) {
    ++plotTurns;
    event.Skip();
  });
  ASSERT_TRUE(TurnWheelOver(condition->GetPlot()->GetCanvas(), wxPoint(20, 20), 3));
  EXPECT_TRUE(PumpUntil([&] { return plotTurns >= 3; }, 5000)) << "the plot got " << plotTurns << " of 3 turns";
  EXPECT_EQ(rulesPage->GetViewStart().y, top) << "the page scrolled under the plot";
  dialogtest::EndAndWait(frame_);
}

// On "Deprivation Rules" at 1024 x 768, where the rule editor scrolls, the
// user turns the wheel with the pointer over the value plot's bound arrows:
// down over the upper bound's, then up over the lower bound's (a turn that
// stepped them would soon put one bound past the other). Each notch scrolls
// the editor by a notch, neither bound moves, and no box opens.
TEST_F(FrameLayoutTest, TheWheelOverThePlotsBoundArrowsScrollsTheRuleEditorAndTurnsNoBound) {
  std::vector<std::string> boxes;
  struct BoxesSeen {
    jex::modal::MessageBoxHandler before;
    ~BoxesSeen() { jex::modal::SetMessageBoxHandler(before); }
  } seen{jex::modal::SetMessageBoxHandler([&boxes](const wxString& message, const wxString& caption, long, wxWindow*) {
    boxes.push_back((caption + ": " + message).ToStdString());
    return wxOK;
  })};
  frame_->SetSize(1024, 768);
  ASSERT_TRUE(PumpUntil([&] { return frame_->GetSize() == wxSize(1024, 768); }));
  W().notebook->GetNotebook()->SetSelection(2);
  W().controlNotebook->SetSelection(2);
  frame_->Raise();
  PumpEvents();
  ScoreRulePanel* editor = W().ruleSetPanel->GetRulePanel();
  ASSERT_GT(editor->GetVirtualSize().y, editor->GetClientSize().y) << "the rule editor shows whole at 1024 x 768";
  const int end = editor->GetScrollRange(wxVERTICAL) - editor->GetScrollThumb(wxVERTICAL);
  pgl_wxAxis* axis = editor->GetConditionPanel(0)->GetPlot()->GetValueAxis();
  const double upper = axis->GetUpper(), lower = axis->GetLower();
  // As the fields show them (rounded).
  const double upperShown = axis->GetUpperBox()->GetValue(), lowerShown = axis->GetLowerBox()->GetValue();
  const auto shown = [](wxFloatSpinCtrl* field) {
    return ViewAround(field->GetSpinButton()).Contains(field->GetSpinButton()->GetScreenRect());
  };

  struct Turn {
    const char* name;
    wxFloatSpinCtrl* field;
    int way;  // 1: down
  };
  // A notch scrolls the program's notch (one handled twice, twice as far).
  const int notch = jex::widgets::NotchUnits(editor, true);
  ASSERT_GT(notch, 0);
  for (const Turn turn : {Turn{"down over the upper bound's arrows", axis->GetUpperBox(), 1},
                          Turn{"up over the lower bound's arrows", axis->GetLowerBox(), -1}}) {
    SCOPED_TRACE(turn.name);
    // From where the arrows have just come into view, so that they stay
    // under the pointer for the most notches.
    for (int y = turn.way > 0 ? 0 : end; y >= 0 && y <= end && !shown(turn.field); y += turn.way) {
      editor->Scroll(-1, y);
      PumpEvents(20);
    }
    ASSERT_TRUE(shown(turn.field)) << "the arrows never show whole";
    int turned = 0;
    for (int from = editor->GetViewStart().y; (turn.way > 0 ? from < end : from > 0) && shown(turn.field);
         from = editor->GetViewStart().y) {
      // The pointer seen over the arrows, then the notch there.
      ASSERT_TRUE(jex::test::PointAtArrow(turn.field, 1));
      ASSERT_TRUE(TurnWheelOver(turn.field->GetSpinButton(), jex::test::ArrowPoint(turn.field, 1), turn.way));
      const bool moved = editor->GetViewStart().y != from;
      ++turned;
      EXPECT_TRUE(moved) << "notch " << turned << " left the editor at " << from;
      EXPECT_EQ(editor->GetViewStart().y, std::clamp(from + turn.way * notch, 0, end)) << "notch " << turned;
      EXPECT_EQ(axis->GetUpper(), upper) << "notch " << turned << " stepped the upper bound";
      EXPECT_EQ(axis->GetLower(), lower) << "notch " << turned << " stepped the lower bound";
      EXPECT_EQ(axis->GetUpperBox()->GetValue(), upperShown) << "notch " << turned;
      EXPECT_EQ(axis->GetLowerBox()->GetValue(), lowerShown) << "notch " << turned;
      EXPECT_EQ(boxes, std::vector<std::string>()) << "notch " << turned << " opened a box";
      if (!moved) break;
    }
    EXPECT_GE(turned, 2) << "the arrows were under the pointer for fewer than two notches";
  }
}

}  // namespace
