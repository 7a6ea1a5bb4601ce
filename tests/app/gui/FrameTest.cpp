// The main frame: its defaults, its windows with their ids, labels, ranges
// and initial states, what its controls tell the engine, how the engine's
// device threads reach it, and its closing during an experiment.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "app/engine/EngineDoubles.h"
#include "app/engine/EngineInside.h"
#include "app/engine/ExperimentEngine.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/PlaybackDialog.h"
#include "app/gui/SleepDepFrame.h"
#include "core/widgets/AboutDialog.h"
#include "core/widgets/DipSwitch.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/RadioButtons.h"
#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "plot/plot2d/ZoomGeometry.h"
#include "scoring/gui/SchedulePanel.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "storage/edf/EDFFile.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"
#include "support/TestPaths.h"
#include "units/gui/RotavexHourBitmapButton.h"
#include "units/gui/RotavexSetDayPanel.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

namespace {

using jex::test::PumpEvents;

// A scrolled page holds its controls on one content panel, its only child.
wxWindow* Content(wxWindow* page) {
  // Content panics on its own only through the test; the count check runs first, so a page with
  // other than one child is reported before the first child is taken.
  EXPECT_EQ(page->GetChildren().GetCount(), 1u);
  return page->GetChildren().GetFirst()->GetData();
}

// Each test gets a fresh frame, shown and with its pending events run, so lazy layout and queued
// calls have settled before the checks.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new SleepDep_wxFrame();
    frame_->Show();
    PumpEvents();
  }
  void TearDown() override {
    // A test that hands the frame over to a forced close sets frame_ to null, and then there is
    // nothing left here to destroy.
    if (frame_) frame_->Destroy();
    // Destroy only queues the window's deletion; pumping lets it happen before the next test
    // builds another frame.
    PumpEvents();
  }
  const FrameWindows& W() const { return frame_->GetWindows(); }
  ExperimentEngine& Engine() { return frame_->GetEngine(); }
  // Sends a menu event with the given id straight to the frame's handler, as a menu pick or
  // toolbar click would, without going through any real control.
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame_);
    frame_->GetEventHandler()->ProcessEvent(event);
  }
  // Both read-out accessors index the frame's parallel caption and value arrays by the same
  // FrameReadout.
  wxString Caption(FrameReadout which) const { return W().captions[which]->GetLabel(); }
  wxString Value(FrameReadout which) const { return W().values[which]->GetLabel(); }

  SleepDep_wxFrame* frame_ = nullptr;
};

TEST_F(FrameTest, AFreshFrameRunsRuleTriggerWithTheDefaultRulesAndNothingElse) {
  EXPECT_EQ(frame_->GetTitle(), "JEX 5790 - Razoz Ivi: 1.10.2");
  EXPECT_EQ(frame_->GetName(), "frame");
  // Building the pages leaves the frame its size.
  EXPECT_EQ(frame_->GetSize(), wxSize(1024, 768));
  EXPECT_EQ(Engine().GetMotorMode(), kMotorModeRuleTrigger);
  // GetSelection answers with the entry's id, not its index: 23 is the "Rule Trigger" entry among
  // the ids 22, 23 and 24 checked below.
  EXPECT_EQ(W().modeSelector->GetSelection(), 23);

  ScoreRuleSet& rules = Engine().GetRuleSet();
  // The rule set is read under its own lock, the one the engine's threads also take.
  cpMutexLocker lock(rules.GetLock());
  EXPECT_TRUE(rules.IsEnabled());
  EXPECT_FALSE(rules.IsUsingSchedule());
  EXPECT_EQ(rules.GetDefaultScore(), kScoreWake);
  // A hold of 60 seconds goes with the wake-off delay of 6 checked below; with 3 it becomes 30, so
  // each epoch counts for 10 seconds here.
  EXPECT_EQ(rules.GetHoldTime().GetSeconds(), 60);
  EXPECT_EQ(rules.GetFirstRule().GetName(), "No Signal");
  EXPECT_EQ(rules.GetFirstRule().GetScore(), 64);
  EXPECT_EQ(rules.GetFirstRule().GetAtomCount(), 3u);
  ASSERT_EQ(rules.GetRules().GetCount(), 2u);
  EXPECT_EQ(rules.GetRules().Get(0)->GetName(), "EEG1 Delta");
  EXPECT_EQ(rules.GetRules().Get(1)->GetName(), "EEG2 Delta");
  EXPECT_EQ(rules.GetRules().Get(1)->GetScore(), kScoreSleep);

  EXPECT_EQ(W().wakeOffSpin->GetValue(), 6);
  EXPECT_EQ(Engine().GetWakeOffDelay(), 6);
  EXPECT_FALSE(Engine().IsRunning());
  EXPECT_FALSE(Engine().HasDeprivationUnit());
  // Neither timer runs before an experiment or playback starts.
  EXPECT_FALSE(frame_->GetDisplayTimer().IsRunning());
  EXPECT_FALSE(frame_->GetPlaybackTimer().IsRunning());
  EXPECT_EQ(frame_->GetDisplayTimer().GetId(), 14);
  EXPECT_EQ(frame_->GetPlaybackTimer().GetId(), 15);
}

TEST_F(FrameTest, WindowsCarryTheirIdsLabelsRangesAndInitialStates) {
  // The notebook's pages and the deprivation page's sub-pages, in order.
  wxAuiNotebook* pages = W().notebook->GetNotebook();
  ASSERT_EQ(pages->GetPageCount(), 3u);
  EXPECT_EQ(pages->GetPageText(0), "Data Plot");
  EXPECT_EQ(pages->GetPageText(1), "5730 Settings");
  EXPECT_EQ(pages->GetPageText(2), "Razoz Ivirivation Controls");
  EXPECT_EQ(pages->GetSelection(), 2);  // each page was selected as it was added
  EXPECT_EQ(W().notebook->GetName(), "pwxAuiPopoutNotebook");
  wxAuiNotebook* sub = W().controlNotebook;
  ASSERT_EQ(sub->GetPageCount(), 4u);
  const char* subPages[] = {"Motor Control", "PC Schedule", "Deprivation Rules", "TTL Pulse"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sub->GetPageText(i), subPages[i]);

  // Read-outs: captions and their first values.
  const std::pair<FrameReadout, std::pair<const char*, const char*>> readouts[] = {
      {kReadoutScore, {"Score:", "Unknown"}}, {kReadoutEpoch, {"Epoch #:", "0"}},
      {kReadoutTime, {"Time:", "12:00"}},     {kReadoutRule, {"Rule:", "Unknown"}},
      {kReadoutMotor, {"Motor:", "Unknown"}},
  };
  for (const auto& [which, texts] : readouts) {
    EXPECT_EQ(Caption(which), texts.first);
    EXPECT_EQ(Value(which), texts.second);
  }
  // The reverse read-out starts as 14 blanks in both caption and value; a later test checks that
  // filling it in moves no column.
  EXPECT_EQ(Caption(kReadoutReverse), wxString(' ', 14));
  EXPECT_EQ(Value(kReadoutReverse), wxString(' ', 14));

  // The plots and what they show.
  const char* names[] = {"EEG1", "EEG2", "EMG"};
  for (int c = 0; c < 3; ++c) {
    DefaultPlotter* plot = W().plots[static_cast<size_t>(c)];
    EXPECT_EQ(plot->GetName(), "DefaultPlotter");
    // Only the third plot, EMG, shows its x axis; the stream operator names the channel in a
    // failure.
    EXPECT_EQ(plot->IsXAxisShown(), c == 2) << names[c];
    EXPECT_FALSE(plot->GetGrid().IsEnabled());
    // All three plots start with the same viewport: 800 units tall from a top of 400, and 10 wide.
    EXPECT_DOUBLE_EQ(plot->GetViewport().top, 400.0);
    EXPECT_DOUBLE_EQ(plot->GetViewport().height, 800.0);
    EXPECT_DOUBLE_EQ(plot->GetViewport().width, 10.0);
  }
  FramePlotObjects& objects = frame_->GetPlotObjects();
  EXPECT_TRUE(objects.zeroLine.IsEnabled());
  EXPECT_FALSE(objects.noSignal.IsEnabled());
  EXPECT_TRUE(objects.notRecording.IsEnabled());
  EXPECT_EQ(objects.noSignal.GetAnnotations().at(0).text, "No EEG Signal, Check Connections!");
  EXPECT_EQ(objects.notRecording.GetAnnotations().at(0).text, "Not Recording");
  EXPECT_EQ(objects.epochLines[0].GetPen().GetColour(), wxColour(0, 0, 200));
  EXPECT_EQ(objects.epochLines[1].GetPen().GetColour(), wxColour(200, 0, 0));
  EXPECT_EQ(objects.epochLines[2].GetPen().GetColour(), wxColour(0, 200, 0));
  // The third line starts with room for 20000 points; an epoch layout from the engine replaces
  // this, as the thread test shows with 400.
  EXPECT_EQ(objects.epochLines[2].GetMaxPoints(), 20000u);

  // "5730 Settings".
  EXPECT_EQ(W().connectionText->GetLabel(), "Unconnected");
  EXPECT_EQ(W().acquisitionPanel->GetName(), "Tamsel_1740_SettingsPanel");
  EXPECT_EQ(W().edfPanel->GetName(), "EDFSettingsPanel");
  EXPECT_TRUE(W().acquisitionPage->IsEnabled());
  EXPECT_TRUE(W().edfPanel->IsEnabled());

  // The mode selector.
  EXPECT_EQ(W().modeSelector->GetId(), 21);
  EXPECT_EQ(W().modeSelector->GetName(), "radioBox");
  const std::pair<int, const char*> modes[] = {{22, "User Set"}, {23, "Rule Trigger"}, {24, "PC Schedule"}};
  ASSERT_EQ(W().modeSelector->GetEntries().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(W().modeSelector->GetEntries()[i].id, modes[i].first);
    EXPECT_EQ(W().modeSelector->GetEntries()[i].button->GetLabel(), modes[i].second);
  }

  // "Motor Control": the dip switch shows while no deprivation unit is attached.
  pages->SetSelection(2);
  sub->SetSelection(0);
  PumpEvents();
  EXPECT_EQ(W().dipSwitch->GetId(), 17);
  EXPECT_EQ(W().dipSwitch->GetName(), "wxDipSwitch");
  EXPECT_FALSE(W().dipSwitch->GetValue());
  EXPECT_EQ(W().dipSwitch->GetSize(), wxSize(12, 30));
  EXPECT_TRUE(W().ttlPanel->IsShown());
  EXPECT_FALSE(W().deprivationPanel->IsShown());
  EXPECT_EQ(W().deprivationPanel->GetName(), "RotavexSettingsPanel");

  // "Deprivation Rules" and "TTL Pulse".
  EXPECT_EQ(W().wakeOffSpin->GetId(), 26);
  EXPECT_EQ(W().wakeOffSpin->GetMin(), 0);
  EXPECT_EQ(W().wakeOffSpin->GetMax(), 100);
  EXPECT_EQ(W().pulseEnable->GetId(), 19);
  EXPECT_FALSE(W().pulseEnable->GetValue());
  EXPECT_EQ(W().pulseEnable->GetName(), "check");
  EXPECT_EQ(W().pulseWidth->GetMin(), 1);
  EXPECT_EQ(W().pulseWidth->GetMax(), 100000);
  EXPECT_EQ(W().pulseWidth->GetValue(), 1000);
  EXPECT_FALSE(W().idlesHigh->GetValue());
  std::set<wxString> labels;
  // The TTL page's labels are found as static texts on its content panel; a set makes their order
  // irrelevant.
  for (wxWindow* child : Content(W().ttlPulsePage)->GetChildren())
    if (auto* text = dynamic_cast<wxStaticText*>(child)) labels.insert(text->GetLabel());
  EXPECT_EQ(labels, (std::set<wxString>{"Enable TTL Pulse", "TTL Pulse Width (ms)", "TTL Idles High"}));

  // The video control waits hidden above the notebook.
  EXPECT_EQ(W().videoControl->GetName(), "VideoCapturePlaybackControl");
  EXPECT_FALSE(W().videoControl->IsShown());
  // The dialogs, built at their first use and only once.
  for (const char* name : {"NewExperimentDialog", "PlaybackDialog", "AboutDialog"})
    EXPECT_EQ(wxWindow::FindWindowByName(name, frame_), nullptr) << name;
  ASSERT_NE(frame_->GetNewExperimentDialog(), nullptr);
  // The getter's dialog is the one found by name, so the dialog is not built a second time.
  EXPECT_EQ(frame_->GetNewExperimentDialog(), wxWindow::FindWindowByName("NewExperimentDialog", frame_));
  EXPECT_EQ(frame_->GetNewExperimentDialog()->GetTitle(), "New Experiment");
  EXPECT_EQ(frame_->GetNewExperimentDialog()->GetName(), "NewExperimentDialog");
  EXPECT_EQ(frame_->GetNewExperimentDialog()->GetParent(), frame_);
  ASSERT_NE(frame_->GetPlaybackDialog(), nullptr);
  EXPECT_EQ(frame_->GetPlaybackDialog()->GetTitle(), "Load Playback Files");
  EXPECT_EQ(frame_->GetPlaybackDialog()->GetName(), "PlaybackDialog");
  EXPECT_NE(frame_->GetAboutDialog(), nullptr);
  EXPECT_EQ(frame_->GetAboutDialog()->GetName(), "AboutDialog");
  EXPECT_EQ(frame_->GetAboutDialog()->GetProductLine(), "JEX 5790 - Razoz Ivi");
  EXPECT_EQ(frame_->GetAboutDialog()->GetBuildLine(), "Built: Aug 18 2011 12:26:30");
}

TEST_F(FrameTest, TheRuleAndScheduleEditorsEditTheEnginesRuleSet) {
  ScoreRuleSetPanel* rules = W().ruleSetPanel;
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->GetName(), "ScoreRuleSetPanel");
  EXPECT_EQ(rules->GetParent(), Content(W().rulesPage));
  // The panel holds the engine's own rule set, not a copy, which is why clearing through the panel
  // empties the engine's list.
  EXPECT_EQ(rules->GetRules(), &Engine().GetRuleSet());
  ASSERT_EQ(rules->GetRuleList()->GetCount(), 2u);
  EXPECT_EQ(rules->GetRuleList()->GetString(0), "EEG1 Delta");
  EXPECT_EQ(rules->GetRuleList()->GetString(1), "EEG2 Delta");
  // "Clear ALL" empties the engine's list; the "No Signal" rule stays first.
  rules->ClearRules();
  EXPECT_EQ(Engine().GetRuleSet().GetRules().GetCount(), 0u);
  EXPECT_EQ(Engine().GetRuleSet().GetFirstRule().GetName(), "No Signal");

  SchedulePanel* schedule = W().schedulePanel;
  ASSERT_NE(schedule, nullptr);
  EXPECT_EQ(schedule->GetName(), "SchedulePanel");
  EXPECT_EQ(W().controlNotebook->GetPage(1), schedule);
  // The schedule editor works on the same rule set object as the rule editor.
  EXPECT_EQ(schedule->GetSchedule(), &Engine().GetRuleSet());
  EXPECT_EQ(schedule->ActionName(0), "Use Rules");
  EXPECT_EQ(schedule->ActionName(1), "On");
  EXPECT_EQ(schedule->ActionName(2), "Off");
  // No expectation follows; the call has only to run with both editors bound to the cleared rule
  // set.
  frame_->UpdateReadouts();  // refreshes the editor's values too
}

TEST_F(FrameTest, MenusAndToolsCarryTheirIdsLabelsAndHelp) {
  wxMenuBar* bar = frame_->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 3u);
  EXPECT_EQ(bar->GetMenuLabelText(0), "File");
  EXPECT_EQ(bar->GetMenuLabelText(1), "Video");
  EXPECT_EQ(bar->GetMenuLabelText(2), "Help");
  const std::pair<int, const char*> items[] = {
      {2, "Open Baseline"}, {4, "New Experiment"}, {5, "End Experiment"}, {6, "Play Back Experiment"},
      {7, "Exit"},          {10, "Play"},          {11, "Pause"},         {12, "About"}};
  for (const auto& [id, label] : items) {
    wxMenuItem* item = bar->FindItem(id);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_EQ(item->GetItemLabelText(), label);
    // None of the checked menu items carries help text.
    EXPECT_TRUE(item->GetHelp().empty());
  }
  // The five File items checked above (ids 2, 4, 5, 6 and 7) plus two separators make seven.
  EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 7u);  // two separators

  wxToolBar* tools = W().toolBar;
  EXPECT_EQ(tools->GetName(), "toolbar");
  struct Tool {
    int id;
    const char* label;
    const char* help;
  };
  // An id of -1 marks a place where a separator is expected; its label and help are not checked.
  const Tool first[] = {{4, "New", "Start a new recording."}, {2, "Open", "Open a baseline file."}, {-1, "", ""},
                        {8, "Record", "Start recording"},     {9, "Stop", "Stop recording"},        {-1, "", ""}};
  for (size_t pos = 0; pos < std::size(first); ++pos) {
    const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(pos));
    ASSERT_NE(tool, nullptr);
    if (first[pos].id < 0) {
      EXPECT_TRUE(tool->IsSeparator()) << pos;
      continue;
    }
    EXPECT_EQ(tool->GetId(), first[pos].id);
    EXPECT_EQ(tool->GetLabel(), first[pos].label);
    EXPECT_EQ(tool->GetShortHelp(), first[pos].help);
    EXPECT_TRUE(tool->GetNormalBitmap().IsOk());
  }
  // Then the plots' tools, all within the plot tool ids, and a closing separator.
  const int count = static_cast<int>(tools->GetToolsCount());
  const wxToolBarToolBase* last = tools->GetToolByPos(count - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->IsSeparator());
  int plotTools = 0;
  // The scan starts after the six fixed places and stops before the last tool, which was checked
  // as a separator.
  for (int pos = static_cast<int>(std::size(first)); pos < count - 1; ++pos) {
    const wxToolBarToolBase* tool = tools->GetToolByPos(pos);
    ASSERT_NE(tool, nullptr);
    if (tool->IsSeparator()) continue;
    EXPECT_GE(tool->GetId(), 31486);
    EXPECT_LE(tool->GetId(), 31496);
    ++plotTools;
  }
  // At least one plot tool must be present; an empty stretch would pass the id check vacuously.
  EXPECT_GT(plotTools, 0);
}

TEST_F(FrameTest, APlotToolActsOnAllThreePlotsAtOnce) {
  // One command sets the zoom tool on every plot's controller, not only on the one that has focus.
  Command(kZoomX);
  for (DefaultPlotter* plot : W().plots) EXPECT_EQ(plot->GetZoomController().GetTool(), kZoomX);
  Command(kZoomPan);
  for (DefaultPlotter* plot : W().plots) EXPECT_EQ(plot->GetZoomController().GetTool(), kZoomPan);
  // Autoscale acts at once and leaves the tool as it was.
  frame_->GetPlotObjects().epochLines[1].AddPoint(0.0, -1000.0);
  frame_->GetPlotObjects().epochLines[1].AddPoint(2.0, 1000.0);
  Command(kAutoScaleY);
  EXPECT_EQ(W().plots[1]->GetZoomController().GetTool(), kZoomPan);
  EXPECT_GE(W().plots[1]->GetViewport().height, 2000.0);
}

TEST_F(FrameTest, ControlsReachTheEngine) {
  // "User Set" without a deprivation unit: the dip switch decides.
  W().modeSelector->GetEntries()[0].button->SetValue(true);
  wxCommandEvent select(wxEVT_RADIOBUTTON, 22);
  select.SetEventObject(W().modeSelector->GetEntries()[0].button);
  W().modeSelector->GetEntries()[0].button->GetEventHandler()->ProcessEvent(select);
  EXPECT_EQ(Engine().GetMotorMode(), kMotorModeUserSet);
  EXPECT_EQ(W().modeSelector->GetSelection(), 22);
  // In "User Set" the rule set is switched off and the motor follows the dip switch alone.
  EXPECT_FALSE(Engine().GetRuleSet().IsEnabled());
  // The dip switch needs no event sent by hand: setting it already changes the engine's motor
  // decision.
  W().dipSwitch->SetValue(true);
  EXPECT_TRUE(Engine().GetMotorDecision());
  W().dipSwitch->SetValue(false);
  EXPECT_FALSE(Engine().GetMotorDecision());
  // ApplyMotorMode takes an entry id; 24 turns on the schedule and moves the selector to match.
  frame_->ApplyMotorMode(24);
  EXPECT_TRUE(Engine().GetRuleSet().IsUsingSchedule());
  EXPECT_EQ(W().modeSelector->GetSelection(), 24);
  // An id that is no entry leaves the mode and selector as they were.
  frame_->ApplyMotorMode(99);  // not a mode
  EXPECT_EQ(Engine().GetMotorMode(), kMotorModePcSchedule);

  // The wake-off delay in epochs of the engine's epoch length.
  W().wakeOffSpin->SetValue(3);
  wxSpinEvent spin(wxEVT_SPINCTRL, 26);
  spin.SetEventObject(W().wakeOffSpin);
  W().wakeOffSpin->GetEventHandler()->ProcessEvent(spin);
  EXPECT_EQ(Engine().GetWakeOffDelay(), 3);
  // Three epochs of wake-off delay give a hold of 30 seconds, half the default 60 for 6.
  EXPECT_EQ(Engine().GetRuleSet().GetHoldTime().GetSeconds(), 30);

  // The TTL pulse settings reach the device thread as copies.
  W().pulseEnable->SetValue(true);
  wxCommandEvent check(wxEVT_CHECKBOX, 19);
  check.SetEventObject(W().pulseEnable);
  W().pulseEnable->GetEventHandler()->ProcessEvent(check);
  W().pulseWidth->SetValue(250);
  // The width spin's id is read from the control rather than written out, unlike the other
  // controls here.
  wxSpinEvent width(wxEVT_SPINCTRL, W().pulseWidth->GetId());
  width.SetEventObject(W().pulseWidth);
  W().pulseWidth->GetEventHandler()->ProcessEvent(width);
  // The settings come back by value, a snapshot taken at this call.
  const ExperimentEngine::TtlPulseSettings pulses = Engine().GetTtlPulseSettings();
  EXPECT_TRUE(pulses.enabled);
  // idlesHigh stays false because its control was never touched.
  EXPECT_FALSE(pulses.idlesHigh);
  EXPECT_EQ(pulses.widthMs, 250);
}

TEST_F(FrameTest, CommandsWithoutAnActionAreIgnoredAndAboutShowsItsDialog) {
  // These ids and the list box event below reach the frame with no action bound; the only check is
  // that the frame is still there and shown.
  for (int id : {0, 1, 3, 13}) Command(id);
  wxCommandEvent list(wxEVT_LISTBOX, 25);
  frame_->GetEventHandler()->ProcessEvent(list);
  EXPECT_TRUE(frame_->IsShown());

  wxDialog* shown = nullptr;
  // The previous handler is kept so the real modal behaviour can be put back after both About
  // commands.
  jex::modal::ShowModalHandler previous = jex::modal::SetShowModalHandler([&shown](wxDialog* dialog) {
    shown = dialog;
    // This first handler only records which dialog was asked to show and answers OK without
    // showing anything.
    return static_cast<int>(wxID_OK);
  });
  Command(12);
  EXPECT_EQ(shown, frame_->GetAboutDialog());

  // Shown for real, it goes with Escape as with its OK.
  jex::modal::SetShowModalHandler([&](wxDialog* dialog) {
    // The timer lives inside the handler so it fires inside the nested event loop that ShowModal
    // runs.
    wxTimer keys;
    int waited = 0;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // Ticks before the dialog is on screen are not counted, so the Escape key goes to a visible
      // dialog.
      if (!dialog->IsShownOnScreen()) return;
      if (++waited == 1) {
        wxUIActionSimulator user;
        user.MouseMove(dialog->GetScreenRect().GetPosition() + wxPoint(100, 100));  // the keys go where the pointer is
        jex::test::PumpEvents(50);
        user.Char(WXK_ESCAPE);
      } else if (waited > 300) {  // 30 s: it ignored Escape
        // Ending with -1 is how the later check tells a dialog that ignored Escape from one that
        // closed itself.
        dialog->EndModal(-1);
      }
    });
    keys.Start(100);
    const int code = dialog->ShowModal();
    // The timer is stopped once ShowModal returns so it cannot fire after the dialog is gone.
    keys.Stop();
    return code;
  });
  Command(12);
  // The handler is restored before the checks, so a failing expectation leaves no fake handler
  // behind for other tests.
  jex::modal::SetShowModalHandler(previous);
  EXPECT_NE(frame_->GetAboutDialog()->GetReturnCode(), -1) << "Escape did not close the About box";
  EXPECT_FALSE(frame_->GetAboutDialog()->IsShown());
}

TEST_F(FrameTest, TheEngineReachesTheWindowsOnlyThroughTheGuiThread) {
  FrameEngineView view(*frame_, frame_->GetPlotObjects());
  // The view is called from a plain thread to stand where a device thread calls it; joining makes
  // all six calls finish before any check.
  std::thread device([&view] {
    view.OnEpochLayout(400);
    // Channels follow i % 3, so channel 0 receives i = 0, 3, 6 and 9: the four points checked
    // below.
    for (int i = 0; i < 10; ++i) view.OnEpochSample(i % 3, i * 0.01, i);
    view.OnNoSignal(true);
    view.OnRecordingChanged(true);
    view.OnDeprivationUnitAttached(true);
    view.OnDeviceAnnotation(1.5, "TTL In = 1");
  });
  device.join();
  // The plot objects took their part at once ...
  FramePlotObjects& objects = frame_->GetPlotObjects();
  // The plot objects changed on the device thread itself, without waiting for the GUI thread.
  EXPECT_EQ(objects.epochLines[0].GetCount(), 4u);
  EXPECT_EQ(objects.epochLines[0].GetMaxPoints(), 400u);
  EXPECT_TRUE(objects.noSignal.IsEnabled());
  EXPECT_FALSE(objects.notRecording.IsEnabled());
  EXPECT_EQ(objects.deviceAnnotations.GetCount(), 1u);
  // ... the windows only once the GUI thread ran the hand-over.
  EXPECT_TRUE(W().ttlPanel->IsShown());
  PumpEvents();
  // After the pump the attached unit swaps the TTL panel out for the deprivation panel.
  EXPECT_FALSE(W().ttlPanel->IsShown());
  EXPECT_TRUE(W().deprivationPanel->IsShown());
}

// The columns keep their places whatever the texts' lengths.
TEST_F(FrameTest, ReadOutsShowTheHoldInWholeSecondsNeverBelowZeroInColumnsThatStayPut) {
  // EngineInside::State opens the engine's state so the test can set decisions that no device
  // produced.
  EngineState& state = EngineInside::State(Engine());
  state.motorDecision.store(1);
  // The last sleep match lies far behind: the hold has run out.
  Engine().GetRuleSet().SetClock([] { return cpHighTime::Now() + 1e6; });
  frame_->UpdateReadouts();
  auto places = [&] {
    std::vector<wxRect> rects;
    for (int k = 0; k < kReadoutCount; ++k) {
      rects.push_back(W().captions[static_cast<size_t>(k)]->GetRect());
      rects.push_back(W().values[static_cast<size_t>(k)]->GetRect());
    }
    return rects;
  };
  // The read-outs' places are taken after the first update, so the comparison below covers only
  // the change of texts.
  const std::vector<wxRect> before = places();
  EXPECT_EQ(Value(kReadoutMotor), "On");
  EXPECT_EQ(Value(kReadoutRule), "Default");
  // With no reverse countdown the caption is empty and the value reads "0 seconds", never a
  // negative count.
  EXPECT_EQ(Caption(kReadoutReverse), "");
  EXPECT_EQ(Value(kReadoutReverse), "0 seconds");
  // Once updated, the time read-out no longer shows its first text of "12:00".
  EXPECT_NE(Value(kReadoutTime), "12:00");

  {
    // Score and matched rule are written under decisionMutex, the lock that guards them in the
    // engine's state.
    cpMutexLocker lock(state.decisionMutex);
    state.score = kScoreSleep;
    state.matchedRule = ScoreRuleMatch{"EEG1 Delta", "0: 3.2", kScoreSleep, false};
  }
  state.reverseCountdown.store(12);
  frame_->UpdateReadouts();
  EXPECT_EQ(Value(kReadoutScore), "sleep");
  // The rule read-out joins the rule's name and its match detail with " - ".
  EXPECT_EQ(Value(kReadoutRule), "EEG1 Delta - 0: 3.2");
  EXPECT_EQ(Caption(kReadoutReverse), "Reverse:");
  // A countdown of 12 fills both the caption and the value, in a shorter form than the "0 seconds"
  // shown before.
  EXPECT_EQ(Value(kReadoutReverse), "12 s");
  // Each caption and value keeps the exact rectangle it had with the shorter and empty texts.
  EXPECT_EQ(places(), before);
}

TEST_F(FrameTest, AcquisitionSettingsCannotChangeWhileAnExperimentRuns) {
  // Locking disables the whole acquisition page and both settings panels on it; unlocking enables
  // them again.
  frame_->LockAcquisitionSettings(true);
  EXPECT_FALSE(W().acquisitionPage->IsEnabled());
  EXPECT_FALSE(W().acquisitionPanel->IsEnabled());
  EXPECT_FALSE(W().edfPanel->IsEnabled());
  frame_->LockAcquisitionSettings(false);
  EXPECT_TRUE(W().acquisitionPage->IsEnabled());
  EXPECT_TRUE(W().edfPanel->IsEnabled());
}

// A stray click on the close box or on File > Exit asks first; a close that
// cannot be refused (the session ending, a signal) ends the experiment
// without asking, its last record written.
TEST_F(FrameTest, ClosingAsksFirstAndAForcedCloseWritesTheLastRecord) {
  jex::test::TempDir dir;
  // The shared log outlives the fake unit, so the test can still see that the engine deleted the
  // unit after the frame is gone.
  auto log = std::make_shared<engine_test::UnitLog>();
  auto unit = std::make_unique<engine_test::FakeAcquisitionUnit>(log, 400.0);
  engine_test::FakeAcquisitionUnit* feeder = unit.get();
  ExperimentSetup setup;
  setup.acquisition = std::move(unit);
  setup.filePath = dir.File("closing.edf");
  setup.epochLength = 1.0;
  ASSERT_TRUE(Engine().NewExperiment(setup).started);
  ASSERT_TRUE(Engine().SetRecording(true));
  // Five hundred frames: the first 400 fill one record of the one-second epoch and the 100 left
  // make a partial last one.
  for (int frameIndex = 0; frameIndex < 400 + 100; ++frameIndex) feeder->FeedFrame({10.0, 20.0, 30.0});

  {
    // The recorder answers No to every message box and keeps each one that was shown.
    jex::test::MessageBoxRecorder boxes(wxNO);
    frame_->Close();
    Command(frame::kExitId);
    // One box for the close box and one for File > Exit: each close asks on its own.
    ASSERT_EQ(boxes.shown().size(), 2u);
    for (const auto& box : boxes.shown()) {
      EXPECT_EQ(box.message, "End the running experiment?");
      EXPECT_TRUE(box.style & wxYES_NO);
    }
  }
  PumpEvents();
  EXPECT_TRUE(Engine().IsRunning()) << "No keeps it running";
  EXPECT_TRUE(Engine().IsRecording());
  EXPECT_FALSE(frame_->IsBeingDeleted());

  jex::test::MessageBoxRecorder none;
  // The end runs off the GUI thread; the window goes once it is done.
  wxWeakRef<SleepDep_wxFrame> closing(frame_);
  frame_->Close(true);
  // The test no longer owns the frame; TearDown then skips destroying it.
  frame_ = nullptr;
  EXPECT_TRUE(none.shown().empty());
  // Events are pumped until the frame is gone; the condition failing means the close never
  // completed.
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !closing; }));
  EXPECT_TRUE(log->acquisitionDeleted.load());

  EDFFile file;
  ASSERT_TRUE(file.Open(dir.File("closing.edf"), false));
  // Record 1 is the partial one made of the last 100 frames, so sample 99 below is its last.
  ASSERT_EQ(file.GetRecordCount(), 2);  // one whole epoch and the last, partial one
  EDFDataRecord last = file.MakeRecord();
  ASSERT_TRUE(file.ReadRecord(1, last));
  EXPECT_EQ(last.GetDigital(2, 0), 255);
  EXPECT_NEAR(last.GetPhysical(3, 99), 10.0, 0.1);
}

// A picture of the frame on each page, for people to look at; checked for
// its size, for not being blank, for text that fits and for colours drawn
// where they must be.
class FrameScreenshots : public FrameTest {
 protected:
  std::string Shoot(const std::string& name) {
    // The frame is brought to the front so the picture shows it and not whatever covers it.
    frame_->Raise();
    const std::string path = jex::test::SaveScreenshot(frame_, name);
    EXPECT_TRUE(jex::test::IsPictureOf(path, frame_)) << name;
    EXPECT_TRUE(jex::test::TextFieldsFit(frame_)) << name;
    EXPECT_TRUE(jex::test::ChildrenFit(frame_)) << name;
    return path;
  }
  // Where the window lies in the picture of the frame.
  wxRect InPicture(const wxWindow* window) const {
    wxRect rect = window->GetScreenRect();
    // Moving by the frame's screen position turns screen coordinates into coordinates within the
    // frame's picture.
    rect.Offset(-frame_->GetScreenPosition());
    return rect;
  }
};

TEST_F(FrameScreenshots, EveryPageOfTheMainFrame) {
  // The size is set before any picture so each one has the frame's fixed size.
  frame_->SetSize(1024, 768);
  // Something on the plots: a slow wave on each channel.
  for (size_t c = 0; c < 3; ++c)
    for (int i = 0; i < 400; ++i)
      frame_->GetPlotObjects().epochLines[c].AddPoint(i / 400.0 * 10.0, 150.0 * std::sin(i / 20.0 + c));
  wxAuiNotebook* pages = W().notebook->GetNotebook();

  pages->SetSelection(0);
  const std::string plots = Shoot("main_frame_data_plot");
  // The line colours looked for are the epoch line colours checked in the windows test; 20 is the
  // tolerance passed to the helper.
  EXPECT_TRUE(jex::test::ShowsColourIn(plots, InPicture(W().plots[0]), wxColour(0, 0, 200), 20)) << "EEG1's line";
  EXPECT_TRUE(jex::test::ShowsColourIn(plots, InPicture(W().plots[2]), wxColour(0, 200, 0), 20)) << "EMG's line";
  EXPECT_TRUE(jex::test::ShowsColourIn(plots, InPicture(W().plots[1]), *wxRED, 20)) << "\"Not Recording\"";

  pages->SetSelection(1);
  Shoot("main_frame_5730_settings");

  pages->SetSelection(2);
  W().ruleSetPanel->SelectRule(0);  // the rules page shows the first rule's conditions
  const char* sub[] = {"motor_control", "pc_schedule", "deprivation_rules", "ttl_pulse"};
  for (size_t i = 0; i < 4; ++i) {
    W().controlNotebook->SetSelection(i);
    Shoot(std::string("main_frame_deprivation_") + sub[i]);
  }

  // With a 5790 attached its panel shows, taller than the page: the page
  // scrolls to every hour of the unit's day schedule.
  frame_->ShowDeprivationUnitPanel(true);
  W().controlNotebook->SetSelection(0);
  PumpEvents();
  Shoot("main_frame_deprivation_motor_control_unit");
  wxWindow* page = W().motorControlPage;
  RotavexSetDayPanel* day = W().deprivationPanel->GetDayPanelForTesting();
  for (int hour = 0; hour < 24; ++hour) {
    wxWindow* button = day->GetHourButtonForTesting(hour);
    // The visible rectangle is taken anew for every hour because an earlier hour may have scrolled
    // the page.
    const wxRect visible(page->GetScreenPosition(), page->GetClientSize());
    if (!visible.Contains(button->GetScreenRect())) {
      auto* scrolled = dynamic_cast<wxScrolledWindow*>(page);
      ASSERT_NE(scrolled, nullptr) << hour << " o'clock lies outside the page, which does not scroll";
      // As the user scrolls: the button's top to the page's top.
      int unitX = 0, unitY = 0;
      scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
      ASSERT_GT(unitY, 0);
      const int top = scrolled->CalcUnscrolledPosition(page->ScreenToClient(button->GetScreenPosition())).y;
      // Dividing pixels by the scroll unit gives the position in scroll units, with x left as it
      // is: a top of 1230 pixels with 10 pixels per unit scrolls to unit 123.
      scrolled->Scroll(-1, top / unitY);
      PumpEvents(20);
    }
    // The check runs for every hour, scrolled or not, so an hour that scrolling cannot bring fully
    // into view fails here.
    EXPECT_TRUE(wxRect(page->GetScreenPosition(), page->GetClientSize()).Contains(button->GetScreenRect()))
        << hour << " o'clock cannot be reached";
  }
  // The unit panel is hidden again so the frame is back to its state without a unit for TearDown.
  frame_->ShowDeprivationUnitPanel(false);
}

}  // namespace
