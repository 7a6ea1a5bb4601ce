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
#include <thread>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/ExperimentFileReaders.h"
#include "app/gui/DialogTestSupport.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/PlaybackDialog.h"
#include "app/gui/SleepDepFrame.h"
#include "app/gui/UnitSlot.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/RadioButtons.h"
#include "demo/EmulatedMouseRules.h"
#include "devices/gui/PodSelectUSBPanel.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "support/ScreenshotChecks.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "video/VideoDevices.h"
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
    mouseDevice_ = podsim::AddEmulated5730Device(mouse_, "DAY5730");
    rotorDevice_ = podsim::AddEmulated5790Device(rotor_, "DAY5790");
    // The dialogs list the devices attached when the frame builds them.
    frame_ = new SleepDep_wxFrame();
    frame_->Show();
    frame_->GetNewExperimentDialog()->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    frame_->GetPlaybackDialog()->GetPodPanelForTesting()->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    PumpEvents();
  }
  void TearDown() override {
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
  int64_t Epochs() {
    const EpochCycle* cycle = Engine().GetEpochCycle();
    return cycle ? cycle->GetEpochCount() : 0;
  }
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
  wxRect InPicture(const wxWindow* window) const {
    wxRect rect = window->GetScreenRect();
    rect.Offset(-frame_->GetScreenPosition());
    return rect;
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
  // The researcher's settings: rules for this mouse, the motor following
  // each epoch, TTL pulses on.
  demo::ApplyEmulatedMouseRules(Engine().GetRuleSet());
  Spin(W().wakeOffSpin, 1);
  SetChecked(W().pulseEnable, true);
  Spin(W().pulseWidth, kPulseWidthMs);

  // ---- New Experiment, worked through the dialog's controls.
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    auto* dialog = dynamic_cast<NewExperimentDialog*>(shown);
    if (!dialog) return wxID_CANCEL;
    PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouseDevice_->GetDescription() + " - DAY5730");
    PickLine(dialog->DeprivationSlotForTesting().GetList(), rotorDevice_->GetDescription() + " - DAY5790");
    EDFSettingsPanel* file = dialog->GetEDFSettingsPanelForTesting();
    file->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(edf));
    file->SetAnimal("mouse 23");
    file->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("1");
    SetChecked(dialog->GetVideoCaptureBoxForTesting(), true);
    Click(OwnChild(dialog, wxID_OK));
    return dialog->GetReturnCode();
  });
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
  // A good part of an epoch on the plots, drawn. The picture takes over half
  // a second, so it is started early in an epoch, once the lines were
  // cleared at its start and have grown again; an epoch that ends while it is
  // taken clears the lines (a loaded machine may hand the samples over in
  // bursts): then it is taken again.
  auto& lines = frame_->GetPlotObjects().epochLines;
  std::string live;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int64_t before = Epochs();
    ASSERT_TRUE(PumpUntil([&] { return Epochs() > before; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return lines[0].GetCount() < 100; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return lines[0].GetCount() > 100 && lines[2].GetCount() > 100; }, 5000));
    const int64_t shown = Epochs();
    frame_->RefreshPlots();
    for (auto* plot : W().plots) plot->Update();  // painted now, not at some later idle time
    PumpEvents(50);
    live = Shoot("experiment_day_live");
    if (Epochs() == shown && lines[0].GetCount() > 100) break;
  }
  EXPECT_TRUE(jex::test::ShowsColourIn(live, InPicture(W().plots[0]), wxColour(0, 0, 200), 20)) << "EEG1 streaming";
  EXPECT_TRUE(jex::test::ShowsColourIn(live, InPicture(W().plots[2]), wxColour(0, 200, 0), 20)) << "EMG streaming";
  EXPECT_NE(W().values[kReadoutEpoch]->GetLabel(), "0");
  ASSERT_TRUE(PumpUntilEpochs(kEpochs));

  // "Rule Trigger": the decision reached the 5790 every 500 ms.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_GE(rotor_->GetPod().CountReceived("SetMotorState"), static_cast<int>(seconds / 0.5) - 2);
  // A pulse of the set width at each change of the decision.
  const std::vector<double> pulses = ttl.Pulses();
  ASSERT_FALSE(pulses.empty()) << "no TTL pulse on a decision change";
  for (double width : pulses) EXPECT_NEAR(width, kPulseWidthMs, 80.0);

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
  engine_test::ExpectScoresFollowTheMouse(*mouse_->GetHypnogram(), scores, kEpochs);
  engine_test::ExpectThirdPartyReadersAgree(edf, scores);

  // ---- Play Back Experiment, with its video and the same 5790.
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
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

}  // namespace
