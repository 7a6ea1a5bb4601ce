// The experiment's course in the main window, apart from the whole day:
// what the frame refuses (with a message, nothing lost), the baseline that
// rebuilds the rules, and units that stop answering without holding up the
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/engine/EngineDoubles.h"
#include "app/engine/EngineInside.h"
#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "app/engine/RecordedFiles.h"
#include "app/gui/DialogTestSupport.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/UnitSlot.h"
#include "app/gui/PlaybackDialog.h"
#include "app/gui/SleepDepFrame.h"
#include "core/io/FTDI_IOConnection.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/util/LogWriter.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/RadioButtons.h"
#include "devices/EmulatedPods.h"
#include "devices/gui/PodSelectUSBPanel.h"
#include "platform/modal/ModalSeam.h"
#include "plot/pgl/pglAxis.h"
#include "plot/pgl/pglTimePlot.h"
#include "scoring/gui/ScoreRuleAtomWithBaselinePanel.h"
#include "scoring/gui/ScoreRulePanel.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "support/FileBytes.h"
#include "support/FocusKeys.h"
#include "support/HandClick.h"
#include "support/SpinArrows.h"
#include "support/SpinTyping.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"
#include "units/gui/RotavexHourBitmapButton.h"
#include "units/gui/RotavexSetDayPanel.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"
#include "video/VideoDevices.h"
#include "video/VideoFixtures.h"
#include "video/gui/VideoCaptureSettingsPanel.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;
using namespace dialogtest;
using jex::test::PumpEvents;

// The rules as names and thresholds, to see that they did not change.
std::vector<std::string> RuleSummary(ScoreRuleSet& rules) {
  std::vector<std::string> out;
  cpMutexLocker lock(rules.GetLock());
  for (uint32_t k = 0; k < rules.GetRules().GetCount(); ++k) {
    ScoreRule* rule = rules.GetRules().Get(k);
    if (!rule) {
      ADD_FAILURE() << "no rule " << k;
      continue;
    }
    out.push_back(rule->GetName());
    for (uint32_t a = 0; a < rule->GetAtomCount(); ++a)
      out.push_back(std::to_string(rule->GetAtom(a)->GetLowThreshold()) + "/" +
                    std::to_string(rule->GetAtom(a)->GetHighThreshold()));
  }
  return out;
}

class FrameCourseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new SleepDep_wxFrame();
    frame_->Show();
    frame_->GetPlaybackDialog()->GetPodPanelForTesting()->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    frame_->GetPlaybackDialog()->GetPodPanelForTesting()->identifier.retries = 1;
    PumpEvents();
  }
  void TearDown() override {
    jex::modal::SetShowModalHandler(nullptr);
    jex::modal::SetFileSelectorHandler(nullptr);
    if (frame_) frame_->Destroy();
    PumpEvents();
  }
  ExperimentEngine& Engine() { return frame_->GetEngine(); }
  // The frame built anew with a camera, which its dialog lists from its
  // start (the test sets the count back).
  void RebuildWithACamera() {
    jex::video::SetEmulatedCameraCountForTesting(1);
    frame_->Destroy();
    frame_ = new SleepDep_wxFrame();
    frame_->Show();
    PumpEvents();
  }
  void Command(int id) { MenuCommand(frame_, id); }
  // The playback dialog answered OK with this data file, this video (none
  // when empty) and, when given, this pod picked.
  void AnswerPlayback(const std::string& data, const EmulatedPodOnUsb* pod = nullptr, const std::string& video = "") {
    jex::modal::SetShowModalHandler([data, pod, video](wxDialog* shown) -> int {
      auto* dialog = dynamic_cast<PlaybackDialog*>(shown);
      if (!dialog) return wxID_CANCEL;
      dialog->GetDataFileCtrlForTesting()->SetValue(wxString::FromUTF8(data));
      dialog->GetVideoFileCtrlForTesting()->SetValue(wxString::FromUTF8(video));
      SetChecked(dialog->GetUseVideoBoxForTesting(), !video.empty());
      if (pod) {
        FTDI_USB_ConnectionList* list = dialog->GetPodPanelForTesting()->GetList();
        list->RefreshList("*");
        PickLine(list, pod->ListLine());
      }
      Click(OwnChild(dialog, wxID_OK));
      return dialog->GetReturnCode();
    });
  }
  // A recording of these scores played back onto `rotor` (paused), and the
  // 5790's panel once it has read the unit.
  RotavexSettingsPanel* PlayBackOnto(const EmulatedPodOnUsb& rotor, const std::vector<int>& scores) {
    const std::string played = dir_.File("played.edf");
    engine_test::WriteExperimentFile(played, 400.0, 1.0, scores, [](int, int, int) { return 1.0; });
    AnswerPlayback(played, &rotor);
    Command(frame::kPlayBackId);
    EXPECT_TRUE(frame_->IsPlaybackLoaded());
    Command(frame::kVideoPauseId);
    RotavexSettingsPanel* panel = frame_->GetWindows().deprivationPanel;
    EXPECT_NE(panel->GetDevice(), nullptr);
    EXPECT_TRUE(jex::test::PumpUntil([&] { return !panel->IsBusy(); }));
    return panel;
  }
  // New Experiment's dialog, shown, answered OK with these units, the file
  // `file` and 1 s epochs.
  int StartFromDialog(NewExperimentDialog* dialog, const EmulatedPodOnUsb& mouse, const EmulatedPodOnUsb& rotor,
                      const std::string& file) {
    PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouse.ListLine());
    PickLine(dialog->DeprivationSlotForTesting().GetList(), rotor.ListLine());
    EDFSettingsPanel* edf = dialog->GetEDFSettingsPanelForTesting();
    edf->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(dir_.File(file)));
    edf->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("1");
    PressOk(dialog);
    return dialog->GetReturnCode();
  }
  // The 5790's page in view ("Motor Control"), once it has read its unit.
  RotavexSettingsPanel* ShowThe5790Page() {
    const FrameWindows& windows = frame_->GetWindows();
    windows.notebook->GetNotebook()->SetSelection(2);
    windows.controlNotebook->SetSelection(0);  // "Motor Control"
    frame_->Raise();
    RotavexSettingsPanel* panel = windows.deprivationPanel;
    EXPECT_TRUE(jex::test::PumpUntil([&] { return !panel->IsBusy(); }));
    return panel;
  }
  // An experiment on a stand-in 5730 at 400 Hz, 1 s epochs, into `path`;
  // `feeder` feeds its samples.
  ExperimentSetup FakeSetup(const std::string& path, engine_test::FakeAcquisitionUnit** feeder) {
    auto unit = std::make_unique<engine_test::FakeAcquisitionUnit>(log_, 400.0);
    *feeder = unit.get();
    ExperimentSetup setup;
    setup.acquisition = std::move(unit);
    setup.filePath = path;
    setup.epochLength = 1.0;
    return setup;
  }
  // A running experiment on a stand-in 5730, recording.
  engine_test::FakeAcquisitionUnit* StartExperiment(const std::string& path) {
    engine_test::FakeAcquisitionUnit* feeder = nullptr;
    ExperimentSetup setup = FakeSetup(path, &feeder);
    EXPECT_TRUE(StartAndWait(frame_, setup));
    EXPECT_TRUE(frame_->StartRecording());
    return feeder;
  }

  jex::test::TempDir dir_;
  std::shared_ptr<engine_test::UnitLog> log_ = std::make_shared<engine_test::UnitLog>();
  SleepDep_wxFrame* frame_ = nullptr;
};

TEST_F(FrameCourseTest, BadInputGetsAMessageAndLosesNothing) {
  const auto flat = [](int, int, int) { return 1.0; };
  const std::string played = dir_.File("played.edf");
  engine_test::WriteExperimentFile(played, 400.0, 1.0, {1, 2, 3}, flat);
  const std::string text = dir_.File("notes.edf");
  std::ofstream(text) << "not a recording\n";
  const std::string noLabels = dir_.File("no_labels.edf");
  engine_test::WriteEdfFile(noLabels, {"EEG1", "EEG2", "Muscle"}, 400.0, 10.0, 2, flat);
  const std::string noRecords = dir_.File("no_records.edf");
  engine_test::WriteEdfFile(noRecords, {"EEG1", "EEG2", "EMG"}, 400.0, 10.0, 0, flat);
  const std::string tooShort = dir_.File("too_short.edf");
  engine_test::WriteEdfFile(tooShort, {"EEG1", "EEG2", "EMG"}, 400.0, 1.0, 3, flat);
  const std::vector<std::string> files = {played, text, noLabels, noRecords, tooShort};
  std::vector<std::string> contents;
  for (const std::string& file : files) contents.push_back(jex::test::ReadFileBytes(file));
  const std::vector<std::string> rulesBefore = RuleSummary(Engine().GetRuleSet());
  EmulatedPodOnUsb acquisitionPod(PodKind::k5730);

  struct Case {
    const char* name;
    std::function<void()> act;
    const char* caption;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"baseline without the labels", [&] { frame_->AnalyzeBaseline(noLabels); }, "Open Baseline", [] {}},
      {"baseline without records", [&] { frame_->AnalyzeBaseline(noRecords); }, "Open Baseline", [] {}},
      {"baseline too short for a window", [&] { frame_->AnalyzeBaseline(tooShort); }, "Open Baseline", [] {}},
      {"baseline that is no EDF file", [&] { frame_->AnalyzeBaseline(text); }, "Open Baseline", [] {}},
      {"playback of a file that is no EDF file",
       [&] {
         AnswerPlayback(text);
         Command(frame::kPlayBackId);
       },
       "Play Back Experiment",
       [&] {
         EXPECT_FALSE(frame_->IsPlaybackLoaded());
         EXPECT_FALSE(frame_->GetPlaybackTimer().IsRunning());
       }},
      {"a 5730 chosen as the playback's deprivation unit",
       [&] {
         AnswerPlayback(played, &acquisitionPod);
         Command(frame::kPlayBackId);
       },
       "",
       [&] {
         // Refused in the dialog; the recording plays without a unit.
         EXPECT_EQ(frame_->GetPlaybackDialog()->GetDevice(), nullptr);
         EXPECT_TRUE(frame_->IsPlaybackLoaded());
         EXPECT_FALSE(Engine().HasDeprivationUnit());
       }},
      {"a playback video that cannot be played",
       [&] {
         AnswerPlayback(played, nullptr, dir_.File("missing.avi"));
         Command(frame::kPlayBackId);
         // The video control's own message comes once its call has returned.
         PumpEvents();
       },
       "Play Back Experiment",
       [&] {
         EXPECT_TRUE(frame_->IsPlaybackLoaded()) << "the recording plays without it";
         EXPECT_FALSE(frame_->GetWindows().videoControl->IsShown());
       }},
      {"End during playback",
       [&] {
         ASSERT_TRUE(frame_->IsPlaybackLoaded());
         Command(frame::kEndExperimentId);
         frame_->PlaybackTick();  // a tick already on its way
       },
       nullptr,
       [&] {
         EXPECT_FALSE(frame_->IsPlaybackLoaded());
         EXPECT_FALSE(frame_->GetPlaybackTimer().IsRunning());
       }},
      {"Play with nothing loaded", [&] { Command(frame::kVideoPlayId); }, "Play",
       [&] { EXPECT_FALSE(frame_->GetPlaybackTimer().IsRunning()); }},
      {"Record without an experiment", [&] { Command(frame::kRecordId); }, "Record",
       [&] { EXPECT_FALSE(Engine().IsRecording()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jex::test::MessageBoxRecorder boxes;
    c.act();
    jex::modal::SetShowModalHandler(nullptr);
    if (c.caption == nullptr) {
      EXPECT_TRUE(boxes.shown().empty());
    } else {
      ASSERT_FALSE(boxes.shown().empty());
      if (*c.caption) {
        EXPECT_TRUE(std::any_of(boxes.shown().begin(), boxes.shown().end(),
                                [&](const auto& box) { return box.caption == c.caption; }))
            << boxes.shown().back().caption;
      }
      EXPECT_FALSE(boxes.shown().back().message.empty());
    }
    c.check();
    EXPECT_EQ(RuleSummary(Engine().GetRuleSet()), rulesBefore) << "the rules stay as they were";
    for (size_t f = 0; f < files.size(); ++f) EXPECT_EQ(jex::test::ReadFileBytes(files[f]), contents[f]) << files[f];
  }

  // Play during a run: refused, and the experiment records on.
  const std::string running = dir_.File("running.edf");
  engine_test::FakeAcquisitionUnit* feeder = StartExperiment(running);
  AnswerPlayback(played);
  {
    jex::test::MessageBoxRecorder boxes;
    Command(frame::kVideoPlayId);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().front().caption, "Play");
  }
  EXPECT_FALSE(frame_->GetPlaybackTimer().IsRunning());
  EXPECT_TRUE(Engine().IsRunning());
  EXPECT_TRUE(Engine().IsRecording());
  // New Experiment and Play Back Experiment ask before they end it; No keeps it.
  for (int command : {frame::kNewExperimentId, frame::kPlayBackId}) {
    jex::test::MessageBoxRecorder no(wxNO);
    Command(command);
    ASSERT_EQ(no.shown().size(), 1u);
    EXPECT_TRUE(no.shown().front().message.StartsWith("An experiment is running."));
    EXPECT_TRUE(Engine().IsRecording());
  }
  EXPECT_FALSE(frame_->IsPlaybackLoaded());
  for (int i = 0; i < 400; ++i) feeder->FeedFrame({1.0, 2.0, 3.0});
  Command(frame::kStopId);  // "Stop" ends the experiment
  EXPECT_FALSE(Engine().IsRunning());
  EDFFile file;
  ASSERT_TRUE(file.Open(running, false));
  EXPECT_EQ(file.GetRecordCount(), 1);
}

TEST_F(FrameCourseTest, APlaybackStartedInUserSetDrivesTheUnitFromTheRecordedScores) {
  const std::string played = dir_.File("played.edf");
  engine_test::WriteExperimentFile(played, 400.0, 1.0, {kScoreWake, kScoreNonRem, kScoreRem, kScoreWake},
                                   [](int, int, int) { return 1.0; });
  EmulatedPodOnUsb rotor(PodKind::k5790);
  frame_->ApplyMotorMode(kMotorModeUserSet);
  AnswerPlayback(played, &rotor);
  Command(frame::kPlayBackId);
  ASSERT_TRUE(frame_->IsPlaybackLoaded());
  ASSERT_TRUE(Engine().HasDeprivationUnit());
  EXPECT_EQ(Engine().GetMotorMode(), kMotorModeRuleTrigger);
  EXPECT_EQ(frame_->GetWindows().modeSelector->GetSelection(), kMotorModeRuleTrigger);

  // Paused, the test takes the timer's steps itself: four per 1 s record.
  Command(frame::kVideoPauseId);
  for (const uint16_t expected : {0, 1, 1, 0}) {
    for (int tick = 0; tick < 4; ++tick) frame_->PlaybackTick();
    EXPECT_TRUE(jex::test::WaitUntil([&] { return rotor.deprivation->GetMotor().state == expected; }))
        << "record " << frame_->GetPlayback().GetRecord();
  }
  Command(frame::kEndExperimentId);
  EXPECT_EQ(rotor.deprivation->GetMotor().state, 0);
}

TEST_F(FrameCourseTest, ANewExperimentStartsWithEmptyPlots) {
  FramePlotObjects& plots = frame_->GetPlotObjects();
  engine_test::FakeAcquisitionUnit* first = StartExperiment(dir_.File("first.edf"));
  for (int n = 0; n < 100; ++n) first->FeedFrame({5.0, 6.0, 7.0});  // a quarter of the 1 s epoch
  first->Annotate("lights on", cpHighTime::Now());
  ASSERT_EQ(plots.epochLines[0].GetCount(), 100u);
  ASSERT_EQ(plots.deviceAnnotations.GetCount(), 1u);
  Command(frame::kEndExperimentId);

  engine_test::FakeAcquisitionUnit* second = StartExperiment(dir_.File("second.edf"));
  for (const ComplexPlottableLine& line : plots.epochLines) EXPECT_EQ(line.GetCount(), 0u);
  EXPECT_EQ(plots.deviceAnnotations.GetCount(), 0u);
  // The new trace starts at the epoch's start and is all its own.
  for (int n = 0; n < 10; ++n) second->FeedFrame({-5.0, -6.0, -7.0});
  const std::vector<PlotPoint> points = plots.epochLines[0].GetPoints();
  ASSERT_EQ(points.size(), 10u);
  EXPECT_EQ(points.front().x, 0.0);
  for (const PlotPoint& point : points) EXPECT_EQ(point.y, -5.0);
}

// The tabs take clicks again once a playback with video has ended: nothing
// of the video is left over them, shown or not.
TEST_F(FrameCourseTest, AfterAPlaybackWithVideoEndsTheTabsTakeClicks) {
  const std::string played = dir_.File("played.edf");
  engine_test::WriteExperimentFile(played, 400.0, 1.0, {1, 2, 6, 1}, [](int, int, int) { return 1.0; });
  const std::string video = dir_.File("played.avi");
  std::string error;
  ASSERT_TRUE(jex::test::WriteTestVideo(video, 320, 240, 40, 10, &error)) << error;
  frame_->SetSize(wxSize(1024, 768));
  frame_->Move(0, 0);
  AnswerPlayback(played, nullptr, video);
  Command(frame::kPlayBackId);
  ASSERT_TRUE(frame_->IsPlaybackLoaded());
  ASSERT_TRUE(frame_->GetWindows().videoControl->IsShown());
  // Shown and playing.
  EXPECT_TRUE(jex::test::PumpUntil([&] { return frame_->GetWindows().videoControl->GetPlaybackPosition() > 0; }));
  Command(frame::kEndExperimentId);
  ASSERT_FALSE(frame_->IsPlaybackLoaded());
  PumpEvents();

  wxAuiNotebook* book = frame_->GetWindows().notebook->GetNotebook();
  book->SetSelection(2);
  PumpEvents();
  frame_->Raise();
  for (size_t page : {0u, 1u}) EXPECT_TRUE(ClickTab(book, page)) << "the click on tab " << page << " did not reach it";
}

// A video that ends before the traces (the last record is padded past the
// capture's end) waits for them: it does not start again from its beginning
// while the last record plays, and goes back with the traces at the wrap.
TEST_F(FrameCourseTest, AVideoThatEndsFirstWaitsForTheTracesToWrap) {
  const std::string played = dir_.File("played.edf");
  engine_test::WriteExperimentFile(played, 400.0, 1.0, {1, 1, 1}, [](int, int, int) { return 1.0; });
  const std::string video = dir_.File("played.avi");
  std::string error;
  ASSERT_TRUE(jex::test::WriteTestVideo(video, 160, 120, 12, 10, &error)) << error;  // 1.2 s
  AnswerPlayback(played, nullptr, video);
  Command(frame::kPlayBackId);
  ASSERT_TRUE(frame_->IsPlaybackLoaded());
  Command(frame::kVideoPauseId);
  wxVideoPreviewCapturePlayCtrl* control = frame_->GetWindows().videoControl;
  ASSERT_TRUE(jex::test::PumpUntil([&] { return control->IsPartLoaded(); }));
  for (int tick = 0; tick < 9; ++tick) frame_->PlaybackTick();
  ASSERT_EQ(frame_->GetPlayback().GetRecord(), 2);  // the last record, 2.25 s in
  // The video alone, to its end.
  ASSERT_TRUE(control->Play());
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !control->IsPlaying(); })) << "the video never ended";
  for (int tick = 0; tick < 3; ++tick) {
    frame_->PlaybackTick();
    jex::test::PumpEvents(50);
    EXPECT_FALSE(control->IsPlaying()) << "the video started again before the traces wrapped, tick " << tick;
  }
  ASSERT_EQ(frame_->GetPlayback().GetRecord(), 2);
  while (frame_->GetPlayback().GetRecord() != 0) frame_->PlaybackTick();
  ASSERT_TRUE(jex::test::PumpUntil([&] { return control->IsPartLoaded(); }));
  jex::test::PumpEvents(100);
  EXPECT_NEAR(static_cast<double>(control->GetPlaybackPosition()), 250.0, 100.0) << "back with the traces";
  Command(frame::kEndExperimentId);
}

// New Experiment, End, New Experiment, ...: the dialog opens each time as
// it did the first time: its size (shown on the screen, each page looked
// at), no unit named that it no longer holds and nothing of the 5790 the
// last experiment took, the preview running exactly when "Do Video
// Capture?" is checked, and the units listed again once the experiment gave
// them back.
TEST_F(FrameCourseTest, TheNewExperimentDialogOpensAgainWithoutLeftovers) {
  RebuildWithACamera();
  EmulatedPodOnUsb mouse(PodKind::k5730);
  EmulatedPodOnUsb rotor(PodKind::k5790);
  NewExperimentDialog* dialog = frame_->GetNewExperimentDialog();
  dialog->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
  std::vector<wxSize> sizes;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
      if (shown != dialog) return wxID_CANCEL;
      // On the screen, each page looked at, as the user does.
      EXPECT_TRUE(jex::test::ShowOnScreen(dialog));
      jex::test::PumpEvents();
      sizes.push_back(dialog->GetSize());
      wxNotebook* pages = dialog->GetNotebookForTesting();
      for (size_t page = 0; page < pages->GetPageCount(); ++page) {
        pages->SetSelection(page);
        pages->GetPage(page)->Update();
        jex::test::PumpEvents();
      }
      for (UnitSlot* slot : {&dialog->AcquisitionSlotForTesting(), &dialog->DeprivationSlotForTesting()}) {
        EXPECT_EQ(slot->GetLabel()->GetLabel(), "Connected to:  None") << slot->GetRole();
        EXPECT_EQ(slot->GetUnit(), nullptr);
      }
      // The 5790 page shows nothing of the unit the last experiment took.
      RotavexSettingsPanel* panel = dialog->GetDeprivationPanelForTesting();
      EXPECT_EQ(panel->GetFirmwareTextForTesting()->GetLabel(), "?.?.?");
      EXPECT_FALSE(panel->GetMotorButtonForTesting()->IsThisEnabled());
      EXPECT_FALSE(panel->GetDirectionButtonsForTesting()->IsThisEnabled());
      if (round == 1) {
        pages->SetSelection(2);
        jex::test::PumpEvents();
        ExpectScreenshot(dialog, "new_experiment_dialog_5790_reopened");
      }
      const bool previewing =
          dialog->GetVideoPanelForTesting()->GetPreviewCtrlForTesting()->GetMode() == wxVideoPreviewCapturePlayCtrl::kPreview;
      EXPECT_EQ(previewing, dialog->IsVideoCaptureOn());
      PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouse.ListLine());
      PickLine(dialog->DeprivationSlotForTesting().GetList(), rotor.ListLine());
      EDFSettingsPanel* file = dialog->GetEDFSettingsPanelForTesting();
      file->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(dir_.File("run" + std::to_string(round) + ".edf")));
      file->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("1");
      if (round == 0) SetChecked(dialog->GetVideoCaptureBoxForTesting(), true);
      PressOk(dialog);
      return dialog->GetReturnCode();
    });
    Command(frame::kNewExperimentId);
    ASSERT_TRUE(Engine().IsRunning());
    EXPECT_TRUE(Engine().HasDeprivationUnit());
    Command(frame::kEndExperimentId);
  }
  for (const wxSize& size : sizes) EXPECT_EQ(size, sizes.front());
  jex::video::SetEmulatedCameraCountForTesting(-1);
}

// A running experiment's "5730 Settings" page shows the unit's firmware
// version, as read when the unit was picked: showing it asks the unit nothing.
TEST_F(FrameCourseTest, TheRunningUnitsPageShowsItsFirmwareVersion) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  NewExperimentDialog* dialog = frame_->GetNewExperimentDialog();
  dialog->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    if (shown != dialog) return wxID_CANCEL;
    PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouse.ListLine());
    EDFSettingsPanel* file = dialog->GetEDFSettingsPanelForTesting();
    file->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(dir_.File("run.edf")));
    file->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("1");
    PressOk(dialog);
    return dialog->GetReturnCode();
  });
  Command(frame::kNewExperimentId);
  ASSERT_TRUE(Engine().IsRunning());
  const int asked = mouse.acquisition->GetPod().CountReceived("Status");
  const FrameWindows& windows = frame_->GetWindows();
  windows.notebook->GetNotebook()->SetSelection(1);
  frame_->Raise();
  jex::test::PumpEvents();
  EXPECT_EQ(windows.acquisitionPanel->GetFirmwareTextForTesting()->GetLabel(), "2.1.17");
  EXPECT_EQ(mouse.acquisition->GetPod().CountReceived("Status"), asked);
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(frame_, "frame_5730_page_running"), frame_));
  Command(frame::kEndExperimentId);
}

// New Experiment with both units, the video on and a filter just stepped by
// its arrow: a double click on OK, made while the 5730 holds its answer to
// the settings, starts one experiment as soon as the unit took them, and no
// box opens.
TEST_F(FrameCourseTest, ADoubleClickOnNewExperimentsOkStartsOneExperiment) {
  RebuildWithACamera();
  EmulatedPodOnUsb mouse(PodKind::k5730);
  EmulatedPodOnUsb rotor(PodKind::k5790);
  podsim::EmulatedPod& pod = mouse.acquisition->GetPod();
  NewExperimentDialog* dialog = frame_->GetNewExperimentDialog();
  dialog->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
  const std::string path = dir_.File("run.edf");
  int showings = 0;
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    if (shown != dialog) return wxID_CANCEL;
    ++showings;
    EXPECT_TRUE(jex::test::ShowOnScreen(dialog));
    PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouse.ListLine());
    PickLine(dialog->DeprivationSlotForTesting().GetList(), rotor.ListLine());
    EDFSettingsPanel* file = dialog->GetEDFSettingsPanelForTesting();
    file->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(path));
    file->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("1");
    SetChecked(dialog->GetVideoCaptureBoxForTesting(), true);
    dialog->GetNotebookForTesting()->SetSelection(1);
    dialog->Raise();
    Tamsel_1740_SettingsPanel* panel = dialog->GetAcquisitionPanelForTesting();
    EXPECT_TRUE(jex::test::ClickArrow(panel->GetEegLowpassSpinForTesting(), 1));
    EXPECT_TRUE(jex::test::PumpUntil([] { return !PanelProcedures::AnyBusy(); }, 60000));
    // Held, the unit is silent for as long as the test holds it.
    Tamsel1740* unit = dialog->GetAcquisitionUnit();
    const int replyTimeout = unit->GetPacketEngine()->replyTimeout;
    unit->GetPacketEngine()->replyTimeout = 120000;
    pod.ClearReceived();
    pod.Hold(true);
    EXPECT_TRUE(jex::test::ClickByHand(OwnChild(dialog, wxID_OK), 2));
    pod.Hold(false);
    EXPECT_TRUE(jex::test::PumpUntil([&] { return !PanelProcedures::AnyBusy() && !dialog->IsShown(); }, 60000));
    unit->GetPacketEngine()->replyTimeout = replyTimeout;
    return dialog->GetReturnCode();
  });
  jex::test::MessageBoxRecorder boxes;
  Command(frame::kNewExperimentId);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().message;
  EXPECT_EQ(showings, 1);
  ASSERT_TRUE(Engine().IsRunning());
  EXPECT_EQ(Engine().GetExperimentFile().GetFileName(), path);
  EXPECT_EQ(pod.CountReceived("SetConfig"), 1);
  Command(frame::kEndExperimentId);
  jex::video::SetEmulatedCameraCountForTesting(-1);
}

// The playback dialog lists the devices attached when it opens, and a 5790
// that a playback drove is listed again at the next one.
TEST_F(FrameCourseTest, ThePlaybackDialogListsTheUnitsAttachedNow) {
  const std::string played = dir_.File("played.edf");
  engine_test::WriteExperimentFile(played, 400.0, 1.0, {1, 6, 1}, [](int, int, int) { return 1.0; });
  EmulatedPodOnUsb rotor(PodKind::k5790);  // attached after the frame was built
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    bool listed = false;
    jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
      auto* dialog = dynamic_cast<PlaybackDialog*>(shown);
      if (!dialog) return wxID_CANCEL;
      FTDI_USB_ConnectionList* list = dialog->GetPodPanelForTesting()->GetList();
      listed = list->FindString(wxString::FromUTF8(rotor.ListLine()), true) != wxNOT_FOUND;
      if (!listed) return wxID_CANCEL;
      dialog->GetDataFileCtrlForTesting()->SetValue(wxString::FromUTF8(played));
      SetChecked(dialog->GetUseVideoBoxForTesting(), false);
      PickLine(list, rotor.ListLine());
      PressOk(dialog);
      return dialog->GetReturnCode();
    });
    Command(frame::kPlayBackId);
    EXPECT_TRUE(listed) << "the 5790 is not in the list";
    EXPECT_TRUE(Engine().HasDeprivationUnit());
    Command(frame::kEndExperimentId);
    EXPECT_FALSE(Engine().HasDeprivationUnit());
  }
}

// A 5790 picked and then cancelled is not shown picked at the next showing:
// what the list shows picked is what the dialog holds, and OK plays with it.
TEST_F(FrameCourseTest, ThePlaybackDialogShowsPickedOnlyTheUnitItHolds) {
  const std::string played = dir_.File("played.edf");
  engine_test::WriteExperimentFile(played, 400.0, 1.0, {1, 6, 1}, [](int, int, int) { return 1.0; });
  EmulatedPodOnUsb rotor(PodKind::k5790);
  PlaybackDialog* dialog = frame_->GetPlaybackDialog();
  PodSelectUSBPanel* pods = dialog->GetPodPanelForTesting();
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    if (shown != dialog) return wxID_CANCEL;
    // At its first showing, whole: room for its contents is kept whatever
    // frame a window manager puts around it (the size set before does not
    // know the frame, which a manager takes from that size).
    EXPECT_TRUE(jex::test::ShowOnScreen(dialog));
    jex::test::PumpEvents();
    const wxSize room = dialog->GetMinClientSize();
    EXPECT_GE(room.y, dialog->GetSizer()->GetMinSize().y);
    EXPECT_GE(room.x, dialog->GetSizer()->GetMinSize().x);
    wxWindow* refresh = pods->GetRefreshButton();
    EXPECT_GE(refresh->GetSize().y, refresh->GetBestSize().y) << "Refresh is cut";
    ExpectScreenshot(dialog, "playback_dialog_first_showing");
    pods->GetList()->RefreshList("*");
    PickLine(pods->GetList(), rotor.ListLine());
    EXPECT_NE(dialog->GetDevice(), nullptr);
    Click(OwnChild(dialog, wxID_CANCEL));
    return dialog->GetReturnCode();
  });
  Command(frame::kPlayBackId);
  ASSERT_FALSE(frame_->IsPlaybackLoaded());
  EXPECT_FALSE(rotor.usb->IsOpen()) << "Cancel closes the unit";

  // Opened again: no unit held, none shown picked; OK plays without one.
  bool checked = false;
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    if (shown != dialog) return wxID_CANCEL;
    EXPECT_TRUE(jex::test::ShowOnScreen(dialog));
    jex::test::PumpEvents();
    ExpectScreenshot(dialog, "playback_dialog_after_cancel");
    EXPECT_EQ(pods->GetConnectionLabelForTesting()->GetLabel(), "Connected to:  None");
    EXPECT_EQ(dialog->GetDevice(), nullptr);
    EXPECT_EQ(pods->GetList()->GetSelection(), wxNOT_FOUND) << "a line looks picked that the dialog does not hold";
    EXPECT_NE(pods->GetList()->FindString(wxString::FromUTF8(rotor.ListLine()), true), wxNOT_FOUND);
    dialog->GetDataFileCtrlForTesting()->SetValue(wxString::FromUTF8(played));
    SetChecked(dialog->GetUseVideoBoxForTesting(), false);
    Click(OwnChild(dialog, wxID_OK));
    dialog->Hide();
    checked = true;
    return dialog->GetReturnCode();
  });
  Command(frame::kPlayBackId);
  ASSERT_TRUE(checked);
  ASSERT_TRUE(frame_->IsPlaybackLoaded());
  EXPECT_FALSE(Engine().HasDeprivationUnit());
  Command(frame::kEndExperimentId);
}

// Outside "User Set" the frame drives the 5790: its panel shows the state
// the unit is told, as "Motor:" does, and its motor button and direction
// stay the frame's whatever the unit reports; in "User Set" they are the
// user's again, and the panel's "Mode" says what the frame set the unit to.
TEST_F(FrameCourseTest, The5790PanelShowsWhatTheFrameTellsTheUnit) {
  EmulatedPodOnUsb rotor(PodKind::k5790);
  RotavexSettingsPanel* panel = PlayBackOnto(rotor, {kScoreWake, kScoreNonRem, kScoreNonRem, kScoreWake});
  ASSERT_FALSE(HasFailure());
  const FrameWindows& windows = frame_->GetWindows();
  wxButton* button = panel->GetMotorButtonForTesting();
  auto value = [&](FrameReadout which) { return windows.values[which]->GetLabel(); };

  for (int tick = 0; tick < 8; ++tick) frame_->PlaybackTick();  // into the "non-rem" record
  ASSERT_EQ(frame_->GetPlayback().GetRecord(), 1);
  EXPECT_EQ(value(kReadoutMotor), "On");
  ASSERT_TRUE(jex::test::WaitUntil([&] { return rotor.deprivation->GetMotor().state == 1; }));
  // The unit's answers reach the panel, which repaints at its next ticks.
  jex::test::PumpEvents(300);
  EXPECT_EQ(button->GetLabel(), "Turn Off") << "\"Motor: On\" and a button that would turn it on";
  EXPECT_FALSE(button->IsEnabled()) << "the frame drives the motor";
  EXPECT_FALSE(panel->GetDirectionButtonsForTesting()->IsEnabled());
  frame_->ApplyMotorMode(kMotorModePcSchedule);
  jex::test::PumpEvents(300);
  EXPECT_FALSE(button->IsEnabled());

  wxAuiNotebook* book = windows.notebook->GetNotebook();
  book->SetSelection(2);
  windows.controlNotebook->SetSelection(0);  // "Motor Control"
  frame_->Raise();
  jex::test::PumpEvents();
  // A button that cannot be pressed looks so: no white text on the dark "on" face.
  auto buttonInPicture = [&] {
    wxRect rect = button->GetScreenRect();
    rect.Offset(-frame_->GetScreenPosition());
    return rect;
  };
  const std::string frameDriven = jex::test::SaveScreenshot(frame_, "frame_5790_panel_pc_schedule");
  EXPECT_TRUE(jex::test::IsPictureOf(frameDriven, frame_));
  EXPECT_TRUE(jex::test::ShowsColourIn(frameDriven, buttonInPicture(), wxColour(70, 70, 70), 10));
  EXPECT_FALSE(jex::test::ShowsColourIn(frameDriven, buttonInPicture(), *wxWHITE, 30)) << "it looks as if it could be pressed";

  // "User Set": the user's again, and the unit is in "Manual" (mode 0).
  frame_->ApplyMotorMode(kMotorModeUserSet);
  ASSERT_TRUE(jex::test::WaitUntil([&] { return rotor.deprivation->GetMotor().mode == 0; }));
  EXPECT_TRUE(jex::test::PumpUntil([&] { return panel->GetModeChoiceForTesting()->GetSelection() == 0; }))
      << "the panel's Mode still reads " << panel->GetModeChoiceForTesting()->GetValue();
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_TRUE(panel->GetDirectionButtonsForTesting()->IsEnabled());
  jex::test::PumpEvents();
  const std::string userDriven = jex::test::SaveScreenshot(frame_, "frame_5790_panel_user_set");
  EXPECT_TRUE(jex::test::IsPictureOf(userDriven, frame_));
  EXPECT_TRUE(jex::test::ShowsColourIn(userDriven, buttonInPicture(), *wxWHITE, 30));
  Command(frame::kEndExperimentId);
}

// The keys on the Motor Control page while a playback drives the 5790,
// through the X server: Tab and Shift+Tab go from field to field in the
// order they read, past the controls the frame holds disabled, and Escape
// takes back a reverse time typed and not taken, sending nothing.
TEST_F(FrameCourseTest, KeysOnThe5790PageMoveInReadingOrderAndEscapeTakesBackWhatIsTyped) {
  EmulatedPodOnUsb rotor(PodKind::k5790);
  podsim::Emulated5790::Motor motor;
  motor.reverseBase = 25;
  motor.reverseMax = 34;
  rotor.deprivation->SetMotor(motor);
  RotavexSettingsPanel* panel = PlayBackOnto(rotor, {kScoreWake, kScoreWake});
  ASSERT_FALSE(HasFailure());
  const FrameWindows& windows = frame_->GetWindows();
  windows.notebook->GetNotebook()->SetSelection(2);
  windows.controlNotebook->SetSelection(0);  // "Motor Control"
  frame_->Raise();
  PumpEvents();
  ASSERT_FALSE(panel->GetMotorButtonForTesting()->IsEnabled()) << "the playback drives the motor";

  wxSpinCtrl* base = panel->GetReverseBaseSpinForTesting();
  wxSpinCtrl* random = panel->GetReverseRandomSpinForTesting();
  wxWindow* setId = wxWindow::FindWindowByLabel("Set ID", panel);
  wxWindow* updateMode = wxWindow::FindWindowByLabel("Update Mode", panel);
  wxWindow* speed = panel->GetSpeedSliderForTesting();
  jex::test::ExpectTabSteps({
      {"Reverse Time (s), Tab", base, false, random},
      {" + Random:, Shift+Tab", random, true, base},
      {"Reverse Time (s), Shift+Tab", base, true, updateMode},
      {"Update Mode, Shift+Tab", updateMode, true, panel->GetModeChoiceForTesting()},
      {"the mode, Shift+Tab, past the direction held", panel->GetModeChoiceForTesting(), true, speed},
      {"the unit ID, Tab", panel->GetUnitIdSpinForTesting(), false, setId},
      {"Set ID, Tab, past Turn On held", setId, false, speed},
      {" + Random:, Tab, into Stand Alone Schedule", random, false,
       panel->GetDayPanelForTesting()->GetDayChoiceForTesting()},
  });

  for (wxSpinCtrl* spin : {base, random}) {
    SCOPED_TRACE(spin == base ? "Reverse Time (s)" : " + Random:");
    const std::string shown = spin == base ? "25" : "34";
    ASSERT_TRUE(jex::test::PumpUntil([&] { return jex::test::TextOf(spin) == shown; }));
    ASSERT_TRUE(jex::test::ClickIntoText(spin));
    for (unsigned long key : {XK_End, XK_BackSpace, XK_BackSpace, XK_4, XK_0, XK_Escape})
      ASSERT_TRUE(jex::test::KeyInto(spin, key));
    EXPECT_EQ(jex::test::TextOf(spin), shown);
    // The field left afterwards takes nothing either: what it would take is
    // sent once the panel is idle.
    bool left = false;
    const auto leaving = [&left](wxFocusEvent& event) {
      left = true;
      event.Skip();
    };
    spin->Bind(wxEVT_KILL_FOCUS, leaving);
    ASSERT_TRUE(jex::test::FocusOn(panel->GetUnitIdSpinForTesting()));
    ASSERT_TRUE(jex::test::PumpUntil([&left] { return left; }));
    spin->Unbind(wxEVT_KILL_FOCUS, leaving);
    ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel->IsBusy(); }));
    EXPECT_EQ(rotor.emulated->CountReceived("SetReverseParams"), 0);
    EXPECT_EQ(jex::test::TextOf(spin), shown);
  }
  EXPECT_EQ(rotor.deprivation->GetMotor().reverseBase, 25);
  EXPECT_EQ(rotor.deprivation->GetMotor().reverseMax, 34);
  Command(frame::kEndExperimentId);
}

// The 5790's weekly plan changed and sent from its page during a run
// ("Set"), then End: the end waits until the unit took every day (the
// window says so and answers meanwhile), then ends as always. In the next
// run the same wait is cut short by a close that cannot be refused: the unit
// is let go at once, and the run log says what it did not get.
TEST_F(FrameCourseTest, EndWaitsUntilThe5790TookTheWeeklyPlanItsPageSent) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  EmulatedPodOnUsb rotor(PodKind::k5790);
  NewExperimentDialog* dialog = frame_->GetNewExperimentDialog();
  dialog->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
  int runs = 0;
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    if (shown != dialog) return wxID_CANCEL;
    return StartFromDialog(dialog, mouse, rotor, "run" + std::to_string(++runs) + ".edf");
  });
  RotavexSettingsPanel* panel = frame_->GetWindows().deprivationPanel;
  RotavexSetDayPanel* day = panel->GetDayPanelForTesting();
  day->dayPauseMs = 1;
  DaySchedule plan{};
  // A run; Saturday (sent last) changed at 8 A.M. by hand, "Set" pressed,
  // the unit held once the first day arrived; then End.
  const auto endWhileThePlanIsSent = [&] {
    Command(frame::kNewExperimentId);
    ASSERT_TRUE(Engine().IsRunning());
    ASSERT_NE(panel->GetDevice(), nullptr);
    ASSERT_EQ(ShowThe5790Page(), panel);
    while (day->GetCurrentDay() != 6) ASSERT_TRUE(ClickInView(day->FindWindow(RotavexSetDayPanel::kPreviousId)));
    const uint8_t was = panel->GetSchedule()[6][8];
    ASSERT_TRUE(ClickInView(day->GetHourButtonForTesting(8)));
    ASSERT_TRUE(jex::test::PumpUntil([&] { return panel->GetSchedule()[6][8] != was; }));
    plan = panel->GetSchedule();
    ASSERT_NE(rotor.deprivation->GetDaySchedule(6), plan[6]);
    // Held is silent for as long as the test holds it, however slow the machine.
    panel->GetDevice()->GetPacketEngine()->replyTimeout = 120000;
    rotor.emulated->Hold(true);
    ASSERT_TRUE(ClickInView(day->FindWindow(RotavexSetDayPanel::kSetId)));
    ASSERT_TRUE(rotor.emulated->WaitForReceived("SetDaySchedule", 1, std::chrono::seconds(60)));
    MenuCommand(static_cast<wxWindow*>(frame_), frame::kEndExperimentId);
    PumpEvents();
    EXPECT_TRUE(frame_->IsStartingOrEnding());
    EXPECT_TRUE(Engine().IsRunning()) << "the unit was let go with the plan half sent";
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(),
              "Ending the experiment once the 5790 has taken what its page sent...");
  };
  jex::test::MessageBoxRecorder boxes;

  ASSERT_NO_FATAL_FAILURE(endWhileThePlanIsSent());
  rotor.emulated->Hold(false);
  ASSERT_TRUE(WaitForCourse(frame_));
  EXPECT_FALSE(Engine().IsRunning());
  EXPECT_EQ(panel->GetDevice(), nullptr);
  for (int d = 0; d < kScheduleDays; ++d) EXPECT_EQ(rotor.deprivation->GetDaySchedule(d), plan[d]) << d;
  EXPECT_EQ(rotor.deprivation->GetMotor().state, 0);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().message;

  // The next run's plan cut short by the session's end.
  const std::string logPath = dir_.File("run.log");
  LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
  ASSERT_NO_FATAL_FAILURE(endWhileThePlanIsSent());
  wxWeakRef<SleepDep_wxFrame> window(frame_);
  frame_->Close(true);
  rotor.emulated->Hold(false);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !window; }, 120000)) << "the window waited for the unit";
  frame_ = nullptr;
  LogWriter::Instance().Close();
  const std::string log = jex::test::ReadFileBytes(logPath);
  const size_t cut =
      log.find("The 5790 was let go before it got everything sent to it. Cut short: Setting Schedule (Setting ");
  EXPECT_NE(cut, std::string::npos) << log;
  // The end line names the close that ended the run, not the End it cut short.
  const size_t ended = log.find("Experiment ended (the program was closed without asking): ");
  EXPECT_NE(ended, std::string::npos) << log;
  EXPECT_LT(cut, ended) << log;
  EXPECT_EQ(log.find("Experiment ended (End Experiment)"), std::string::npos) << log;
  EXPECT_NE(rotor.deprivation->GetDaySchedule(6), plan[6]) << "the plan was sent whole";
  EXPECT_FALSE(rotor.usb->IsOpen());
  jex::modal::StopEndingModalDialogsForTesting();
}

// A run with a yoked 5790 that falls silent: each of five steps of the
// 5790's speed slider takes only the 5790's answer, and End sends the yoked
// unit its motor off while it is still silent, waiting for nothing passed
// on to it before (here nothing it was passed on would ever be answered
// before the test lets it go). The end's line names the yoked unit.
TEST_F(FrameCourseTest, ASilentYokedUnitHoldsUpNeitherTheSliderNorTheEnd) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  EmulatedPodOnUsb rotor(PodKind::k5790);
  EmulatedPodOnUsb yoke(PodKind::k5790);
  NewExperimentDialog* dialog = frame_->GetNewExperimentDialog();
  dialog->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    if (shown != dialog) return wxID_CANCEL;
    SetChecked(dialog->GetUseYokeBoxForTesting(), true);
    PickLine(dialog->YokeSlotForTesting().GetList(), yoke.ListLine());
    PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouse.ListLine());
    PickLine(dialog->DeprivationSlotForTesting().GetList(), rotor.ListLine());
    EDFSettingsPanel* file = dialog->GetEDFSettingsPanelForTesting();
    file->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(dir_.File("run.edf")));
    file->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("1");
    PressOk(dialog);
    return dialog->GetReturnCode();
  });
  const std::string logPath = dir_.File("run.log");
  LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
  Command(frame::kNewExperimentId);
  ASSERT_TRUE(Engine().IsRunning());
  // "User Set": the engine sends the units nothing of its own.
  frame_->ApplyMotorMode(kMotorModeUserSet);
  const FrameWindows& windows = frame_->GetWindows();
  RotavexSettingsPanel* panel = windows.deprivationPanel;
  windows.notebook->GetNotebook()->SetSelection(2);
  windows.controlNotebook->SetSelection(0);  // "Motor Control"
  frame_->Raise();
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel->IsBusy(); }));
  Rotavex* yoked = dialog->GetYokeUnit();
  ASSERT_NE(yoked, nullptr);
  // The yoking ends with the motor state: asked after it, the yoked unit has
  // answered all of it.
  ASSERT_TRUE(yoke.emulated->WaitForReceived("SetMotorState", 1, std::chrono::seconds(60)));
  uint16_t speed = 0;
  ASSERT_EQ(yoked->GetMotorSpeed(&speed), kPodOk);
  ASSERT_EQ(yoke.deprivation->GetMotor().mode, 1);

  // Silent for as long as the test holds it, however slow the machine (and
  // not reconnected meanwhile by its watchdog, which would end any wait).
  yoked->GetPacketEngine()->replyTimeout = 120000;
  yoked->SetPingEnabled(false);
  yoke.emulated->Hold(true);
  wxSlider* slider = panel->GetSpeedSliderForTesting();
  // The unit's 50 % shown (the slider at its middle) before the keys move it.
  ASSERT_TRUE(jex::test::PumpUntil([&] { return slider->GetValue() == 5; }));
  ASSERT_TRUE(jex::test::FocusOn(slider));
  for (int step = 0; step < 5; ++step) ASSERT_TRUE(jex::test::KeyInto(slider, XK_Right));
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel->IsBusy(); })) << "a step waited for the yoked unit";
  EXPECT_NE(panel->GetSpeed(), 50);
  EXPECT_EQ(rotor.deprivation->GetMotor().speed, panel->GetSpeed());

  const int states = yoke.emulated->CountReceived("SetMotorState");
  MenuCommand(static_cast<wxWindow*>(frame_), frame::kEndExperimentId);
  EXPECT_TRUE(yoke.emulated->WaitForReceived("SetMotorState", states + 1, std::chrono::seconds(60)))
      << "the end waited for what the yoked unit was passed on before";
  EXPECT_EQ(yoke.emulated->ReceivedValues("SetMotorState").back().at(0).integer, 0);
  yoke.emulated->Hold(false);
  ASSERT_TRUE(WaitForCourse(frame_));
  EXPECT_FALSE(Engine().IsRunning());
  EXPECT_EQ(yoke.deprivation->GetMotor().state, 0);
  LogWriter::Instance().Close();
  const std::string log = jex::test::ReadFileBytes(logPath);
  EXPECT_NE(log.find("the 5790's motor and that of the yoked 5790 (" + yoke.serial + ") switched off"),
            std::string::npos)
      << log;
}

// A playback's end, from the End command or the window's close, waits in
// the same way for the weekly plan its 5790's page sent.
TEST_F(FrameCourseTest, APlaybacksEndAndCloseWaitUntilThe5790TookTheWeeklyPlan) {
  EmulatedPodOnUsb rotor(PodKind::k5790);
  const FrameWindows& windows = frame_->GetWindows();
  jex::test::MessageBoxRecorder boxes;
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "the window closed" : "End");
    RotavexSettingsPanel* panel = PlayBackOnto(rotor, {kScoreWake, kScoreWake});
    ASSERT_FALSE(HasFailure());
    RotavexSetDayPanel* day = panel->GetDayPanelForTesting();
    day->dayPauseMs = 1;
    windows.notebook->GetNotebook()->SetSelection(2);
    windows.controlNotebook->SetSelection(0);  // "Motor Control"
    frame_->Raise();
    PumpEvents();
    while (day->GetCurrentDay() != 6) ASSERT_TRUE(ClickInView(day->FindWindow(RotavexSetDayPanel::kPreviousId)));
    const DaySchedule held = panel->GetSchedule();
    ASSERT_TRUE(ClickInView(day->GetHourButtonForTesting(close ? 10 : 9)));
    ASSERT_TRUE(jex::test::PumpUntil([&] { return panel->GetSchedule() != held; }));
    const DaySchedule plan = panel->GetSchedule();
    panel->GetDevice()->GetPacketEngine()->replyTimeout = 120000;
    rotor.emulated->Hold(true);
    ASSERT_TRUE(ClickInView(day->FindWindow(RotavexSetDayPanel::kSetId)));
    ASSERT_TRUE(rotor.emulated->WaitForReceived("SetDaySchedule", 1, std::chrono::seconds(60)));
    wxWeakRef<SleepDep_wxFrame> window(frame_);
    if (close)
      frame_->Close();
    else
      MenuCommand(static_cast<wxWindow*>(frame_), frame::kEndExperimentId);
    PumpEvents();
    ASSERT_TRUE(window);
    EXPECT_TRUE(frame_->IsPlaybackLoaded()) << "the unit was let go with the plan half sent";
    // What ends is the playback.
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText().utf8_string(),
              "Ending the playback once the 5790 has taken what its page sent...");
    rotor.emulated->Hold(false);
    if (close) {
      ASSERT_TRUE(jex::test::PumpUntil([&] { return !window; }, 120000));
      frame_ = nullptr;
    } else {
      ASSERT_TRUE(jex::test::PumpUntil([&] { return !frame_->IsPlaybackLoaded() && !frame_->IsStartingOrEnding(); }, 120000));
      // As after an end that waited for nothing.
      EXPECT_TRUE(windows.acquisitionPage->IsEnabled()) << "\"5730 Settings\" stays locked";
      EXPECT_EQ(frame_->GetStatusBar()->GetStatusText().utf8_string(), "");
    }
    for (int d = 0; d < kScheduleDays; ++d) EXPECT_EQ(rotor.deprivation->GetDaySchedule(d), plan[d]) << d;
    EXPECT_FALSE(rotor.usb->IsOpen());
  }
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().message;
}

// A box the 5790's page opens while an end waits for what the page sends
// (the weekly plan with a day the unit did not answer; the clock set) holds up
// nothing: New Experiment's end ends the run, switches the motor off and lets
// the unit go while the box is open, the box's word is in the run log by
// then, and New Experiment's dialog opens only once the box is answered.
TEST_F(FrameCourseTest, ABoxOfThe5790sPageOpenedAsTheEndWaitsHoldsUpNothing) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  EmulatedPodOnUsb rotor(PodKind::k5790);
  const std::string logPath = dir_.File("run.log");
  LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
  NewExperimentDialog* dialog = frame_->GetNewExperimentDialog();
  dialog->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
  bool boxOpen = false;
  int shows = 0, showsUnderABox = 0;
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    if (shown != dialog) return wxID_CANCEL;
    if (boxOpen) ++showsUnderABox;
    // Each second showing follows an end: cancelled, the window left idle.
    if (++shows % 2 == 0) return wxID_CANCEL;
    return StartFromDialog(dialog, mouse, rotor, "box" + std::to_string(shows) + ".edf");
  });
  // What the box saw while it was open.
  struct UnderTheBox {
    std::vector<wxString> boxes;
    bool ended = false;
    bool unitOpen = true;
    std::string log;
  } under;
  jex::modal::SetMessageBoxHandler([&](const wxString& message, const wxString&, long, wxWindow*) -> int {
    if (message.StartsWith("An experiment is running.")) return wxYES;
    under.boxes.push_back(message);
    // Open until the end is through, however long that takes.
    boxOpen = true;
    under.ended =
        jex::test::PumpUntil([&] { return !frame_->IsStartingOrEnding() && !Engine().IsRunning(); }, 60000);
    under.unitOpen = rotor.usb->IsOpen();
    under.log = jex::test::ReadFileBytes(logPath);
    boxOpen = false;
    return wxOK;
  });
  RotavexSettingsPanel* panel = frame_->GetWindows().deprivationPanel;
  panel->GetDayPanelForTesting()->dayPauseMs = 1;
  struct Row {
    const char* name;
    std::function<wxWindow*()> button;  // pressed on the page
    const char* command;                // what it sends: the unit is held once it arrives
    std::function<void()> release;      // the unit goes on
    const char* box;
    const char* logged;
  };
  const Row rows[] = {
      {"the weekly plan, Monday not answered",
       [&] { return panel->GetDayPanelForTesting()->FindWindow(RotavexSetDayPanel::kSetId); }, "SetDaySchedule",
       [&] {
         // Monday, sent next, goes unanswered; the days after it are taken.
         panel->GetDevice()->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
         panel->GetDevice()->GetPacketEngine()->retries = 0;
         rotor.emulated->RefuseNext("SetDaySchedule");
         rotor.emulated->Hold(false);
       },
       "The unit did not answer in time: it may still take the schedule of Monday.",
       "The 5790 did not answer in time: it may still take the schedule of Monday."},
      {"the clock", [&] { return wxWindow::FindWindowByLabel("Sync Clock", panel); }, "SetTime",
       [&] { rotor.emulated->Hold(false); }, "clock syncronized", "The 5790's clock was synchronized."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    under = UnderTheBox();
    Command(frame::kNewExperimentId);
    ASSERT_TRUE(Engine().IsRunning());
    ASSERT_EQ(ShowThe5790Page(), panel);
    // Held is silent for as long as the test holds it, however slow the machine.
    panel->GetDevice()->GetPacketEngine()->replyTimeout = 120000;
    rotor.emulated->Hold(true);
    ASSERT_TRUE(ClickInView(row.button()));
    ASSERT_TRUE(rotor.emulated->WaitForReceived(row.command, 1, std::chrono::seconds(60)));
    MenuCommand(static_cast<wxWindow*>(frame_), frame::kNewExperimentId);
    PumpEvents();
    ASSERT_EQ(frame_->GetStatusBar()->GetStatusText().utf8_string(),
              "Ending the experiment once the 5790 has taken what its page sent...");
    row.release();
    ASSERT_TRUE(jex::test::PumpUntil([&] { return shows % 2 == 0; }, 120000)) << "New Experiment never asked";
    ASSERT_EQ(under.boxes.size(), 1u);
    EXPECT_EQ(under.boxes.front(), row.box);
    EXPECT_TRUE(under.ended) << "the run went on under the box";
    EXPECT_FALSE(under.unitOpen) << "the 5790 was not let go under the box";
    EXPECT_NE(under.log.find(row.logged), std::string::npos) << under.log;
    EXPECT_NE(under.log.find("Experiment ended (New Experiment): "), std::string::npos) << under.log;
    EXPECT_NE(under.log.find("; the 5790's motor switched off"), std::string::npos) << under.log;
    EXPECT_EQ(showsUnderABox, 0) << "New Experiment's dialog over the box";
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText().utf8_string(), "");
  }
  LogWriter::Instance().Close();
}

// A box of the 5790's page made while the frame asks whether to end the run
// (New Experiment, Play Back Experiment) waits for the question, so that a
// click aimed at its Yes cannot answer the box: it opens once the question
// has returned, before the dialog the command goes on with, which opens only
// once the box is answered. A box of New Experiment's own 5790 page opens
// over New Experiment.
TEST_F(FrameCourseTest, ABoxOfThe5790sPageWaitsForTheFramesQuestion) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  EmulatedPodOnUsb rotor(PodKind::k5790);
  NewExperimentDialog* dialog = frame_->GetNewExperimentDialog();
  dialog->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
  RotavexSettingsPanel* panel = frame_->GetWindows().deprivationPanel;
  std::vector<std::string> seen;  // the pop-ups in the order they opened, and the question's answer
  int runs = 0;
  bool start = false;
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    if (start && shown == dialog) return StartFromDialog(dialog, mouse, rotor, "run" + std::to_string(++runs) + ".edf");
    seen.push_back(shown == dialog ? "New Experiment" : dynamic_cast<PlaybackDialog*>(shown) ? "Play Back" : "?");
    return wxID_CANCEL;
  });
  jex::test::MessageBoxRecorder guards;  // put back at the end
  jex::modal::SetMessageBoxHandler([&](const wxString& message, const wxString&, long, wxWindow*) -> int {
    seen.push_back(message.utf8_string());
    if (!message.StartsWith("An experiment is running.")) return wxOK;
    // The unit answers the clock while the question is open, and the page tells it.
    rotor.emulated->Hold(false);
    EXPECT_TRUE(jex::test::PumpUntil([&] { return !panel->IsBusy(); }, 120000));
    EXPECT_TRUE(jex::test::RunPostedSoFar());
    seen.push_back("Yes");
    return wxYES;
  });
  struct Row {
    int command;
    const char* name;
    const char* dialog;  // as the handler names it
  };
  const Row rows[] = {{frame::kNewExperimentId, "New Experiment", "New Experiment"},
                      {frame::kPlayBackId, "Play Back Experiment", "Play Back"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start = true;
    Command(frame::kNewExperimentId);
    start = false;
    ASSERT_TRUE(Engine().IsRunning());
    ASSERT_EQ(ShowThe5790Page(), panel);
    // Held is silent for as long as the test holds it, however slow the machine.
    panel->GetDevice()->GetPacketEngine()->replyTimeout = 120000;
    rotor.emulated->Hold(true);
    const int sent = rotor.emulated->CountReceived("SetTime");
    ASSERT_TRUE(ClickInView(wxWindow::FindWindowByLabel("Sync Clock", panel)));
    ASSERT_TRUE(rotor.emulated->WaitForReceived("SetTime", sent + 1, std::chrono::seconds(60)));
    seen.clear();
    MenuCommand(static_cast<wxWindow*>(frame_), row.command);
    ASSERT_TRUE(jex::test::PumpUntil([&] { return seen.size() >= 4; }, 120000)) << "the command never went on";
    const std::string question =
        "An experiment is running. End it (its last record is written) and go on with " + std::string(row.name) + "?";
    EXPECT_EQ(seen, (std::vector<std::string>{question, "Yes", "clock syncronized", row.dialog}));
    ASSERT_TRUE(WaitForCourse(frame_));
    EXPECT_FALSE(Engine().IsRunning());
  }

  // New Experiment's own page: its box opens while the dialog is open.
  seen.clear();
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    if (shown != dialog) return wxID_CANCEL;
    EXPECT_TRUE(jex::test::ShowOnScreen(dialog));
    PickLine(dialog->DeprivationSlotForTesting().GetList(), rotor.ListLine());
    RotavexSettingsPanel* page = dialog->GetDeprivationPanelForTesting();
    dialog->GetNotebookForTesting()->SetSelection(2);
    dialog->Raise();
    EXPECT_TRUE(jex::test::PumpUntil([&] { return page->GetDevice() && !page->IsBusy(); }, 120000));
    const int sent = rotor.emulated->CountReceived("SetTime");
    EXPECT_TRUE(ClickInView(wxWindow::FindWindowByLabel("Sync Clock", page)));
    EXPECT_TRUE(rotor.emulated->WaitForReceived("SetTime", sent + 1, std::chrono::seconds(60)));
    EXPECT_TRUE(jex::test::PumpUntil([&] { return !page->IsBusy(); }, 120000));
    EXPECT_TRUE(jex::test::RunPostedSoFar());
    seen.push_back("New Experiment cancelled");
    Click(OwnChild(dialog, wxID_CANCEL));
    EXPECT_TRUE(jex::test::PumpUntil([&] { return !dialog->IsShown(); }));
    return dialog->GetReturnCode();
  });
  Command(frame::kNewExperimentId);
  EXPECT_EQ(seen, (std::vector<std::string>{"clock syncronized", "New Experiment cancelled"}));
}

// A playback's end lets its 5790 go as an experiment's end does, however
// the playback ends: the motor off is waited for (a unit that does not
// answer, for its reply time-out), and the run log says the motor is off
// only when the unit took it.
TEST_F(FrameCourseTest, APlaybacksEndSaysWhetherThe5790TookTheMotorOff) {
  EmulatedPodOnUsb rotor(PodKind::k5790);
  const std::string logPath = dir_.File("run.log");
  LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
  // What becomes of the unit, its motor on, before the end.
  enum class Unit { kAnswers, kHeld, kCut };
  struct Row {
    const char* name;
    Unit unit;
    bool close;  // the window's close ends the playback, else End
    std::string told;
  };
  const std::string ended = "Playback ended (End Experiment): " + dir_.File("played.edf") + "; ";
  const std::string closed = "Playback ended (the window was closed): " + dir_.File("played.edf") + "; ";
  const std::string cut = "the 5790's motor off could not be sent (not connected): its motor may still run";
  const Row rows[] = {
      {"End", Unit::kAnswers, false, ended + "the 5790's motor switched off"},
      {"End, the unit held", Unit::kHeld, false,
       ended + "the 5790 did not answer the motor off within 200 ms: its motor may still run"},
      {"End, the link cut", Unit::kCut, false, ended + cut},
      {"the window closed, the link cut", Unit::kCut, true, closed + cut},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RotavexSettingsPanel* panel = PlayBackOnto(rotor, {kScoreNonRem, kScoreNonRem});
    ASSERT_TRUE(frame_->IsPlaybackLoaded() && panel->GetDevice()) << "the playback did not start on the 5790";
    frame_->PlaybackTick();
    ASSERT_TRUE(jex::test::WaitUntil([&] { return rotor.deprivation->GetMotor().state == 1; }));
    if (row.unit == Unit::kHeld) {
      panel->GetDevice()->GetPacketEngine()->replyTimeout = 200;
      panel->GetDevice()->GetPacketEngine()->retries = 0;
      rotor.emulated->Hold(true);
    }
    if (row.unit == Unit::kCut) rotor.emulated->DropLink();
    wxWeakRef<SleepDep_wxFrame> window(frame_);
    if (row.close) {
      frame_->Close();
      ASSERT_TRUE(jex::test::PumpUntil([&] { return !window; }, 120000)) << "the window stayed";
      frame_ = nullptr;
    } else {
      Command(frame::kEndExperimentId);
      EXPECT_FALSE(frame_->IsPlaybackLoaded());
      EXPECT_FALSE(Engine().HasDeprivationUnit());
    }
    if (row.unit != Unit::kHeld) {
      // A held unit takes it once let go.
      EXPECT_EQ(rotor.deprivation->GetMotor().state, row.unit == Unit::kCut ? 1 : 0);
    }
    rotor.emulated->Hold(false);
    if (row.unit == Unit::kCut) rotor.emulated->RestoreLink();
    std::string log = jex::test::ReadFileBytes(logPath);
    const size_t line = log.rfind("Playback ended (");
    ASSERT_NE(line, std::string::npos) << log;
    log = log.substr(line, log.find('\n', line) - line);
    EXPECT_EQ(log, row.told);
  }
  LogWriter::Instance().Close();
}

// Nothing the last experiment decided reaches the next one's unit, and once
// an experiment ended the read-outs say nothing of it.
TEST_F(FrameCourseTest, EndClearsTheReadOutsAndTheNextExperimentStartsWithTheMotorOff) {
  auto start = [&](const std::string& path, const std::shared_ptr<engine_test::UnitLog>& log) {
    auto unit = std::make_unique<engine_test::FakeAcquisitionUnit>(log, 400.0);
    engine_test::FakeAcquisitionUnit* feeder = unit.get();
    ExperimentSetup setup;
    setup.acquisition = std::move(unit);
    setup.deprivation = std::make_unique<engine_test::FakeDeprivationUnit>(log);
    setup.filePath = path;
    setup.epochLength = 1.0;
    EXPECT_TRUE(StartAndWait(frame_, setup));
    return feeder;
  };
  auto value = [&](FrameReadout which) { return frame_->GetWindows().values[which]->GetLabel(); };
  engine_test::FakeAcquisitionUnit* feeder = start(dir_.File("first.edf"), log_);
  // A sleeping epoch: delta on the EEGs, a quiet EMG.
  using engine_test::Sine;
  for (int j = 0; j < 400; ++j)
    feeder->FeedFrame({Sine(15.0, 2.0, j, 400.0), Sine(15.0, 2.0, j, 400.0), Sine(2.0, 80.0, j, 400.0)});
  Engine().WaitForScoring();
  ASSERT_TRUE(Engine().GetMotorDecision());
  frame_->UpdateReadouts();
  EXPECT_EQ(value(kReadoutMotor), "On");
  EXPECT_EQ(value(kReadoutScore), "sleep");

  Command(frame::kEndExperimentId);
  for (FrameReadout which : {kReadoutMotor, kReadoutScore, kReadoutRule, kReadoutReverse})
    EXPECT_EQ(value(which), "") << which;
  EXPECT_EQ(frame_->GetWindows().captions[kReadoutReverse]->GetLabel(), "");

  // A new unit: the first tick tells it Off.
  auto second = std::make_shared<engine_test::UnitLog>();
  start(dir_.File("second.edf"), second);
  EXPECT_EQ(value(kReadoutMotor), "Off");
  ASSERT_TRUE(jex::test::WaitUntil([&] { return !second->Copy(second->motor).empty(); }));
  EXPECT_EQ(second->Copy(second->motor).front(), 0);
}

// "Epoch #:" and "Time:" show no run once a playback or an experiment has
// ended, and while the next one starts: one run's epoch is never shown
// beside another run's time.
TEST_F(FrameCourseTest, EpochAndTimeShowNoRunAfterEveryEndAndWhileTheNextStarts) {
  const std::string played = dir_.File("played.edf");
  engine_test::WriteExperimentFile(played, 400.0, 1.0, {1, 2, 3, 1}, [](int, int, int) { return 1.0; });
  const FrameWindows& windows = frame_->GetWindows();
  auto shown = [&] {
    return std::make_pair(windows.values[kReadoutEpoch]->GetLabel().utf8_string(),
                          windows.values[kReadoutTime]->GetLabel().utf8_string());
  };
  const std::pair<std::string, std::string> noRun = shown();
  ASSERT_EQ(noRun.first, "0");
  auto playTo = [&](int record) {
    AnswerPlayback(played);
    Command(frame::kPlayBackId);
    ASSERT_TRUE(frame_->IsPlaybackLoaded());
    Command(frame::kVideoPauseId);
    for (int tick = 0; tick < 40 && frame_->GetPlayback().GetRecord() != record; ++tick) frame_->PlaybackTick();
    ASSERT_EQ(shown().first, std::to_string(record + 1));
    ASSERT_NE(shown().second, noRun.second);
  };

  playTo(2);
  Command(frame::kStopId);
  EXPECT_EQ(shown(), noRun) << "after Stop";
  // Another playback, stopped at once.
  AnswerPlayback(played);
  Command(frame::kPlayBackId);
  ASSERT_TRUE(frame_->IsPlaybackLoaded());
  Command(frame::kEndExperimentId);
  EXPECT_EQ(shown(), noRun) << "after a playback stopped at once";

  // A playback, and an experiment started over it.
  playTo(1);
  engine_test::FakeAcquisitionUnit* feeder = nullptr;
  ExperimentSetup setup = FakeSetup(dir_.File("started.edf"), &feeder);
  frame_->StartExperiment(setup);
  ASSERT_TRUE(frame_->IsStartingOrEnding());
  EXPECT_EQ(shown(), noRun) << "while the experiment starts";
  ASSERT_TRUE(WaitForCourse(frame_));
  ASSERT_TRUE(Engine().IsRunning());
  for (int n = 0; n < 400; ++n) feeder->FeedFrame({1.0, 2.0, 3.0});
  ASSERT_TRUE(jex::test::WaitUntil([&] { return Engine().GetEpochCount().value_or(0) == 1; }));
  frame_->UpdateReadouts();
  ASSERT_EQ(shown().first, "1");
  Command(frame::kEndExperimentId);
  EXPECT_EQ(shown(), noRun) << "after End";
}

TEST_F(FrameCourseTest, OpenBaselineRebuildsTheDeltaRulesFromTheChosenFile) {
  const std::string baseline = dir_.File("baseline.edf");
  engine_test::WriteEdfFile(baseline, {"EEG1", "EEG2", "EMG"}, 400.0, 10.0, 2, [](int c, int r, int i) {
    return engine_test::Tone(c == 2 ? 10.0 : 30.0, c == 2 ? 100.0 : 2.0, 400.0, r, i, 4000);
  });
  {
    cpMutexLocker lock(Engine().GetRuleSet().GetLock());
    Engine().GetRuleSet().AddRule(ScoreRule("Mine", kScoreRem));
  }
  {
    EngineState& state = EngineInside::State(Engine());
    cpMutexLocker lock(state.decisionMutex);
    state.matchedRule = ScoreRuleMatch{"Mine", "", kScoreRem, false};
  }
  // The rules page shown, a rule picked, as on a fresh start.
  const FrameWindows& windows = frame_->GetWindows();
  ScoreRuleSetPanel* editor = windows.ruleSetPanel;
  windows.notebook->GetNotebook()->SetSelection(2);
  windows.controlNotebook->SetSelection(2);  // "Deprivation Rules"
  frame_->Raise();
  jex::test::PumpEvents();
  PickLine(editor->GetRuleList(), "EEG1 Delta");
  jex::test::PumpEvents();
  wxString asked;
  jex::modal::SetFileSelectorHandler([&](const wxString& message, const wxString&, const wxString&, const wxString&,
                                         const wxString& wildcard, int, wxWindow*) {
    asked = message + " " + wildcard;
    return wxString::FromUTF8(baseline);
  });
  Command(frame::kOpenBaselineId);
  EXPECT_EQ(asked, "Open Data File *.*");
  const std::vector<std::string> rules = RuleSummary(Engine().GetRuleSet());
  ASSERT_EQ(rules.size(), 6u);
  EXPECT_EQ(rules[0], "EEG1 Delta");
  EXPECT_EQ(rules[3], "EEG2 Delta");
  EXPECT_NEAR(frame_->GetBaselineThreshold(0), 30.0 * 2 / 3.14159, 2.0);
  EXPECT_GT(frame_->GetBaselineThreshold(2), 0.0);
  EXPECT_FALSE(Engine().ReadDisplay().rule.starts_with("Mine")) << "no rule that is gone is shown";
  // The rule editor lists the new rules and analyses the same file.
  ASSERT_EQ(editor->GetRuleList()->GetCount(), 2u);
  EXPECT_EQ(editor->GetRuleList()->GetString(0), "EEG1 Delta");
  EXPECT_EQ(editor->GetBaselineFile(), wxString::FromUTF8(baseline));

  // The user picks "EEG1 Delta" again: its conditions' plots show the
  // baseline's values and the thresholds on value axes that reach them, at
  // once (a window busy painting may not be idle again for long).
  wxListBox* list = editor->GetRuleList();
  list->SetSelection(0);
  wxCommandEvent pick(wxEVT_LISTBOX, list->GetId());
  pick.SetEventObject(list);
  pick.SetInt(0);
  list->GetEventHandler()->ProcessEvent(pick);
  ScoreRulePanel* rule = editor->GetRulePanel();
  ASSERT_GE(rule->GetConditionPanelCount(), 2u);
  for (size_t c = 0; c < 2; ++c) {
    ScoreRuleAtomWithBaselinePanel* condition = rule->GetConditionPanel(c);
    const ComplexArray& values = condition->GetSmoothedValues();
    ASSERT_GT(values.GetCount(), 0u) << c;
    double lo = values.Get(0).re, hi = lo;
    for (uint32_t i = 0; i < values.GetCount(); ++i) {
      lo = std::min(lo, values.Get(i).re);
      hi = std::max(hi, values.Get(i).re);
    }
    const double low = condition->GetAtom()->GetLowThreshold();
    pgl_wxAxis* axis = condition->GetPlot()->GetValueAxis();
    SCOPED_TRACE("condition " + std::to_string(c));
    EXPECT_LE(axis->GetLower(), std::min(lo, low));
    EXPECT_GE(axis->GetUpper(), std::max(hi, low));
    EXPECT_NEAR(axis->GetUpperBox()->GetValue(), axis->GetUpper(), 0.01 * (axis->GetUpper() - axis->GetLower()))
        << "the axis's bound shown";
  }
  jex::test::PumpEvents();
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(frame_, "frame_rules_after_open_baseline"), frame_));

  // A cancelled selector changes nothing.
  jex::modal::SetFileSelectorHandler([](const wxString&, const wxString&, const wxString&, const wxString&,
                                        const wxString&, int, wxWindow*) { return wxString(); });
  jex::test::MessageBoxRecorder boxes;
  Command(frame::kOpenBaselineId);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(RuleSummary(Engine().GetRuleSet()), rules);
}

TEST_F(FrameCourseTest, ASilentDeprivationUnitNeverHoldsUpTheWindowAndIsShownAsNotAnswering) {
  EmulatedPodOnUsb rotor(PodKind::k5790);
  std::string error;
  // A wait on this silent unit holds its caller 6 s: far beyond the bound
  // below, which a loaded machine's calls stay a tenth of.
  const FTDI_ConnectionSettings settings = rotor.Settings(Rotavex::kBaudRate);
  auto device = MakePodDevice<Rotavex>(std::make_unique<FTDI_IOConnection>(&settings));
  device->GetPacketEngine()->replyTimeout = 6000;
  device->GetPacketEngine()->retries = 0;
  std::unique_ptr<DeprivationUnit> unit = MakeDeprivationUnit(std::move(device));
  rotor.deprivation->SetSilent(true);

  using Clock = std::chrono::steady_clock;
  double longest = 0.0;
  auto timed = [&](const std::function<void()>& call) {
    const auto start = Clock::now();
    call();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  };
  timed([&] { Engine().AttachDeprivationUnit(std::move(unit)); });
  for (int mode : {kMotorModeUserSet, kMotorModePcSchedule, kMotorModeRuleTrigger})
    timed([&] { frame_->ApplyMotorMode(mode); });
  EXPECT_LT(longest, 2000.0) << "milliseconds on the GUI thread";

  // Its first unanswered wait marks it; the window says so.
  ASSERT_TRUE(jex::test::WaitUntil([&] { return !Engine().IsDeprivationUnitAnswering(); }));
  frame_->UpdateReadouts();
  EXPECT_TRUE(frame_->GetWindows().values[kReadoutMotor]->GetLabel().Contains("5790 not answering"));
  // Known silent, the waited commands no longer wait: detaching is quick.
  timed([&] { frame_->ApplyMotorMode(kMotorModeRuleTrigger); });
  timed([&] { Engine().AttachDeprivationUnit(nullptr); });
  EXPECT_LT(longest, 2000.0);
  frame_->UpdateReadouts();
  EXPECT_FALSE(frame_->GetWindows().values[kReadoutMotor]->GetLabel().Contains("not answering"));

  // Answering again, a unit is marked so by its first packet.
  rotor.deprivation->SetSilent(false);
  unit = OpenDeprivationUnit(rotor.serial, &error);
  ASSERT_TRUE(unit) << error;
  Engine().AttachDeprivationUnit(std::move(unit));
  EXPECT_TRUE(jex::test::WaitUntil([&] { return Engine().IsDeprivationUnitAnswering(); }, std::chrono::seconds(30)));
}

// A 5790 that has just fallen silent is not yet known to be: its sender
// waits for the reply to a waited command. Detaching it (End, a playback's
// stop) does not wait for that reply, and the motor-off still goes out after
// the command before it.
TEST_F(FrameCourseTest, DetachingA5790WhileItsReplyIsAwaitedWaitsForNoReply) {
  EmulatedPodOnUsb rotor(PodKind::k5790);
  const FTDI_ConnectionSettings settings = rotor.Settings(Rotavex::kBaudRate);
  auto device = MakePodDevice<Rotavex>(std::make_unique<FTDI_IOConnection>(&settings));
  // Far beyond the bound below: only the reply would end the wait.
  device->GetPacketEngine()->replyTimeout = 60000;
  device->GetPacketEngine()->retries = 0;
  rotor.deprivation->SetSilent(true);
  rotor.emulated->ClearReceived();
  Engine().AttachDeprivationUnit(MakeDeprivationUnit(std::move(device)));  // asks the motor's direction
  ASSERT_TRUE(rotor.emulated->WaitForReceived("GetMotorDirection", 1, std::chrono::seconds(30)));
  EXPECT_TRUE(Engine().IsDeprivationUnitAnswering());

  const auto start = std::chrono::steady_clock::now();
  Engine().AttachDeprivationUnit(nullptr);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 6000.0) << "the detach waited for the reply";
  const std::vector<std::string> sent = rotor.emulated->ReceivedNames();
  const auto asked = std::find(sent.begin(), sent.end(), "GetMotorDirection");
  EXPECT_NE(std::find(asked, sent.end(), "SetMotorState"), sent.end()) << "no motor-off after the command before it";
  EXPECT_EQ(rotor.deprivation->GetMotor().state, 0);
  EXPECT_FALSE(rotor.usb->IsOpen());
}

TEST_F(FrameCourseTest, ASilentAcquisitionUnitIsShownAndEndingDoesNotHoldUpTheWindow) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  ExperimentSetup setup;
  const FTDI_ConnectionSettings settings = mouse.Settings(Tamsel1740::kBaudRate);
  auto device = MakePodDevice<Tamsel1740>(std::make_unique<FTDI_IOConnection>(&settings));
  ASSERT_EQ(device->SetConfig(4000, 0, 10000, 0, 400), kPodOk);
  // A dead unit's full waits (four of 10 s) would hold the window 40 s.
  device->GetPacketEngine()->replyTimeout = 10000;
  setup.acquisition = MakeAcquisitionUnit(std::move(device));
  setup.filePath = dir_.File("silent.edf");
  setup.epochLength = 1.0;
  ASSERT_TRUE(StartAndWait(frame_, setup));
  ASSERT_TRUE(frame_->StartRecording());
  ASSERT_TRUE(jex::test::PumpUntil([&] { return Engine().GetEpochCount().value_or(0) >= 1; }));
  mouse.acquisition->SetSilent(true);
  // The display tick tells the user.
  EXPECT_TRUE(jex::test::PumpUntil(
      [&] { return frame_->GetWindows().values[kReadoutEpoch]->GetLabel().Contains("5730 not answering"); }));
  // Known silent, the unit's last command is given one short wait (200 ms).
  const auto start = std::chrono::steady_clock::now();
  Command(frame::kEndExperimentId);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 10000.0);
  EXPECT_FALSE(Engine().IsRunning());
}

}  // namespace
