// The engine on the emulated units through the whole device stack: the
// units opened at their working rates, streaming, scoring with rules written
// from the emulator's signal model, the motor decision reaching the 5790
// every 500 ms, a reset of the 5730 mid-run, and the file read back by two
// third-party readers and compared with the emulator's ground truth.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "app/engine/EngineDoubles.h"
#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "demo/EmulatedMouseRules.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

#ifdef JEX_HAVE_EDFLIB
#include <edflib.h>
#endif

using namespace engine_test;
using podsim::SleepStage;

namespace {

constexpr double kEpoch = 1.0;  // seconds: the shortest epoch keeps the test short

// Each stage's first epoch mixes it with the one before (a 1 s ramp); the
// comparison leaves those out.
const std::vector<podsim::SleepBout> kScript = {
    {SleepStage::kWake, 2}, {SleepStage::kNonRem, 3}, {SleepStage::kRem, 2}, {SleepStage::kWake, 3}};
constexpr int kEpochs = 10;

bool IsSleep(int score) { return score == kScoreNonRem || score == kScoreRem || score == kScoreSleep; }

// Runs a command and gives its output lines; exit status in *status.
std::vector<std::string> RunLines(const std::string& command, int* status) {
  std::vector<std::string> lines;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return lines;
  }
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  const int result = pclose(pipe);
  *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return lines;
}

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
  demo::ApplyEmulatedMouseRules(engine.GetRuleSet());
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

  // Sleep against wake, epoch by epoch, leaving out the mixed first epoch of each stage.
  const std::shared_ptr<podsim::Hypnogram> truth = mouse_->GetHypnogram();
  int compared = 0;
  for (int k = 1; k < kEpochs; ++k) {
    if (truth->BoutOfEpoch(static_cast<uint64_t>(k)).firstEpoch == static_cast<uint64_t>(k)) continue;
    const bool asleep = truth->StageOfEpoch(static_cast<uint64_t>(k)) != SleepStage::kWake;
    EXPECT_EQ(IsSleep(scores[static_cast<size_t>(k)]), asleep)
        << "epoch " << k << " scored " << scores[static_cast<size_t>(k)] << ", truly "
        << podsim::SleepStageName(truth->StageOfEpoch(static_cast<uint64_t>(k)));
    ++compared;
  }
  EXPECT_GE(compared, 5);

  // MNE sees the same scores.
  int status = 0;
  const std::vector<std::string> mne =
      RunLines("/usr/bin/python3 '" + jex::test::SourceDir() + "/tests/app/engine/read_score_with_mne.py' '" +
                   setup.filePath + "'",
               &status);
  if (status == 77 || access("/usr/bin/python3", X_OK) != 0) {
    std::printf("MNE not checked: %s\n", mne.empty() ? "no python3" : mne.front().c_str());
  } else {
    ASSERT_EQ(status, 0) << (mne.empty() ? "" : mne.back());
    ASSERT_EQ(mne.size(), scores.size());
    for (size_t k = 0; k < scores.size(); ++k) EXPECT_EQ(std::stoi(mne[k]), scores[k]) << "record " << k;
  }

#ifdef JEX_HAVE_EDFLIB
  // EDFlib, a strict reader, accepts the header and the size and reads the same.
  edf_hdr_struct header{};
  ASSERT_EQ(edfopen_file_readonly(setup.filePath.c_str(), &header, EDFLIB_DO_NOT_READ_ANNOTATIONS), 0)
      << "EDFlib refused the file: " << header.filetype;
  EXPECT_EQ(header.edfsignals, 7);
  EXPECT_EQ(header.datarecords_in_file, records);
  std::vector<int> digital(static_cast<size_t>(records));
  ASSERT_EQ(edfread_digital_samples(header.handle, 2, records, digital.data()), records);
  for (int k = 0; k < records; ++k) EXPECT_EQ(digital[static_cast<size_t>(k)], scores[static_cast<size_t>(k)]);
  edfclose_file(header.handle);
#endif
}

}  // namespace
