// The engine on the emulated units through the whole device stack: the
// units opened at their working rates, streaming, scoring with rules written
// from the emulator's signal model, the motor decision reaching the 5790
// every 500 ms, a reset of the 5730 mid-run, and the file read back by two
// third-party readers and compared with the emulator's ground truth.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/engine/EngineDoubles.h"
#include "app/engine/ExperimentEngine.h"
#include "app/engine/ExperimentFileReaders.h"
#include "app/engine/PodUnits.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

using namespace engine_test;
using podsim::SleepStage;

namespace {

constexpr double kEpoch = 1.0;  // seconds: the shortest epoch keeps the test short

const std::vector<podsim::SleepBout> kScript = {
    {SleepStage::kWake, 2}, {SleepStage::kNonRem, 3}, {SleepStage::kRem, 2}, {SleepStage::kWake, 3}};
constexpr int kEpochs = 10;

class CollectingView : public RecordingView {
 public:
  // Waits until `count` epochs were scored.
  bool WaitForEpochs(size_t count, std::chrono::seconds timeout) {
    return jex::test::WaitUntil([&] { return Reports().size() >= count; }, timeout);
  }
};

class EngineEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace emulation = jex::ftdi::emulation;
    podsim::Emulated5730::Options options;
    options.seed = 11;
    options.hypnogram = podsim::Hypnogram::Scripted(kScript, kEpoch);
    mouse_ = std::make_shared<podsim::Emulated5730>(options);
    rotor_ = std::make_shared<podsim::Emulated5790>();
    mouseDevice_ = podsim::AddEmulated5730Device(mouse_, "E2E5730");
    rotorDevice_ = podsim::AddEmulated5790Device(rotor_, "E2E5790");
  }
  void TearDown() override {
    jex::ftdi::emulation::RemoveDevice(mouseDevice_);
    jex::ftdi::emulation::RemoveDevice(rotorDevice_);
  }

  jex::test::TempDir dir_;
  std::shared_ptr<podsim::Emulated5730> mouse_;
  std::shared_ptr<podsim::Emulated5790> rotor_;
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> mouseDevice_;
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> rotorDevice_;
};

TEST_F(EngineEndToEndTest, RecordsScoresAndDeprivesThroughAResetAndTheFileReadsBackElsewhere) {
  std::string error;
  ExperimentSetup setup;
  setup.acquisition = OpenAcquisitionUnit("E2E5730", 400, &error);
  ASSERT_TRUE(setup.acquisition) << error;
  setup.deprivation = OpenDeprivationUnit("E2E5790", &error);
  ASSERT_TRUE(setup.deprivation) << error;
  // Opened as the new-experiment dialog opens them, at their working rates.
  EXPECT_EQ(mouseDevice_->GetLineSettings().baudRate, 250000);
  EXPECT_EQ(rotorDevice_->GetLineSettings().baudRate, 19200);

  CollectingView view;
  ExperimentEngine engine(&view);
  engine.SetWakeOffDelay(1);  // the motor follows each epoch
  setup.filePath = dir_.File("mouse.edf");
  setup.animalId = "emulated mouse 11";
  setup.experiment = "end to end";
  setup.epochLength = kEpoch;
  const StartResult started = engine.NewExperiment(setup);
  ASSERT_TRUE(started.started) << started.message;
  ASSERT_TRUE(engine.SetRecording(true));
  const auto begin = std::chrono::steady_clock::now();

  // A TTL input event becomes an annotation of the record being filled.
  ASSERT_TRUE(view.WaitForEpochs(2, std::chrono::seconds(20)));
  mouse_->SendTtlEvent(1);
  // The unit resets in the middle; the watchdog reconnects and restores it.
  ASSERT_TRUE(view.WaitForEpochs(4, std::chrono::seconds(20)));
  mouse_->ReportReset();
  // Meanwhile the 5790's motor follows the decision: on while the mouse sleeps.
  bool motorWasOn = false;
  ASSERT_TRUE(jex::test::WaitUntil(
      [&] {
        motorWasOn = motorWasOn || rotor_->GetMotor().state != 0;
        return view.Reports().size() >= static_cast<size_t>(kEpochs);
      },
      std::chrono::seconds(30)))
      << "recording did not go on after the reset";
  EXPECT_TRUE(motorWasOn);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  engine.EndExperiment();

  // The watchdog reconnected and restored the unit: its configuration and
  // its streaming went out again.
  EXPECT_GE(mouse_->GetPod().CountReceived("SetConfig"), 2);
  EXPECT_GE(mouse_->GetPod().CountReceived("Stream"), 2);

  // The decision reached the 5790 twice a second.
  const int motorCommands = rotor_->GetPod().CountReceived("SetMotorState");
  EXPECT_GE(motorCommands, static_cast<int>(seconds / 0.5) - 2);
  EXPECT_EQ(rotor_->GetMotor().state, 0);  // switched off at the end

  // Our own reader: every complete epoch, then the last partial record.
  EDFFile file;
  ASSERT_TRUE(file.Open(setup.filePath, false));
  const int records = file.GetRecordCount();
  ASSERT_GE(records, kEpochs);
  std::vector<int> scores;
  EDFDataRecord record = file.MakeRecord();
  int64_t previousStamp = 0;
  int ttlAnnotations = 0;
  for (int k = 0; k < records; ++k) {
    ASSERT_TRUE(file.ReadRecord(k, record));
    scores.push_back(record.GetDigital(2, 0));
    edf_annotation_list_t annotations;
    ASSERT_TRUE(record.ReadAnnotations(6, &annotations));
    for (int32_t i = 0; i < annotations.count; ++i) {
      if (annotations.texts[static_cast<size_t>(i)] != "TTL In = 1") continue;
      ++ttlAnnotations;
      // The unit stamps an event with its latest sample, at most one sample
      // before the record that holds the event began.
      EXPECT_GE(annotations.onsets[static_cast<size_t>(i)], -1.0f / 400 - 1e-4f);
      EXPECT_LT(annotations.onsets[static_cast<size_t>(i)], kEpoch);
    }
    int64_t stamp = 0;
    ASSERT_TRUE(GetRecordStartStamp(record, 0, &stamp));
    EXPECT_GE(stamp, previousStamp);
    previousStamp = stamp;
  }
  file.Close();
  EXPECT_EQ(ttlAnnotations, 1);

  ExpectScoresFollowTheMouse(*mouse_->GetHypnogram(), scores, kEpochs);
  ExpectThirdPartyReadersAgree(setup.filePath, scores);
}

}  // namespace
