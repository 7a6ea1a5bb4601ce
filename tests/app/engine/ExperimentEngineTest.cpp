// Starting and ending experiments, the unit callbacks and the outputs, with
// stand-in units and a real experiment file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/engine/EngineDoubles.h"
#include "app/engine/EngineInside.h"
#include "app/engine/ExperimentEngine.h"
#include "app/engine/ExperimentFileReaders.h"
#include "app/engine/RecordedFiles.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

using namespace engine_test;

namespace {

class ExperimentEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeEngine(false); }

  void MakeEngine(bool internalTimers, int tickPeriodMs = 10) {
    engine_.reset();
    EngineOptions options;
    options.internalTimers = internalTimers;
    options.displayPeriodMs = tickPeriodMs;
    options.countdownPeriodMs = tickPeriodMs;
    options.clock = [this] { return Now(); };
    engine_ = std::make_unique<ExperimentEngine>(&view_, options);
  }

  cpHighTime Now() {
    std::lock_guard<std::mutex> lock(clockMutex_);
    return now_;
  }
  void Advance(double seconds) {
    std::lock_guard<std::mutex> lock(clockMutex_);
    now_ = now_ + seconds;
  }

  // A setup with both units, 2 s epochs at 400 Hz; `acquisition_` and
  // `deprivation_` point at the units until the engine deletes them.
  ExperimentSetup NewSetup(bool withDeprivation = true) {
    ExperimentSetup setup;
    auto acquisition = std::make_unique<FakeAcquisitionUnit>(log_);
    acquisition_ = acquisition.get();
    setup.acquisition = std::move(acquisition);
    if (withDeprivation) {
      auto deprivation = std::make_unique<FakeDeprivationUnit>(log_);
      deprivation_ = deprivation.get();
      setup.deprivation = std::move(deprivation);
    }
    setup.filePath = dir_.File("experiment.edf");
    setup.animalId = "mouse 7";
    setup.experiment = "light phase";
    setup.epochLength = 2.0;
    return setup;
  }

  // Both return once the epochs that ended are scored.
  void FeedFrames(int frames, double value = 0.5) {
    for (int j = 0; j < frames; ++j) acquisition_->FeedFrame({value, value, value});
    engine_->WaitForScoring();
  }
  // One sleep-like epoch: 15 uV delta on the EEGs, a quiet EMG.
  void FeedSleepEpoch() {
    for (int j = 0; j < 800; ++j) {
      if (j == 799) Advance(2.0);
      acquisition_->FeedFrame({Sine(15.0, 2.0, j, 400.0), Sine(15.0, 2.0, j, 400.0), Sine(2.0, 80.0, j, 400.0)});
    }
    engine_->WaitForScoring();
  }

  // An awake epoch: the same delta, a busy EMG.
  void FeedWakeEpoch() {
    for (int j = 0; j < 800; ++j) {
      if (j == 799) Advance(2.0);
      acquisition_->FeedFrame({Sine(15.0, 2.0, j, 400.0), Sine(15.0, 2.0, j, 400.0), Sine(200.0, 80.0, j, 400.0)});
    }
  }

  jex::test::TempDir dir_;
  std::shared_ptr<UnitLog> log_ = std::make_shared<UnitLog>();
  RecordingView view_;
  std::mutex clockMutex_;
  cpHighTime now_{1700000000, 0.0};
  std::unique_ptr<ExperimentEngine> engine_;
  FakeAcquisitionUnit* acquisition_ = nullptr;
  FakeDeprivationUnit* deprivation_ = nullptr;
};

TEST_F(ExperimentEngineTest, RefusedSetupsKeepTheirUnitsAndCreateNothing) {
  struct Case {
    const char* what;
    std::function<void(ExperimentSetup&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"no unit", [](ExperimentSetup& s) { s.acquisition.reset(); }, "No Acquisition Device Selected"},
      {"zero epoch", [](ExperimentSetup& s) { s.epochLength = 0.0; }, "epoch length"},
      {"huge epoch", [](ExperimentSetup& s) { s.epochLength = 1e300; }, "epoch length"},
      {"mixed rates", [this](ExperimentSetup&) { acquisition_->SetRate(2, 1000.0); }, "different sample rates"},
  };
  for (const Case& c : cases) {
    ExperimentSetup setup = NewSetup();
    c.spoil(setup);
    const StartResult result = engine_->NewExperiment(setup);
    EXPECT_FALSE(result.started) << c.what;
    EXPECT_NE(result.message.find(c.message), std::string::npos) << c.what << ": " << result.message;
    EXPECT_TRUE(setup.deprivation != nullptr) << c.what;
    EXPECT_FALSE(engine_->IsRunning());
    EXPECT_FALSE(std::filesystem::exists(setup.filePath)) << c.what;
  }
}

TEST_F(ExperimentEngineTest, NewExperimentCreatesTheFileAndWiresTheUnitsInOrder) {
  ExperimentSetup setup = NewSetup();
  const StartResult result = engine_->NewExperiment(setup);
  ASSERT_TRUE(result.started) << result.message;
  EXPECT_TRUE(result.fileOpen);
  EXPECT_EQ(result.serialNumber, 4711u);
  EXPECT_FALSE(setup.acquisition || setup.deprivation);  // the engine owns them now

  const EDFFile& file = engine_->GetExperimentFile();
  ASSERT_EQ(file.GetSignalCount(), 7);
  const int samples[] = {4, 1, 1, 800, 800, 800, 400};
  const char* labels[] = {"StartTime", "Gain", "Score", "EEG1", "EEG2", "EMG", "EDF Annotations"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(file.GetSignal(i).GetSamplesPerRecord(), samples[i]);
    EXPECT_EQ(file.GetSignal(i).GetLabel(), labels[i]);
    EXPECT_EQ(file.GetSignal(i).GetTransducer(), "1740");
  }
  EXPECT_FLOAT_EQ(file.GetRecordDuration(), 2.0f);
  EXPECT_EQ(file.GetPatientId(), "mouse 7");
  EXPECT_EQ(file.GetRecordingId(), "light phase");
  // The header is on disk from the start: a program killed before the first
  // record leaves a valid file with no records.
  EDFFile onDisk;
  ASSERT_TRUE(onDisk.Open(dir_.File("experiment.edf"), false)) << onDisk.GetLastError();
  EXPECT_EQ(onDisk.GetRecordCount(), 0);
  EXPECT_EQ(onDisk.GetSignalCount(), 7);
  EXPECT_EQ(onDisk.GetPatientId(), "mouse 7");
  EXPECT_EQ(std::filesystem::file_size(dir_.File("experiment.edf")), 256u * 8);

  const std::vector<std::string> calls = log_->Copy(log_->calls);
  const std::vector<std::string> expected = {"packet callback", "annotation callback", "listener", "stream on",
                                             "get motor direction"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(log_->Copy(log_->modes), (std::vector<int>{1, 1}));  // PC control for "Rule Trigger"
  EXPECT_TRUE(view_.unitAttached);
  EXPECT_EQ(engine_->GetRuleSet().GetHoldTime().GetSeconds(), 12);  // 6 epochs of 2 s
}

TEST_F(ExperimentEngineTest, EndWritesThePartialRecordWhileRecordingAndReleasesInOrder) {
  ExperimentSetup setup = NewSetup();
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  ASSERT_TRUE(engine_->SetRecording(true));
  FeedFrames(800 + 200);
  engine_->EndExperiment();
  EXPECT_FALSE(engine_->IsRunning());
  EXPECT_FALSE(engine_->GetExperimentFile().IsOpen());
  EXPECT_FALSE(engine_->IsRecording());

  const std::vector<std::string> calls = log_->Copy(log_->calls);
  const std::vector<std::string> tail(calls.end() - 5, calls.end());
  const std::vector<std::string> expected = {"turn motor off", "delete deprivation", "remove annotation callback",
                                             "remove listener", "delete acquisition"};
  EXPECT_EQ(tail, expected);

  EDFFile file;
  ASSERT_TRUE(file.Open(dir_.File("experiment.edf"), false));
  ASSERT_EQ(file.GetRecordCount(), 2);
  EDFDataRecord last = file.MakeRecord();
  ASSERT_TRUE(file.ReadRecord(1, last));
  EXPECT_EQ(last.GetDigital(2, 0), 255);
  EXPECT_NEAR(last.GetPhysical(3, 199), 0.5, 0.05);
  EXPECT_EQ(last.GetDigital(3, 200), 0);
}

// End lets the scoring of the epochs that ended finish before it writes
// the last, partial record: the records stay in their order.
TEST_F(ExperimentEngineTest, EndWaitsForTheScoringBeforeThePartialRecord) {
  ExperimentSetup setup = NewSetup(false);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  ASSERT_TRUE(engine_->SetRecording(true));
  // The first epoch's decision is held until End has begun to let the unit go.
  auto ending = [&] {
    const std::vector<std::string> calls = log_->Copy(log_->calls);
    return std::find(calls.begin(), calls.end(), "remove listener") != calls.end();
  };
  engine_->GetRuleSet().SetClock([&] {
    jex::test::WaitUntil(ending, std::chrono::seconds(30));
    return Now();
  });
  for (int j = 0; j < 800 + 200; ++j)
    acquisition_->FeedFrame({Sine(15.0, 2.0, j, 400.0), Sine(15.0, 2.0, j, 400.0), Sine(2.0, 80.0, j, 400.0)});
  engine_->EndExperiment();

  EXPECT_EQ(view_.Reports().size(), 1u);
  EDFFile file;
  ASSERT_TRUE(file.Open(dir_.File("experiment.edf"), false));
  ASSERT_EQ(file.GetRecordCount(), 2);
  EDFDataRecord record = file.MakeRecord();
  ASSERT_TRUE(file.ReadRecord(0, record));
  EXPECT_EQ(record.GetDigital(2, 0), kScoreSleep);
  EXPECT_NE(record.GetDigital(3, 799), 0);
  ASSERT_TRUE(file.ReadRecord(1, record));
  EXPECT_EQ(record.GetDigital(2, 0), 255);
  EXPECT_EQ(record.GetDigital(3, 200), 0);
}

// Asked for two epochs, the file holds those two and nothing after them.
// Readers place every sample from the header's start: it is the first
// record's time, not the time the file was made.
TEST_F(ExperimentEngineTest, TheHeaderStartsAtTheFirstRecordAndThirdPartyReadersAgree) {
  const TimeZoneUtc utc;
  ExperimentSetup setup = NewSetup(false);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  const int64_t made = engine_->GetExperimentFile().GetStartTime();
  ASSERT_TRUE(engine_->SetRecording(true));
  // Recording is on, but killed now the file has no record: it keeps the time it was made.
  EDFFile early;
  ASSERT_TRUE(early.Open(dir_.File("experiment.edf"), false));
  EXPECT_EQ(early.GetStartTime(), made);
  early.Close();

  acquisition_->Annotate("TTL In = 1", now_ + 0.5);
  FeedFrames(800 + 100);
  engine_->EndExperiment();
  const int64_t first = FirstRecordStamp(dir_.File("experiment.edf"));
  EXPECT_EQ(first, now_.GetSeconds());  // the engine's clock, not the wall clock the file was made by
  EDFFile file;
  ASSERT_TRUE(file.Open(dir_.File("experiment.edf"), false));
  EXPECT_EQ(file.GetStartTime(), first);
  EXPECT_EQ(file.GetRecordCount(), 2);

  const std::vector<std::string> mne = ReadStartWithMne(dir_.File("experiment.edf"));
  if (!mne.empty()) {
    EXPECT_EQ(mne[0], std::to_string(first));
    // The first record's annotation where its stamp puts it.
    EXPECT_NE(std::find(mne.begin(), mne.end(), "0.500 TTL In = 1"), mne.end()) << ::testing::PrintToString(mne);
  }
}

TEST_F(ExperimentEngineTest, RecordingEndsWithTheLastEpochAskedFor) {
  ExperimentSetup setup = NewSetup(false);
  setup.recordEpochs = 2;
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  ASSERT_TRUE(engine_->SetRecording(true));
  FeedFrames(800);
  EXPECT_TRUE(engine_->IsRecording());
  FeedFrames(800 + 800 + 300);
  EXPECT_FALSE(engine_->IsRecording());
  engine_->EndExperiment();
  EDFFile file;
  ASSERT_TRUE(file.Open(dir_.File("experiment.edf"), false));
  EXPECT_EQ(file.GetRecordCount(), 2);
  EXPECT_EQ(view_.Reports().size(), 3u);
}

TEST_F(ExperimentEngineTest, NoLastRecordWithoutRecordingAndEndingTwiceIsHarmless) {
  ExperimentSetup setup = NewSetup(false);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  FeedFrames(1200);
  engine_->EndExperiment();
  engine_->EndExperiment();
  EDFFile file;
  ASSERT_TRUE(file.Open(dir_.File("experiment.edf"), false));
  EXPECT_EQ(file.GetRecordCount(), 0);
  EXPECT_EQ(file.GetSignalCount(), 7);
}

TEST_F(ExperimentEngineTest, AFileThatCannotBeMadeStillRunsTheExperimentWithoutRecording) {
  ExperimentSetup setup = NewSetup();
  setup.filePath = dir_.File("missing-folder/experiment.edf");
  const StartResult result = engine_->NewExperiment(setup);
  ASSERT_TRUE(result.started);
  EXPECT_FALSE(result.fileOpen);
  EXPECT_NE(result.message.find("nothing will be recorded"), std::string::npos);
  EXPECT_EQ(view_.problems.size(), 1u);
  EXPECT_FALSE(engine_->SetRecording(true));
  FeedSleepEpoch();  // the epochs still decide
  EXPECT_TRUE(engine_->GetMotorDecision());
}

TEST_F(ExperimentEngineTest, ResetReportSwitchesTheDecisionOffAndShowsNoSignal) {
  ExperimentSetup setup = NewSetup();
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  FeedSleepEpoch();
  ASSERT_TRUE(engine_->GetMotorDecision());
  acquisition_->Packet(7);  // anything else is ignored
  EXPECT_TRUE(engine_->GetMotorDecision());
  acquisition_->Packet(3);
  EXPECT_FALSE(engine_->GetMotorDecision());
  EXPECT_EQ(engine_->ReadDisplay().rule.rfind("No Signal - ", 0), 0u);
}

TEST_F(ExperimentEngineTest, ReverseReportSetsTheCountDownWhichStopsAtZero) {
  ExperimentSetup setup = NewSetup();
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  deprivation_->Report(143, "2");
  EXPECT_EQ(engine_->GetReverseCountdown(), 2);
  deprivation_->Report(200, "9");
  for (int i = 0; i < 3; ++i) engine_->OnCountdownTimer();
  EXPECT_EQ(engine_->GetReverseCountdown(), 0);
}

TEST_F(ExperimentEngineTest, EveryDisplayTickSendsTheDecisionToTheDeprivationUnit) {
  MakeEngine(true);
  ExperimentSetup setup = NewSetup();
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  FeedSleepEpoch();
  // Ticks before the epoch was scored sent 0; the scored decision goes out
  // at the next tick, and again at every tick after it.
  ASSERT_TRUE(jex::test::WaitUntil([&] {
    const std::vector<int> motor = log_->Copy(log_->motor);
    return !motor.empty() && motor.back() == 1;
  }));
  const size_t first = log_->Copy(log_->motor).size() - 1;
  ASSERT_TRUE(jex::test::WaitUntil([&] { return log_->Copy(log_->motor).size() >= first + 3; }));
  const std::vector<int> motor = log_->Copy(log_->motor);
  EXPECT_EQ(std::vector<int>(motor.begin() + static_cast<long>(first), motor.end()),
            std::vector<int>(motor.size() - first, 1));
  EXPECT_TRUE(log_->Copy(log_->ttl).empty());  // a unit is attached: the TTL line is left alone
}

TEST_F(ExperimentEngineTest, UserSetHandsTheUnitToItsPanelAndSendsNothing) {
  ExperimentSetup setup = NewSetup();
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  engine_->ApplyMotorMode(kMotorModeUserSet);
  const std::vector<int> modes = log_->Copy(log_->modes);
  ASSERT_GE(modes.size(), 2u);
  EXPECT_EQ(modes[modes.size() - 2], 1);
  EXPECT_EQ(modes.back(), 0);
  EXPECT_TRUE(view_.panelControls);
  engine_->OnDisplayTimer();
  EXPECT_TRUE(log_->Copy(log_->motor).empty());
  EXPECT_FALSE(engine_->GetRuleSet().IsEnabled());
  engine_->ApplyMotorMode(99);  // not a mode
  EXPECT_EQ(engine_->GetMotorMode(), kMotorModeUserSet);
}

TEST_F(ExperimentEngineTest, WithoutADeprivationUnitTheTtlLineFollowsTheDecisionAsALevel) {
  ExperimentSetup setup = NewSetup(false);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  EXPECT_FALSE(view_.unitAttached);
  engine_->ApplyMotorMode(kMotorModeUserSet);
  engine_->SetDipSwitch(true);
  engine_->OnDisplayTimer();
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1, 1}));  // mode change, switch, tick
  engine_->SetTtlPulseSettings(true, false, 100);
  engine_->OnDisplayTimer();
  EXPECT_EQ(log_->Copy(log_->ttl).size(), 3u);  // pulses own the line now
}

TEST_F(ExperimentEngineTest, APendingPulseEndsAtItsEndTimeEvenWhenPulsesWereSwitchedOff) {
  ExperimentSetup setup = NewSetup(false);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  engine_->SetTtlPulseSettings(true, true, 300);
  FeedSleepEpoch();  // the decision changes: the line goes to its active level, low
  ASSERT_EQ(log_->Copy(log_->ttl), std::vector<int>{0});
  engine_->SetTtlPulseSettings(false, true, 300);
  EXPECT_FALSE(engine_->EndPulseIfDue());
  Advance(0.299);
  EXPECT_FALSE(engine_->EndPulseIfDue());
  Advance(0.002);
  EXPECT_TRUE(engine_->EndPulseIfDue());
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1}));  // back to the idle level
  EXPECT_FALSE(engine_->EndPulseIfDue());
}

// The timer thread ends a pulse woken by its start: with its ticks far
// further apart than the test waits, nothing else wakes it within the wait.
TEST_F(ExperimentEngineTest, TheTimerThreadEndsAPulseItWasWokenFor) {
  MakeEngine(true, static_cast<int>(jex::test::kBeyondTheTestsWait / std::chrono::milliseconds(1)));
  ExperimentSetup setup = NewSetup(false);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  engine_->SetTtlPulseSettings(true, true, 300);
  // The pulse starts while the thread sleeps towards its next tick.
  ASSERT_TRUE(
      jex::test::WaitUntil([&] { return EngineInside::TimerSleep(*engine_) > jex::test::kWaitTimeout; }));
  FeedSleepEpoch();
  ASSERT_EQ(log_->Copy(log_->ttl), std::vector<int>{0});
  Advance(0.301);
  EXPECT_TRUE(jex::test::WaitUntil([&] { return log_->Copy(log_->ttl).size() >= 2; })) << "the pulse never ended";
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1}));
}

// The scoring thread may be held up for a whole pulse width right as it
// starts a pulse; the timer thread, running then, must not end that pulse
// before its level went out: the line would stay at the active level.
TEST_F(ExperimentEngineTest, APulseIsEndedOnlyAfterItsLevelWentOut) {
  ExperimentSetup setup = NewSetup(false);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  engine_->SetTtlPulseSettings(true, true, 300);
  std::vector<bool> endedWhileSending;
  acquisition_->SetTtlSendingHook([&](uint8_t level) {
    if (level != 0) return;  // the pulse's start (the line idles high)
    Advance(1.0);            // the scoring thread held up past the pulse's width
    endedWhileSending.push_back(engine_->EndPulseIfDue());
  });
  FeedSleepEpoch();
  EXPECT_EQ(endedWhileSending, std::vector<bool>{false}) << "a pulse ended before its start went out";
  Advance(0.301);
  EXPECT_TRUE(engine_->EndPulseIfDue());
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1})) << "the line is back at its idle level";
}

TEST_F(ExperimentEngineTest, ReadOutsNameTheRuleTheScoreAndTheHold) {
  ExperimentSetup setup = NewSetup();
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  DisplayReadouts shown = engine_->ReadDisplay();
  EXPECT_EQ(shown.motor, "Off");
  EXPECT_EQ(shown.score, "unscored");
  EXPECT_EQ(shown.rule, "Default");
  deprivation_->Report(143, "17");
  FeedSleepEpoch();
  shown = engine_->ReadDisplay();
  EXPECT_EQ(shown.motor, "On");
  EXPECT_EQ(shown.score, "sleep");
  EXPECT_EQ(shown.rule.rfind("EEG2 Delta - ", 0), 0u) << shown.rule;
  EXPECT_EQ(shown.reverseCaption, "Reverse:");
  EXPECT_EQ(shown.reverseValue, "17 s");
}

// A played-back experiment's recorded scores reach the deprivation unit as
// the rules' decisions would, tick by tick, and the playback starts Off.
TEST_F(ExperimentEngineTest, PlaybackTicksCarryTheRecordedScoresToTheDeprivationUnit) {
  const std::string path = dir_.File("played.edf");
  WriteExperimentFile(path, 400.0, 1.0, {6, 1}, [](int, int, int) { return 0.0; });
  std::string message;
  ASSERT_TRUE(engine_->OpenPlayback(path, &message)) << message;
  engine_->AttachDeprivationUnit(std::make_unique<FakeDeprivationUnit>(log_));
  engine_->SetPlaybackDecision(false);
  EXPECT_EQ(log_->Copy(log_->motor), std::vector<int>{0});
  const auto tick = [&] { return engine_->PlaybackTick([](int, double, double) {}, [] {}); };
  std::vector<int> sent = {0};
  for (int t = 0; t < 8; ++t) {
    const PlaybackStep step = tick();
    const bool asleep = step.record == 0;  // "sleep", then "wake"
    EXPECT_EQ(step.motorOn, asleep) << t;
    EXPECT_EQ(engine_->GetMotorDecision(), asleep) << t;
    sent.push_back(asleep ? 1 : 0);
  }
  EXPECT_EQ(log_->Copy(log_->motor), sent);
  engine_->ClosePlayback();
  EXPECT_FALSE(engine_->GetPlayback().IsOpen());
}

TEST_F(ExperimentEngineTest, TheNextExperimentStartsWithTheMotorOffAndNoHoldLeft) {
  engine_->SetWakeOffDelay(100);  // a hold of 200 s at 2 s epochs
  ExperimentSetup first = NewSetup();
  ASSERT_TRUE(engine_->NewExperiment(first).started);
  deprivation_->Report(143, "9");
  FeedSleepEpoch();
  engine_->OnDisplayTimer();
  ASSERT_EQ(log_->Copy(log_->motor).back(), 1);
  engine_->EndExperiment();

  // A new unit: its first tick is Off, and so is every read-out.
  log_ = std::make_shared<UnitLog>();
  ExperimentSetup second = NewSetup();
  ASSERT_TRUE(engine_->NewExperiment(second).started);
  engine_->OnDisplayTimer();
  EXPECT_EQ(log_->Copy(log_->motor), std::vector<int>{0});
  const DisplayReadouts shown = engine_->ReadDisplay();
  EXPECT_EQ(shown.motor, "Off");
  EXPECT_EQ(shown.score, "unscored");
  EXPECT_EQ(shown.rule, "Default");
  EXPECT_EQ(shown.reverseValue, "");
  EXPECT_EQ(engine_->GetReverseCountdown(), 0);
  // An awake first epoch well within the old hold: the old sleep no longer counts.
  FeedWakeEpoch();
  EXPECT_FALSE(engine_->GetMotorDecision());
  engine_->OnDisplayTimer();
  EXPECT_EQ(log_->Copy(log_->motor).back(), 0);
}

TEST_F(ExperimentEngineTest, UserSetShowsWhatTheUnitWasToldNotTheLastDecision) {
  ExperimentSetup setup = NewSetup();
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  FeedSleepEpoch();
  engine_->OnDisplayTimer();  // the unit is told On
  engine_->ApplyMotorMode(kMotorModeUserSet);
  EXPECT_EQ(engine_->ReadDisplay().motor, "On");
  deprivation_->TellMotor(false);  // "Turn Off" on the unit's panel
  EXPECT_TRUE(engine_->GetMotorDecision());
  EXPECT_EQ(engine_->ReadDisplay().motor, "Off");
  engine_->ApplyMotorMode(kMotorModeRuleTrigger);
  EXPECT_EQ(engine_->ReadDisplay().motor, "On");
}

TEST_F(ExperimentEngineTest, EndingWhileTheUnitStreamsNeverDeadlocks) {
  MakeEngine(true);
  for (int run = 0; run < 20; ++run) {
    ExperimentSetup setup = NewSetup();
    setup.epochLength = 1.0;
    ASSERT_TRUE(engine_->NewExperiment(setup).started);
    ASSERT_TRUE(engine_->SetRecording(true));
    acquisition_->StartFeeding([](long n) { return Sine(50.0, 3.0, n / 3, 400.0); });
    std::atomic<bool> painting{true};
    std::thread gui([&] {
      while (painting) {
        cpMutexLocker locker(EngineInside::State(*engine_).bufferMutex);
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(run % 5));
    engine_->EndExperiment();
    painting = false;
    gui.join();
    EXPECT_TRUE(log_->acquisitionDeleted);
    log_->acquisitionDeleted = false;
  }
}

}  // namespace
