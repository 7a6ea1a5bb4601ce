// The window's and the engine's timers at their own periods, driven from a
// clock the test moves a second at a time: what a user sees each second of
// an experiment and of a playback.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "app/engine/EngineDoubles.h"
#include "app/engine/EngineInside.h"
#include "app/engine/ExperimentEngine.h"
#include "app/engine/RecordedFiles.h"
#include "app/engine/SimulatedClock.h"
#include "app/gui/DialogTestSupport.h"
#include "app/gui/PlaybackDialog.h"
#include "app/gui/SleepDepFrame.h"
#include "core/widgets/FilePickers.h"
#include "platform/modal/ModalSeam.h"
#include "support/GuiTest.h"
#include "support/TestPaths.h"

namespace {

using namespace dialogtest;
using TimePoint = engine_test::SimulatedClock::TimePoint;

// A window timer fired by the test's clock at the period it was started with.
struct WindowTimer {
  wxTimer* timer;
  std::optional<TimePoint> due;

  void Step(TimePoint now) {
    if (!timer->IsRunning()) {
      due.reset();
      return;
    }
    const std::chrono::milliseconds period(timer->GetInterval());
    if (!due) due = now - std::chrono::milliseconds(1) + period;  // started within the last step
    if (now < *due) return;
    *due += period;
    timer->Notify();
  }
};

class FrameTimersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineOptions options;
    options.timerHost = &clock_;
    frame_ = new SleepDep_wxFrame(options);
    frame_->Show();
    jex::test::PumpEvents();
    timers_ = {{&frame_->GetDisplayTimer(), {}}, {&frame_->GetPlaybackTimer(), {}}};
  }
  void TearDown() override {
    jex::modal::SetShowModalHandler(nullptr);
    if (frame_) frame_->Destroy();
    jex::test::PumpEvents();
  }
  // One second on the test's clock. The toolkit's own timers never fire
  // meanwhile: the test runs no event loop while it moves the clock.
  void OneSecond() {
    clock_.Advance(std::chrono::seconds(1), [this](TimePoint now) {
      for (WindowTimer& timer : timers_) timer.Step(now);
    });
  }
  ExperimentEngine& Engine() { return frame_->GetEngine(); }
  wxString Readout(FrameReadout which) { return frame_->GetWindows().values[which]->GetLabel(); }
  size_t MotorCommands() {
    std::lock_guard<std::mutex> lock(log_->mutex);
    return log_->motor.size();
  }

  engine_test::SimulatedClock clock_;
  std::vector<WindowTimer> timers_;
  jex::test::TempDir dir_;
  std::shared_ptr<engine_test::UnitLog> log_ = std::make_shared<engine_test::UnitLog>();
  SleepDep_wxFrame* frame_ = nullptr;
};

TEST_F(FrameTimersTest, EachSecondTheMotorStateGoesOutTwiceTheCountDownDropsByOneAndPlaybackAdvancesOneSecond) {
  ExperimentSetup setup;
  setup.acquisition = std::make_unique<engine_test::FakeAcquisitionUnit>(log_, 400.0);
  setup.deprivation = std::make_unique<engine_test::FakeDeprivationUnit>(log_);
  setup.filePath = dir_.File("live.edf");
  setup.epochLength = 10.0;
  ASSERT_TRUE(StartAndWait(frame_, setup));
  ASSERT_EQ(clock_.AttachedCount(), 1u) << "the engine's timers keep the test's time";

  // A sleep decision with the 5790's count-down at 10 s.
  EngineState& state = EngineInside::State(Engine());
  state.motorDecision.store(1);
  {
    cpMutexLocker lock(state.decisionMutex);
    state.matchedRule = ScoreRuleMatch{"EEG1 Delta", "", kScoreSleep, false};
  }
  state.reverseCountdown.store(10);
  for (int second = 1; second <= 3; ++second) {
    SCOPED_TRACE(second);
    const size_t sent = MotorCommands();
    OneSecond();
    EXPECT_EQ(MotorCommands(), sent + 2) << "the motor state goes out every 500 ms";
    EXPECT_EQ(state.reverseCountdown.load(), 10 - second);
    EXPECT_EQ(Readout(kReadoutReverse), wxString::Format("%d s", 10 - second)) << "the read-outs follow each second";
  }
  {
    std::lock_guard<std::mutex> lock(log_->mutex);
    EXPECT_EQ(log_->motor.back(), 1);
  }
  EndAndWait(frame_);
  EXPECT_EQ(clock_.AttachedCount(), 0u);

  // Playback of 10 s records: one second of it each second.
  const std::string played = dir_.File("played.edf");
  engine_test::WriteExperimentFile(played, 400.0, 10.0, {1, 2}, [](int, int, int) { return 1.0; });
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    auto* dialog = dynamic_cast<PlaybackDialog*>(shown);
    if (!dialog) return wxID_CANCEL;
    dialog->GetDataFileCtrlForTesting()->SetValue(wxString::FromUTF8(played));
    SetChecked(dialog->GetUseVideoBoxForTesting(), false);
    Click(OwnChild(dialog, wxID_OK));
    return dialog->GetReturnCode();
  });
  frame_->PlayBackExperiment();
  ASSERT_TRUE(frame_->IsPlaybackLoaded());
  const ExperimentPlayback& playback = frame_->GetPlayback();
  auto played_ms = [&] { return playback.GetRecord() * 10000 + playback.GetPositionMs(); };
  for (int second = 1; second <= 3; ++second) {
    const int before = played_ms();
    OneSecond();
    EXPECT_EQ(played_ms() - before, 1000) << "second " << second;
  }
}

}  // namespace
