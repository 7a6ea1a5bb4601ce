// The researcher's whole day in the main window, on emulated units: New
// Experiment through the dialog's controls with Record and video capture,
// scored epochs driving the 5790 twice a second, TTL pulses on decision
// changes, a reset of the 5730 survived, "User Set" silencing the motor
// commands, End, the file read back by three readers and compared with the
// emulated mouse, and the playback of that file with its video driving the
// 5790 again from the recorded scores.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <fstream>

#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/ExperimentFileReaders.h"
#include "app/engine/RecordedFiles.h"
#include "app/gui/DialogTestSupport.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/PlaybackDialog.h"
#include "app/gui/SleepDepFrame.h"
#include "app/gui/UnitSlot.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/util/LogWriter.h"
#include "core/util/cpMutex.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/RadioButtons.h"
#include "devices/gui/PodSelectUSBPanel.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "platform/modal/ModalSeam.h"
#include "plot/pgl/pglAxis.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "scoring/gui/ScoreRuleAtomPanel.h"
#include "scoring/gui/ScoreRuleAtomWithBaselinePanel.h"
#include "scoring/gui/ScoreRulePanel.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "storage/edf/EDFFile.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "support/FileBytes.h"
#include "support/IdlePaint.h"
#include "support/ScreenshotChecks.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"
#include "video/VideoDevices.h"
#include "video/gui/VideoFrameView.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

namespace {

using namespace dialogtest;
using jex::test::PumpEvents;
using jex::test::PumpUntil;
using podsim::SleepStage;

constexpr int kEpochs = 10;  // 1 s each
constexpr int kPulseWidthMs = 300;
const std::vector<podsim::SleepBout> kScript = {
    {SleepStage::kWake, 2}, {SleepStage::kNonRem, 3}, {SleepStage::kRem, 2}, {SleepStage::kWake, 3}};

// The TTL output line of the 5730 as it changed, seen from a thread of its own.
class TtlWatch {
 public:
  explicit TtlWatch(podsim::Emulated5730& unit) : unit_(unit), thread_([this] { Run(); }) {}
  ~TtlWatch() {
    stop_ = true;
    thread_.join();
  }
  // The lengths of the high stretches that have ended, in milliseconds.
  std::vector<double> Pulses() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pulses_;
  }

 private:
  void Run() {
    bool high = unit_.GetTtlOut();
    auto since = std::chrono::steady_clock::now();
    while (!stop_) {
      const bool now = unit_.GetTtlOut();
      const auto time = std::chrono::steady_clock::now();
      if (now != high) {
        if (high) {
          std::lock_guard<std::mutex> lock(mutex_);
          pulses_.push_back(std::chrono::duration<double, std::milli>(time - since).count());
        }
        high = now;
        since = time;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  podsim::Emulated5730& unit_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<double> pulses_;
  std::thread thread_;
};

class ExperimentDayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    jex::video::SetEmulatedCameraCountForTesting(1);
    podsim::Emulated5730::Options options;
    options.seed = 23;
    options.hypnogram = podsim::Hypnogram::Scripted(kScript, 1.0);
    mouse_ = std::make_shared<podsim::Emulated5730>(options);
    rotor_ = std::make_shared<podsim::Emulated5790>();
    mouseDevice_ = podsim::AddEmulatedDevice(mouse_, "DAY5730");
    rotorDevice_ = podsim::AddEmulatedDevice(rotor_, "DAY5790");
    // The dialogs list the devices attached when the frame builds them.
    frame_ = new SleepDep_wxFrame();
    frame_->Show();
    frame_->GetNewExperimentDialog()->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    frame_->GetPlaybackDialog()->GetPodPanelForTesting()->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    PumpEvents();
  }
  void TearDown() override {
    LogWriter::Instance().Close();  // a test's own run log
    jex::modal::SetShowModalHandler(nullptr);
    if (frame_) frame_->Destroy();
    PumpEvents();
    jex::ftdi::emulation::RemoveDevice(mouseDevice_);
    jex::ftdi::emulation::RemoveDevice(rotorDevice_);
    jex::video::SetEmulatedCameraCountForTesting(-1);
  }

  const FrameWindows& W() const { return frame_->GetWindows(); }
  ExperimentEngine& Engine() { return frame_->GetEngine(); }
  void Command(int id) { MenuCommand(frame_, id); }
  // A command whose dialog the installed handler works; no message may come up.
  void CommandThroughDialog(int id) {
    {
      jex::test::MessageBoxRecorder boxes;
      Command(id);
      for (const auto& box : boxes.shown()) ADD_FAILURE() << "message: " << box.message;
    }
    jex::modal::SetShowModalHandler(nullptr);
  }
  int64_t Epochs() { return Engine().GetEpochCount().value_or(0); }
  bool PumpUntilEpochs(int64_t count) {
    return PumpUntil([&] { return Epochs() >= count; }, 30000);
  }
  static std::string Line(const std::string& serial, const std::string& kind) { return kind + " - " + serial; }
  std::string Shoot(const std::string& name) {
    frame_->Raise();
    const std::string path = jex::test::SaveScreenshot(frame_, name);
    EXPECT_TRUE(jex::test::IsPictureOf(path, frame_)) << name;
    return path;
  }
  // Takes a picture of the traces while they stream and expects EEG1 (blue)
  // and EMG (green) in it. The streaming thread clears the lines at each
  // epoch's start, whenever that comes, and a loaded machine hands the
  // samples over in bursts: plots painted just after a clear show no trace.
  // So they are painted early in an epoch, once the lines have grown again,
  // and read back once the toolkit has drawn them; a picture that still
  // misses a trace is taken again in a later epoch.
  void ExpectTracesStreaming(const std::string& name) {
    auto& lines = frame_->GetPlotObjects().epochLines;
    const wxRect eeg1 = InPicture(W().plots[0]);
    const wxRect emg = InPicture(W().plots[2]);
    const auto showsTraces = [&](const std::string& shot) {
      return jex::test::ShowsColourIn(shot, eeg1, wxColour(0, 0, 200), 20) &&
             jex::test::ShowsColourIn(shot, emg, wxColour(0, 200, 0), 20);
    };
    frame_->Raise();
    PumpEvents();
    std::string shot;
    std::string painted;
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int64_t before = Epochs();
      ASSERT_TRUE(PumpUntil([&] { return Epochs() > before; })) << "no epoch ended";
      ASSERT_TRUE(PumpUntil([&] { return lines[0].GetCount() < 100; })) << "the lines were not cleared";
      ASSERT_TRUE(PumpUntil([&] { return lines[0].GetCount() > 100 && lines[2].GetCount() > 100; }))
          << "the lines did not grow";
      frame_->RefreshPlots();
      // The plots are painted in the next frame the toolkit draws.
      ASSERT_TRUE(jex::test::DrawFrame(frame_));
      shot = jex::test::SaveAsShown(frame_, name);
      painted = "picture " + std::to_string(attempt + 1) + " of epoch " + std::to_string(Epochs()) + ", EEG1 " +
                std::to_string(lines[0].GetCount()) + " points, EMG " + std::to_string(lines[2].GetCount());
      if (showsTraces(shot)) break;
    }
    EXPECT_TRUE(jex::test::IsPictureOf(shot, frame_)) << name;
    EXPECT_TRUE(jex::test::ShowsColourIn(shot, eeg1, wxColour(0, 0, 200), 20)) << "EEG1 streaming; " << painted;
    EXPECT_TRUE(jex::test::ShowsColourIn(shot, emg, wxColour(0, 200, 0), 20)) << "EMG streaming; " << painted;
  }
  wxRect InPicture(const wxWindow* window) const {
    wxRect rect = window->GetScreenRect();
    rect.Offset(-frame_->GetScreenPosition());
    return rect;
  }
  // The new-experiment dialog's controls as the researcher sets them: the
  // day's two units, the file, 1 s epochs.
  void PickUnitsAndFile(NewExperimentDialog* dialog, const std::string& path) {
    PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouseDevice_->GetDescription() + " - DAY5730");
    PickLine(dialog->DeprivationSlotForTesting().GetList(), rotorDevice_->GetDescription() + " - DAY5790");
    EDFSettingsPanel* file = dialog->GetEDFSettingsPanelForTesting();
    file->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(path));
    file->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("1");
  }
  // The New Experiment dialog answered OK with both units, the file, 1 s
  // epochs and the camera on or off.
  void AnswerNewExperiment(const std::string& edf, bool video, const wxString& animal = "") {
    jex::modal::SetShowModalHandler([this, edf, video, animal](wxDialog* shown) -> int {
      auto* dialog = dynamic_cast<NewExperimentDialog*>(shown);
      if (!dialog) return wxID_CANCEL;
      PickUnitsAndFile(dialog, edf);
      if (!animal.empty()) dialog->GetEDFSettingsPanelForTesting()->SetAnimal(animal);
      SetChecked(dialog->GetVideoCaptureBoxForTesting(), video);
      PressOk(dialog);
      return dialog->GetReturnCode();
    });
  }
  // The playback dialog answered OK with the file, its video and the 5790.
  void AnswerPlayback(const std::string& edf, const std::string& avi) {
    jex::modal::SetShowModalHandler([this, edf, avi](wxDialog* shown) -> int {
      auto* dialog = dynamic_cast<PlaybackDialog*>(shown);
      if (!dialog) return wxID_CANCEL;
      dialog->GetDataFileCtrlForTesting()->SetValue(wxString::FromUTF8(edf));
      dialog->GetVideoFileCtrlForTesting()->SetValue(wxString::FromUTF8(avi));
      SetChecked(dialog->GetUseVideoBoxForTesting(), true);
      FTDI_USB_ConnectionList* list = dialog->GetPodPanelForTesting()->GetList();
      list->RefreshList("*");
      PickLine(list, rotorDevice_->GetDescription() + " - DAY5790");
      EXPECT_NE(dialog->GetDevice(), nullptr);
      Click(OwnChild(dialog, wxID_OK));
      return dialog->GetReturnCode();
    });
  }
  // The run log's lines, once it is closed.
  static std::vector<std::string> CloseAndReadLog(const std::string& path) {
    LogWriter::Instance().Close();
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Each of `expected` is part of a line, in this order.
  static void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    size_t next = 0;
    for (const std::string& line : lines) {
      if (next < expected.size() && line.find(expected[next]) != std::string::npos) ++next;
    }
    EXPECT_EQ(next, expected.size()) << "missing: " << (next < expected.size() ? expected[next] : "")
                                     << "\nthe log:\n"
                                     << ::testing::PrintToString(lines);
  }
  void Spin(wxSpinCtrl* spin, int value) {
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
    event.SetEventObject(spin);
    spin->GetEventHandler()->ProcessEvent(event);
  }

  jex::test::TempDir dir_;
  std::shared_ptr<podsim::Emulated5730> mouse_;
  std::shared_ptr<podsim::Emulated5790> rotor_;
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> mouseDevice_;
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> rotorDevice_;
  SleepDep_wxFrame* frame_ = nullptr;
};

TEST_F(ExperimentDayTest, LiveExperimentThenPlaybackDrivingTheUnitFromTheRecordedScores) {
  const std::string edf = dir_.File("mouse23.edf");
  // The capture is split into parts by default: its index names them.
  const std::string avi = dir_.File("mouse23.avi.multi");
  // The researcher's settings: the default rules, the motor following each
  // epoch, TTL pulses on.
  Spin(W().wakeOffSpin, 1);
  SetChecked(W().pulseEnable, true);
  Spin(W().pulseWidth, kPulseWidthMs);

  // ---- New Experiment, worked through the dialog's controls.
  AnswerNewExperiment(edf, true, "mouse 23");
  CommandThroughDialog(frame::kNewExperimentId);
  ASSERT_TRUE(Engine().IsRunning());
  ASSERT_TRUE(Engine().HasDeprivationUnit());
  EXPECT_NE(W().deprivationPanel->GetDevice(), nullptr) << "the unit's own panel shows it";
  Command(frame::kRecordId);
  ASSERT_TRUE(Engine().IsRecording());
  EXPECT_FALSE(frame_->GetPlotObjects().notRecording.IsEnabled());
  EXPECT_TRUE(frame_->GetDisplayTimer().IsRunning());
  EXPECT_FALSE(W().acquisitionPage->IsEnabled()) << "the settings are locked while it runs";
  EXPECT_TRUE(W().connectionText->GetLabel().StartsWith("Connect To:  USB EEG/EMG ")) << W().connectionText->GetLabel();
  EXPECT_TRUE(W().videoControl->IsShown());
  const auto begin = std::chrono::steady_clock::now();
  rotor_->GetPod().ClearReceived();

  TtlWatch ttl(*mouse_);
  ASSERT_TRUE(PumpUntilEpochs(4));
  // Half an epoch on, away from any pulse (pulses start at an epoch's end),
  // the unit resets; the watchdog reconnects and restores it.
  PumpUntil([] { return false; }, 500);
  mouse_->ReportReset();
  ASSERT_TRUE(PumpUntilEpochs(6)) << "the experiment did not go on after the reset";
  W().notebook->GetNotebook()->SetSelection(0);
  ExpectTracesStreaming("experiment_day_live");
  EXPECT_NE(W().values[kReadoutEpoch]->GetLabel(), "0");
  // "Record" came during the first epoch, or after it on a slow machine.
  ASSERT_TRUE(PumpUntilEpochs(kEpochs));
  const std::optional<int64_t> firstRecorded = Engine().GetFirstRecordedEpoch();
  ASSERT_TRUE(firstRecorded.has_value());
  ASSERT_TRUE(PumpUntilEpochs(kEpochs + *firstRecorded - 1));

  // "Rule Trigger": the decision reached the 5790 every 500 ms.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_GE(rotor_->GetPod().CountReceived("SetMotorState"), static_cast<int>(seconds / 0.5) - 2);
  // A pulse of the set width at each change of the decision, after which the
  // line is back at its idle level. The width is seen here through threads a
  // loaded machine holds up (the timer's, the unit's, the watch's) for tens
  // or hundreds of milliseconds; that a pulse ends exactly at its width is
  // held on a test clock (ExperimentEngineTest). Here: the set width, not a
  // tenth of it nor ten times it.
  EXPECT_TRUE(jex::test::WaitUntil([&] { return !mouse_->GetTtlOut(); })) << "the line stayed at the pulse's level";
  const std::vector<double> pulses = ttl.Pulses();
  ASSERT_FALSE(pulses.empty()) << "no TTL pulse on a decision change";
  for (double width : pulses) {
    EXPECT_GT(width, kPulseWidthMs / 10.0);
    EXPECT_LT(width, kPulseWidthMs * 10.0);
  }

  // "User Set": the unit is driven from its panel; the frame sends it no motor command.
  frame_->ApplyMotorMode(kMotorModeUserSet);
  ASSERT_TRUE(jex::test::WaitUntil([&] { return rotor_->GetMotor().mode == 0; }, std::chrono::seconds(30)));
  PumpEvents(100);
  const int before = rotor_->GetPod().CountReceived("SetMotorState");
  PumpUntil([] { return false; }, 1300);
  EXPECT_EQ(rotor_->GetPod().CountReceived("SetMotorState"), before);
  frame_->ApplyMotorMode(kMotorModeRuleTrigger);

  // ---- End.
  Command(frame::kEndExperimentId);
  EXPECT_FALSE(Engine().IsRunning());
  EXPECT_EQ(W().deprivationPanel->GetDevice(), nullptr);
  EXPECT_FALSE(W().videoControl->IsShown());
  EXPECT_TRUE(W().acquisitionPage->IsEnabled());
  EXPECT_EQ(rotor_->GetMotor().state, 0) << "the motor is switched off at the end";
  EXPECT_GE(mouse_->GetPod().CountReceived("SetConfig"), 2) << "restored after the reset";
  EXPECT_TRUE(wxFileExists(wxString::FromUTF8(avi))) << "the video is named after the experiment file";
  EXPECT_TRUE(wxFileExists(wxString::FromUTF8(dir_.File("mouse23_0000.avi"))));

  const std::vector<int> scores = engine_test::ReadScores(edf);
  ASSERT_GE(scores.size(), static_cast<size_t>(kEpochs));
  engine_test::ExpectScoresFollowTheMouse(*mouse_->GetHypnogram(), scores, kEpochs, *firstRecorded - 1);
  engine_test::ExpectThirdPartyReadersAgree(edf, scores);

  // ---- Play Back Experiment, with its video and the same 5790.
  AnswerPlayback(edf, avi);
  CommandThroughDialog(frame::kPlayBackId);
  ASSERT_TRUE(frame_->IsPlaybackLoaded());
  EXPECT_TRUE(frame_->GetPlaybackTimer().IsRunning());
  EXPECT_EQ(Engine().GetMotorMode(), kMotorModeRuleTrigger);
  EXPECT_TRUE(W().videoControl->IsShown());

  // Paused, the test takes the timer's steps itself: four per 1 s record.
  Command(frame::kVideoPauseId);
  EXPECT_FALSE(frame_->GetPlaybackTimer().IsRunning());
  for (size_t k = 0; k < scores.size(); ++k) {
    for (int tick = 0; tick < 4; ++tick) frame_->PlaybackTick();
    EXPECT_EQ(frame_->GetPlayback().GetRecord(), static_cast<int32_t>(k));
    const uint16_t expected = IsSleepScore(static_cast<ScoreCode>(scores[k])) ? 1 : 0;
    EXPECT_TRUE(jex::test::WaitUntil([&] { return rotor_->GetMotor().state == expected; }, std::chrono::seconds(30)))
        << "record " << k << " scored " << scores[k];
    if (k == 4) {
      PumpEvents();
      const std::string played = Shoot("experiment_day_playback");
      EXPECT_TRUE(jex::test::ShowsColourIn(played, InPicture(W().plots[1]), wxColour(200, 0, 0), 20)) << "EEG2 drawn";
    }
  }
  Command(frame::kVideoPlayId);
  EXPECT_TRUE(frame_->GetPlaybackTimer().IsRunning());

  // End stops the playback; the played file is left as it was.
  Command(frame::kEndExperimentId);
  EXPECT_FALSE(frame_->IsPlaybackLoaded());
  EXPECT_FALSE(frame_->GetPlaybackTimer().IsRunning());
  EXPECT_FALSE(Engine().HasDeprivationUnit());
  EXPECT_EQ(rotor_->GetMotor().state, 0);
  EXPECT_EQ(engine_test::ReadScores(edf), scores);
}

// A researcher's day as the window meets it, with a picture of each step:
// an experiment started, Record pressed after a pause, ended; a second
// experiment on the same units, whose first tick tells the 5790 Off; the
// first one played back with its video, picture and traces at the same
// time, also after the playback wraps; a baseline opened.
// The file's start is its first record's, for us and for MNE, and the run
// log tells the day.
TEST_F(ExperimentDayTest, ADayInTheWindowKeepsTimesAndReadOutsTrueAndTheLogComplete) {
  const engine_test::TimeZoneUtc utc;
  const std::string logPath = dir_.File("run.log");
  LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
  const std::string edf = dir_.File("day1.edf");
  const std::string avi = dir_.File("day1.avi.multi");
  const std::string second = dir_.File("day2.edf");
  auto answerNewExperiment = [&](const std::string& path, bool video) {
    jex::modal::SetShowModalHandler([&, path, video](wxDialog* shown) -> int {
      auto* dialog = dynamic_cast<NewExperimentDialog*>(shown);
      if (!dialog) return wxID_CANCEL;
      PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouseDevice_->GetDescription() + " - DAY5730");
      PickLine(dialog->DeprivationSlotForTesting().GetList(), rotorDevice_->GetDescription() + " - DAY5790");
      // Settings of the researcher's own, not the unit's defaults.
      Tamsel_1740_SettingsPanel* unit = dialog->GetAcquisitionPanelForTesting();
      unit->GetSampleRateBoxForTesting()->ChangeValue("600");
      unit->GetEegLowpassSpinForTesting()->SetValue(30.0);
      EDFSettingsPanel* file = dialog->GetEDFSettingsPanelForTesting();
      file->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(path));
      file->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("1");
      SetChecked(dialog->GetVideoCaptureBoxForTesting(), video);
      PressOk(dialog);
      return dialog->GetReturnCode();
    });
  };
  auto value = [&](FrameReadout which) { return W().values[which]->GetLabel(); };

  // ---- New Experiment, with video.
  answerNewExperiment(edf, true);
  CommandThroughDialog(frame::kNewExperimentId);
  ASSERT_TRUE(Engine().IsRunning());
  const int64_t made = Engine().GetExperimentFile().GetStartTime();
  // The "5730 Settings" page shows what the experiment runs with, locked,
  // and showing it sent the unit nothing.
  const int configs = mouse_->GetPod().CountReceived("SetConfig");
  PumpEvents();
  EXPECT_FALSE(W().acquisitionPage->IsEnabled());
  EXPECT_EQ(W().acquisitionPanel->GetSampleRateBoxForTesting()->GetValue(), "600");
  EXPECT_EQ(W().acquisitionPanel->GetEegLowpassSpinForTesting()->GetValue(), 30.0);
  EXPECT_EQ(mouse_->GetPod().CountReceived("SetConfig"), configs);
  // The mouse is awake through the first two epochs, and the motor with it
  // (a machine slow enough may be past them here already).
  const wxString motorShown = value(kReadoutMotor);
  if (Epochs() < 2) {
    EXPECT_EQ(motorShown, "Off");
  }
  W().notebook->GetNotebook()->SetSelection(1);
  Shoot("day_1_new_experiment");
  W().notebook->GetNotebook()->SetSelection(0);

  // ---- Record after a pause of three epochs; the mouse falls asleep.
  ASSERT_TRUE(PumpUntilEpochs(3));
  Command(frame::kRecordId);
  ASSERT_TRUE(Engine().IsRecording());
  // The latest the first record can start: the epoch in progress as Record
  // was taken. Samples are stamped on the stream's clock, which may run up
  // to a block (20 ms) ahead of the wall clock.
  const int64_t latestStart = (cpHighTime::Now() + 0.1).GetSeconds();
  ASSERT_TRUE(PumpUntil([&] { return Epochs() >= 5 && Engine().GetMotorDecision(); }, 30000)) << "never asleep";
  frame_->UpdateReadouts();
  EXPECT_EQ(value(kReadoutMotor), "On");
  EXPECT_NE(value(kReadoutScore), "");
  // "User Set": the read-out follows what the unit's own button tells it.
  frame_->ApplyMotorMode(kMotorModeUserSet);
  // The click's command goes out on the panel's worker and the unit's answer
  // comes back later: the read-out is compared once the unit has the command.
  for (int click = 0; click < 2; ++click) {
    const int sent = rotor_->GetPod().CountReceived("SetMotorState");
    Click(W().deprivationPanel->GetMotorButtonForTesting());
    const auto unitState = [&] { return std::string(rotor_->GetMotor().state ? "On" : "Off"); };
    const bool agreed = PumpUntil(
        [&] {
          frame_->UpdateReadouts();
          return rotor_->GetPod().CountReceived("SetMotorState") > sent && value(kReadoutMotor) == unitState();
        },
        30000);
    EXPECT_TRUE(agreed) << "click " << click << ": the unit is " << unitState() << ", the read-out says "
                        << value(kReadoutMotor);
  }
  frame_->ApplyMotorMode(kMotorModeRuleTrigger);
  ASSERT_TRUE(PumpUntil([&] { return Engine().GetMotorDecision(); }, 30000));
  ExpectTracesStreaming("day_2_recording");

  // ---- End, with the motor on: the read-outs say nothing of it any more.
  Command(frame::kEndExperimentId);
  ASSERT_FALSE(Engine().IsRunning());
  for (FrameReadout which : {kReadoutMotor, kReadoutScore, kReadoutRule, kReadoutReverse})
    EXPECT_EQ(value(which), "") << which;
  Shoot("day_3_ended");
  // The file starts at its first record: the epoch in which Record was
  // pressed, three 1 s epochs after the file was made. Both stamps are whole
  // seconds cut down, the record's from its first sample's time: three
  // seconds later, give or take a fraction, is two whole seconds at least.
  const int64_t first = engine_test::FirstRecordStamp(edf);
  EDFFile header;
  ASSERT_TRUE(header.Open(edf, false));
  EXPECT_EQ(header.GetStartTime(), first);
  EXPECT_GE(first, made + 2);
  EXPECT_LE(first, latestStart);
  const int32_t records = header.GetRecordCount();
  header.Close();
  const std::vector<std::string> mne = engine_test::ReadStartWithMne(edf);
  if (!mne.empty()) {
    EXPECT_EQ(mne[0], std::to_string(first)) << "MNE's meas_date";
  }

  // ---- A second experiment on the same units: its first tick says Off.
  rotor_->GetPod().ClearReceived();
  answerNewExperiment(second, false);
  CommandThroughDialog(frame::kNewExperimentId);
  ASSERT_TRUE(Engine().IsRunning());
  EXPECT_EQ(value(kReadoutMotor), "Off");
  ASSERT_TRUE(rotor_->GetPod().WaitForReceived("SetMotorState", 1, std::chrono::seconds(10)));
  const auto told = rotor_->GetPod().ReceivedValues("SetMotorState");
  ASSERT_FALSE(told.empty() || told.front().empty());
  EXPECT_EQ(told.front().front().integer, 0) << "the last experiment's decision reached the new one";
  Command(frame::kStopId);

  // ---- Play back the first experiment with its video.
  AnswerPlayback(edf, avi);
  CommandThroughDialog(frame::kPlayBackId);
  ASSERT_TRUE(frame_->IsPlaybackLoaded());
  Command(frame::kVideoPauseId);
  wxVideoPreviewCapturePlayCtrl* video = W().videoControl;
  ASSERT_TRUE(PumpUntil([&] { return video->IsPartLoaded(); }));
  // The capture started at OK, the first record at Record: the picture shown
  // is the one taken at the cursor's time.
  const double offsetMs = (cpHighTime(first, 0.0) - video->GetRecordingStart()).ToDouble() * 1000.0;
  EXPECT_GT(offsetMs, 0.0);
  constexpr double kFrameMs = 1000.0 / 30.0;  // the emulated camera's frame
  auto expectAligned = [&](const char* when) {
    ASSERT_TRUE(PumpUntil([&] { return video->IsPartLoaded(); })) << when;
    PumpEvents(100);
    const double cursorMs = frame_->GetPlayback().GetRecordedSeconds() * 1000.0;
    EXPECT_NEAR(static_cast<double>(video->GetPlaybackPosition()), cursorMs + offsetMs, kFrameMs) << when;
  };
  expectAligned("at the start");
  // Through every record to the wrap: the video goes back with the traces.
  bool wrapped = false;
  for (int tick = 0; tick < 4 * records + 8 && !wrapped; ++tick) {
    const int32_t before = frame_->GetPlayback().GetRecord();
    frame_->PlaybackTick();
    wrapped = before > 0 && frame_->GetPlayback().GetRecord() == 0;
    if (tick == 6) {
      PumpUntil([&] { return video->GetPlayerViewForTesting()->GetFramesShownForTesting() > 0; });
      PumpEvents();
      const std::string played = Shoot("day_4_playback");
      EXPECT_TRUE(jex::test::ShowsColourIn(played, InPicture(W().plots[1]), wxColour(200, 0, 0), 20)) << "EEG2";
      EXPECT_NE(video->GetPlayerViewForTesting()->GetShownFrameForTesting(), nullptr) << "a picture shown";
    }
  }
  ASSERT_TRUE(wrapped);
  expectAligned("after the wrap");
  Command(frame::kEndExperimentId);
  EXPECT_FALSE(video->IsShown());
  // Nothing of the video is left over the tabs: each takes a real click.
  wxAuiNotebook* book = W().notebook->GetNotebook();
  book->SetSelection(book->GetPageCount() - 1);  // so that each click changes the page
  frame_->Raise();
  for (size_t page = 0; page < book->GetPageCount(); ++page)
    EXPECT_TRUE(ClickTab(book, page)) << "the click on tab \"" << book->GetPageText(page) << "\" did not reach it";
  book->SetSelection(0);

  // ---- Open Baseline: a recording of the animal at rest, made the day before.
  const std::string rest = dir_.File("rest.edf");
  engine_test::WriteExperimentFile(rest, 400.0, 10.0, {1, 1, 1}, [](int c, int r, int i) {
    return engine_test::Tone(c == 2 ? 10.0 : 30.0, c == 2 ? 100.0 : 2.0, 400.0, r, i, 4000);
  });
  jex::modal::SetFileSelectorHandler([&](const wxString&, const wxString&, const wxString&, const wxString&,
                                         const wxString&, int, wxWindow*) { return wxString::FromUTF8(rest); });
  Command(frame::kOpenBaselineId);
  jex::modal::SetFileSelectorHandler(nullptr);
  EXPECT_GT(frame_->GetBaselineThreshold(0), 0.0);
  W().notebook->GetNotebook()->SetSelection(2);
  Shoot("day_6_baseline");

  // ---- The run log tells the day, in order.
  const std::vector<std::string> lines = CloseAndReadLog(logPath);
  ExpectInOrder(lines, {
      "Experiment started: file " + edf + "; 5730 " + mouseDevice_->GetDescription(),
      "Record: recording on",
      "Motor mode: User Set",
      "Motor mode: Rule Trigger",
      "Experiment ended (End Experiment): " + std::to_string(records) + " records in " + edf +
          "; the 5790's motor switched off",
      "Experiment started: file " + second,
      "Experiment ended (Stop): ",
      "Thresholds from the baseline " + rest + ": EEG1 ",
  });
  const auto started = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("Experiment started") != std::string::npos;
  });
  ASSERT_NE(started, lines.end());
  for (const char* part : {"DAY5790", "600 Hz", "1 s epochs", "EEG gain", "low-pass 30 Hz", "EMG gain", "video "})
    EXPECT_NE(started->find(part), std::string::npos) << part << " in " << *started;
}

// The next morning the researcher starts a new experiment and leaves
// yesterday's file name in the dialog: OK asks "Overwrite?", and Return (or
// Escape) keeps yesterday's recording whole and starts nothing.
TEST_F(ExperimentDayTest, TheOverwriteQuestionAnsweredByReturnKeepsTheRecording) {
  const std::string edf = dir_.File("yesterday.edf");
  auto answerNewExperiment = [&](const std::string& path) {
    jex::modal::SetShowModalHandler([&, path](wxDialog* shown) -> int {
      auto* dialog = dynamic_cast<NewExperimentDialog*>(shown);
      if (!dialog) return wxID_CANCEL;
      PickUnitsAndFile(dialog, path);
      SetChecked(dialog->GetVideoCaptureBoxForTesting(), false);
      dialog->SetReturnCode(0);  // the last showing's OK: this one has not ended yet
      PressOk(dialog);
      return dialog->GetReturnCode();
    });
  };
  answerNewExperiment(edf);
  CommandThroughDialog(frame::kNewExperimentId);
  ASSERT_TRUE(Engine().IsRunning());
  const int64_t atRecord = Epochs();
  Command(frame::kRecordId);
  ASSERT_TRUE(PumpUntilEpochs(atRecord + 4));
  Command(frame::kEndExperimentId);
  ASSERT_FALSE(Engine().IsRunning());
  EDFFile recorded;
  ASSERT_TRUE(recorded.Open(edf, false));
  const int32_t records = recorded.GetRecordCount();
  recorded.Close();
  ASSERT_GE(records, 3);
  const std::string yesterday = jex::test::ReadFileBytes(edf);

  using Key = jex::test::MessageBoxRecorder::Key;
  for (Key key : {Key::kReturn, Key::kEscape}) {
    answerNewExperiment(edf);
    {
      jex::test::MessageBoxRecorder boxes(key);
      Command(frame::kNewExperimentId);
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].message, wxString::Format("File %s exists.  Overwrite?", edf));
    }
    jex::modal::SetShowModalHandler(nullptr);
    EXPECT_FALSE(Engine().IsRunning()) << (key == Key::kReturn ? "Return" : "Escape");
    EXPECT_EQ(jex::test::ReadFileBytes(edf), yesterday) << (key == Key::kReturn ? "Return" : "Escape");
  }
}

// The rule editor left open while recording, as a researcher does:
// "Deprivation Rules" with "EEG1 Delta" selected. The window keeps
// answering: while epochs go on, frame after frame, its number fields and
// baseline plots paint nothing (they show nothing new) and the window as a
// whole paints less than once a frame; a threshold typed into the rule shows
// and reaches the rules the experiment runs with, and recording goes on.
TEST_F(ExperimentDayTest, TheRuleEditorLeftOpenWhileRecordingKeepsTheWindowAnswering) {
  const std::string edf = dir_.File("rules.edf");
  AnswerNewExperiment(edf, false);
  CommandThroughDialog(frame::kNewExperimentId);
  ASSERT_TRUE(Engine().IsRunning());
  Command(frame::kRecordId);
  ASSERT_TRUE(Engine().IsRecording());

  // The page, opened with the pointer, and the rule picked.
  frame_->Raise();
  ASSERT_TRUE(ClickTab(W().notebook->GetNotebook(), 2));
  ASSERT_TRUE(ClickTab(W().controlNotebook, 2));
  PickLine(W().ruleSetPanel->GetRuleList(), "EEG1 Delta");
  ScoreRulePanel* rule = W().ruleSetPanel->GetRulePanel();
  ASSERT_GE(rule->GetConditionPanelCount(), 1u);

  // Once the editor has settled (the frames the new conditions took to
  // place drawn), two epochs scored and shown while frames are drawn.
  {
    const jex::test::StillCursors still;
    jex::test::PaintCounter paints;
    for (int frame = 0; frame < 60; ++frame) {
      paints.Clear();
      ASSERT_TRUE(jex::test::DrawFrame(frame_));
      if (paints.Count() == 0) break;
    }
    paints.Clear();
    const int64_t from = Epochs();
    int frames = 0;
    // The bound only ends a run that never reaches the epochs.
    for (; Epochs() < from + 2 && frames < 20000; ++frames) ASSERT_TRUE(jex::test::DrawFrame(frame_));
    ASSERT_GE(Epochs(), from + 2);
    int unchanged = 0;
    for (const auto& [window, times] : paints.ByWindow())
      if (dynamic_cast<wxFloatSpinCtrl*>(window) || dynamic_cast<pgl_wxAxis*>(window)) unchanged += times;
    EXPECT_EQ(unchanged, 0) << "painted: " << paints.Painted();
    EXPECT_LT(paints.Count(), static_cast<size_t>(frames)) << frames << " frames painted " << paints.Painted();
  }

  // A threshold typed into the running rule: the field shows it, the
  // experiment's rules take it.
  ScoreRuleAtomPanel* condition = rule->GetConditionPanel(0)->GetAtomPanel();
  wxTextCtrl* high = condition->GetThreshHighCtrl()->GetTextCtrl();
  wxUIActionSimulator user;
  user.MouseMove(high->ClientToScreen(wxPoint(high->GetSize().x / 2, high->GetSize().y / 2)));
  PumpEvents(50);
  user.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == high; })) << "the click did not reach the field";
  high->SelectAll();
  user.Text("21.5");
  user.Char(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return high->GetValue() == "21.500"; })) << high->GetValue();
  {
    cpMutexLocker lock(Engine().GetRuleSet().GetLock());
    EXPECT_FLOAT_EQ(condition->GetAtom()->GetHighThreshold(), 21.5f);
  }
  const int64_t typedAt = Epochs();
  ASSERT_TRUE(PumpUntilEpochs(typedAt + 1)) << "recording stopped";
  Shoot("day_rules_while_recording");

  Command(frame::kEndExperimentId);
  EXPECT_FALSE(Engine().IsRunning());
}

// A playback shows under "Time:" when the epoch shown was recorded, not the
// clock: the day's own recording once it ended, and one made another day
// driving the 5790; the day's log tells each playback.
TEST_F(ExperimentDayTest, APlaybackShowsWhenTheEpochShownWasRecordedAndTheLogTellsIt) {
  const engine_test::TimeZoneUtc utc;
  auto value = [&](FrameReadout which) { return W().values[which]->GetLabel(); };
  auto recordedAt = [](int64_t seconds) { return wxDateTime(static_cast<time_t>(seconds)).Format("%c"); };
  const std::string logPath = dir_.File("run.log");
  LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
  auto play = [&](const std::string& path, bool with5790) {
    jex::modal::SetShowModalHandler([this, path, with5790](wxDialog* shown) -> int {
      auto* dialog = dynamic_cast<PlaybackDialog*>(shown);
      if (!dialog) return wxID_CANCEL;
      dialog->GetDataFileCtrlForTesting()->SetValue(wxString::FromUTF8(path));
      SetChecked(dialog->GetUseVideoBoxForTesting(), false);
      if (with5790) PickLine(dialog->GetPodPanelForTesting()->GetList(), rotorDevice_->GetDescription() + " - DAY5790");
      Click(OwnChild(dialog, wxID_OK));
      return dialog->GetReturnCode();
    });
    CommandThroughDialog(frame::kPlayBackId);
    ASSERT_TRUE(frame_->IsPlaybackLoaded());
    Command(frame::kVideoPauseId);  // the test takes the timer's steps
  };

  // ---- A short experiment, recorded from its start; the clock runs.
  const std::string today = dir_.File("today.edf");
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    auto* dialog = dynamic_cast<NewExperimentDialog*>(shown);
    if (!dialog) return wxID_CANCEL;
    PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouseDevice_->GetDescription() + " - DAY5730");
    EDFSettingsPanel* file = dialog->GetEDFSettingsPanelForTesting();
    file->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(today));
    file->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("1");
    SetChecked(dialog->GetVideoCaptureBoxForTesting(), false);
    PressOk(dialog);
    return dialog->GetReturnCode();
  });
  CommandThroughDialog(frame::kNewExperimentId);
  ASSERT_TRUE(Engine().IsRunning());
  Command(frame::kRecordId);
  ASSERT_TRUE(PumpUntilEpochs(3));
  frame_->UpdateReadouts();
  const wxString live = value(kReadoutTime);
  EXPECT_NE(live, "12:00");
  Command(frame::kEndExperimentId);
  const int64_t first = engine_test::FirstRecordStamp(today);
  ASSERT_GT(first, 0);

  // ---- Played back: the time of the record shown and the place in it.
  play(today, false);
  EXPECT_EQ(value(kReadoutTime), recordedAt(first)) << "as it opens, the first record's start";
  for (int tick = 0; tick < 7; ++tick) frame_->PlaybackTick();  // 0.75 s into the second record
  ASSERT_EQ(frame_->GetPlayback().GetRecord(), 1);
  EXPECT_EQ(value(kReadoutTime), recordedAt(engine_test::RecordStamp(today, 1)));
  Command(frame::kEndExperimentId);

  // ---- A recording of another day.
  const std::string before = dir_.File("before.edf");
  engine_test::WriteExperimentFile(before, 400.0, 10.0, {1, 2}, [](int, int, int) { return 1.0; });
  play(before, true);
  for (int tick = 0; tick < 45; ++tick) frame_->PlaybackTick();  // 1.25 s into the second record
  ASSERT_EQ(frame_->GetPlayback().GetRecord(), 1);
  EXPECT_EQ(value(kReadoutTime), recordedAt(engine_test::kFirstRecordStamp + 11));
  W().notebook->GetNotebook()->SetSelection(0);
  Shoot("day_playback_time");
  Command(frame::kEndExperimentId);

  // The day's log says when a playback drove the 5790.
  ExpectInOrder(CloseAndReadLog(logPath),
                {
                    "Playback started: file " + today + "; video none; 5790 none",
                    "Playback ended (End Experiment): " + today,
                    "Playback started: file " + before + "; video none; 5790 " + rotorDevice_->GetDescription(),
                    "Playback ended (End Experiment): " + before + "; the 5790's motor switched off",
                });
}

}  // namespace
