// Starting and ending experiments, the unit callbacks and the outputs, with
// stand-in units and a real experiment file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

#include "app/engine/EngineDoubles.h"
#include "app/engine/EngineFixture.h"
#include "app/engine/EngineInside.h"
#include "app/engine/ExperimentEngine.h"
#include "app/engine/ExperimentFileReaders.h"
#include "app/engine/RecordedFiles.h"
#include "core/io/FTDI_IOConnection.h"
#include "core/pod/PodCancel.h"
#include "core/pod/PodProcedureRunner.h"
#include "core/pod/PodWatchDogThread.h"
#include "core/util/LogWriter.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/Emulated5730.h"
#include "podsim/EmulatedPodPeer.h"
#include "scoring/ScoreRuleSet.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

using namespace engine_test;
using namespace std::chrono_literals;

namespace {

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
  const std::vector<std::string> tail(calls.end() - 7, calls.end());
  // The motor off first; what it came to is taken once the TTL line is done.
  const std::vector<std::string> expected = {"turn motor off",     "remove annotation callback", "remove listener",
                                             "ask ttl",            "wait for motor off",         "delete deprivation",
                                             "delete acquisition"};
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
  engine_->EndExperiment();
  EXPECT_FALSE(engine_->GetLastRecording()) << "an end that tells of a file never written";
}

// The end tells what the experiment itself wrote, counted by its writer, and
// whether the path still names that file: one removed or moved meanwhile is
// not taken for the file that another run made at the path.
TEST_F(ExperimentEngineTest, TheEndCountsItsOwnRecordsAndTellsAFileThatLeftItsPath) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> meanwhile;
    bool stillAtPath;
  };
  const std::string moved = dir_.File("moved.edf");
  const Case cases[] = {
      {"left alone", [](const std::string&) {}, true},
      {"removed, and another run's file made at the path",
       [](const std::string& path) {
         ASSERT_TRUE(std::filesystem::remove(path));
         EDFFile other;
         ASSERT_TRUE(other.Open(path, true));
       },
       false},
      {"moved", [&](const std::string& path) { std::filesystem::rename(path, moved); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExperimentSetup setup = NewSetup(false);
    ASSERT_TRUE(engine_->NewExperiment(setup).started);
    ASSERT_TRUE(engine_->SetRecording(true));
    FeedFrames(800);
    c.meanwhile(setup.filePath);
    FeedFrames(800 + 200);
    engine_->EndExperiment();
    const std::optional<RecordedFile>& recorded = engine_->GetLastRecording();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->path, setup.filePath);
    EXPECT_EQ(recorded->records, 3);  // two epochs and the partial last one
    EXPECT_EQ(recorded->stillAtPath, c.stillAtPath);
    EXPECT_TRUE(recorded->closed);
  }
  EDFFile kept;
  ASSERT_TRUE(kept.Open(moved, false));
  EXPECT_EQ(kept.GetRecordCount(), 3) << "the moved file holds the records";
}

// Two rigs, or a wrong file name: a second engine started on the file the
// first one records is refused the file, names it, and records nothing; the
// first one's records all stay in the file at the path.
TEST_F(ExperimentEngineTest, ASecondEngineOnTheRecordedFileIsRefusedItAndTheFirstKeepsEveryRecord) {
  ExperimentSetup setup = NewSetup();
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  ASSERT_TRUE(engine_->SetRecording(true));
  FeedFrames(800);

  RecordingView otherView;
  ExperimentEngine other(&otherView, EngineOptions{});
  ExperimentSetup second;
  second.acquisition = std::make_unique<FakeAcquisitionUnit>(std::make_shared<UnitLog>());
  second.filePath = setup.filePath;
  second.epochLength = 2.0;
  const StartResult refused = other.NewExperiment(second);
  EXPECT_FALSE(refused.fileOpen);
  EXPECT_NE(refused.message.find("The experiment file " + setup.filePath), std::string::npos) << refused.message;
  EXPECT_NE(refused.message.find("another recording is writing it"), std::string::npos) << refused.message;
  EXPECT_EQ(refused.message.find(setup.filePath), refused.message.rfind(setup.filePath))
      << "the file named twice: " << refused.message;
  EXPECT_FALSE(other.SetRecording(true));
  other.EndExperiment();

  FeedFrames(800);
  engine_->EndExperiment();
  EDFFile file;
  ASSERT_TRUE(file.Open(setup.filePath, false));
  EXPECT_EQ(file.GetRecordCount(), 2);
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
  // Pulses own the line now: it goes to their idle level once, and no tick
  // sends a level; so it does again when the idle level changes.
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1, 1, 0}));
  engine_->SetTtlPulseSettings(true, false, 200);
  engine_->SetTtlPulseSettings(true, true, 200);
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1, 1, 0, 1}));
}

TEST_F(ExperimentEngineTest, APendingPulseEndsAtItsEndTimeEvenWhenPulsesWereSwitchedOff) {
  ExperimentSetup setup = NewSetup(false);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  engine_->SetTtlPulseSettings(true, true, 300);  // the line goes to the idle level, high
  FeedSleepEpoch();  // the decision changes: the line goes to its active level, low
  ASSERT_EQ(log_->Copy(log_->ttl), (std::vector<int>{1, 0}));
  engine_->SetTtlPulseSettings(false, true, 300);
  EXPECT_FALSE(engine_->EndPulseIfDue());
  Advance(0.299);
  EXPECT_FALSE(engine_->EndPulseIfDue());
  Advance(0.002);
  EXPECT_TRUE(engine_->EndPulseIfDue());
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{1, 0, 1}));  // back to the idle level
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
  ASSERT_EQ(log_->Copy(log_->ttl), (std::vector<int>{1, 0}));
  Advance(0.301);
  EXPECT_TRUE(jex::test::WaitUntil([&] { return log_->Copy(log_->ttl).size() >= 3; })) << "the pulse never ended";
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{1, 0, 1}));
}

// The scoring thread may be held up for a whole pulse width while it sends
// a pulse's level: the pulse still lasts its whole width from then on, and
// the timer cannot end it in between (it waits for the send).
TEST_F(ExperimentEngineTest, APulseLastsItsWidthFromWhenItsLevelWentOut) {
  ExperimentSetup setup = NewSetup(false);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  engine_->SetTtlPulseSettings(true, true, 300);
  acquisition_->SetTtlSendingHook([&](uint8_t level) {
    if (level == 0) Advance(1.0);  // the pulse's start (the line idles high), held up past its width
  });
  FeedSleepEpoch();
  Advance(0.299);
  EXPECT_FALSE(engine_->EndPulseIfDue()) << "the pulse was cut short by the time its start took";
  Advance(0.002);
  EXPECT_TRUE(engine_->EndPulseIfDue());
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{1, 0, 1})) << "the line is back at its idle level";
}

// The next pulse starts while the last one's end is being sent: it waits
// for that send, so its own active level goes out after the idle level and
// it lasts its whole width from then on (it used to be cut short at once by
// the idle level sent after it).
TEST_F(ExperimentEngineTest, APulseStartingWhileTheLastOnesEndGoesOutKeepsItsWidth) {
  ExperimentSetup setup = NewSetup(false);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  engine_->GetRuleSet().SetClock([this] { return Now(); });
  engine_->SetWakeOffDelay(1);  // a hold of one epoch: the decision follows each epoch
  engine_->SetTtlPulseSettings(true, false, 300);
  FeedSleepEpoch();  // the decision goes on: the first pulse
  ASSERT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1}));
  Advance(0.3);

  // The first pulse's end is held in its send, on a thread of its own as
  // the timer's, until the second pulse's start has gone through or found
  // the line busy.
  std::promise<void> endHeld;
  std::future<void> held = endHeld.get_future();
  Gate endGoes;
  std::optional<SteadyTime> activeWentOut;
  acquisition_->SetTtlSendingHook([&](uint8_t level) {
    if (level == 0) {
      endHeld.set_value();
      endGoes.Pass();
    } else {
      activeWentOut = SteadyNow();
    }
  });
  EngineInside::State(*engine_).ttl.SetStartWaitsHookForTesting([&] { endGoes.Open(); });
  std::thread timer([&] { EXPECT_TRUE(engine_->EndPulseIfDue()); });
  held.wait();
  FeedWakeEpoch();  // the decision goes off: the second pulse
  engine_->WaitForScoring();
  endGoes.Open();
  timer.join();
  acquisition_->SetTtlSendingHook(nullptr);

  ASSERT_FALSE(engine_->GetMotorDecision());
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1, 0, 1})) << "the second pulse was cut short";
  const std::optional<SteadyTime> end = EngineInside::State(*engine_).ttl.PulseEnd();
  ASSERT_TRUE(activeWentOut && end);
  EXPECT_TRUE(*end == *activeWentOut + 300ms) << "the second pulse is not due a whole width after it went out";
  Advance(0.299);
  EXPECT_FALSE(engine_->EndPulseIfDue());
  Advance(0.002);
  EXPECT_TRUE(engine_->EndPulseIfDue());
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1, 0, 1, 0}));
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

// "PC Schedule": while an entry keeps the motor on, "Off In:" counts down to
// the entry's end (and that of an "On" entry right after it); while the rules
// decide, to the end of the hold.
TEST_F(ExperimentEngineTest, OffInTellsWhenTheScheduleOrTheHoldSwitchesTheMotorOff) {
  const wxDateTime now(1, wxDateTime::Mar, 2024, 8, 0, 0);
  ScoreRuleSet& rules = engine_->GetRuleSet();
  rules.SetLocalClock([&] { return now; });
  rules.SetClock([this] { return Now(); });
  ScheduleEntryArray schedule;
  schedule.Add(ScheduleEntry(now - wxTimeSpan::Minutes(5), now + wxTimeSpan::Seconds(119), kScheduleOn));
  schedule.Add(ScheduleEntry(now + wxTimeSpan::Seconds(120), now + wxTimeSpan::Seconds(179), kScheduleOn));
  schedule.Add(ScheduleEntry(now + wxTimeSpan::Seconds(180), now + wxTimeSpan::Hours(1), kScheduleUseRules));
  rules.SetSchedule(schedule);
  engine_->SetWakeOffDelay(10);  // a hold of 20 s
  engine_->ApplyMotorMode(kMotorModePcSchedule);
  ExperimentSetup setup = NewSetup();
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  FeedWakeEpoch();
  engine_->WaitForScoring();
  ASSERT_TRUE(engine_->GetMotorDecision()) << "the entry switches the motor on";
  DisplayReadouts shown = engine_->ReadDisplay();
  EXPECT_EQ(shown.motor, "On");
  EXPECT_EQ(shown.rule, "Schedule");
  EXPECT_EQ(shown.reverseCaption, "Off In:");
  EXPECT_EQ(shown.reverseValue, "180 seconds");

  // The rules' turn: a sleep epoch keeps the motor on for the hold.
  const wxDateTime later = now + wxTimeSpan::Minutes(10);
  rules.SetLocalClock([&] { return later; });
  FeedSleepEpoch();
  ASSERT_TRUE(engine_->GetMotorDecision());
  Advance(5.0);
  engine_->ForgetMatchedRule();  // the rules were edited: no rule is shown
  shown = engine_->ReadDisplay();
  EXPECT_EQ(shown.reverseCaption, "Off In:");
  EXPECT_EQ(shown.reverseValue, "15 seconds");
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

// Every way an experiment ends leaves the TTL line at its off level, after
// the last epoch and before the unit goes: a line left active would keep an
// external deprivation device running. With pulses the line starts at
// their idle level, so that the first pulse is an edge.
TEST_F(ExperimentEngineTest, TheTtlLineEndsAtItsOffLevelHoweverTheExperimentEnds) {
  // kNewExperiment: with another unit; kEndThenNew: the same one again, as
  // the window's New Experiment ends the last one before its dialog opens it;
  // kOwnerGone: End on the worker of an owner that went away as the end
  // began (its cancel cuts waits short, never the off level).
  enum class Ending { kEnd, kDestroyed, kNewExperiment, kEndThenNew, kOwnerGone };
  struct Case {
    const char* what;
    bool pulses;
    bool idlesHigh;
    Ending ending;
    bool offLevel;
  };
  const Case cases[] = {
      {"End within a pulse", true, false, Ending::kEnd, false},
      {"End within a pulse, idling high", true, true, Ending::kEnd, true},
      {"End with the level on", false, false, Ending::kEnd, false},
      {"End with the level on, \"TTL Idles High\" checked", false, true, Ending::kEnd, false},
      {"destroyed with the level on", false, false, Ending::kDestroyed, false},
      {"destroyed within a pulse", true, false, Ending::kDestroyed, false},
      {"New Experiment within a pulse", true, false, Ending::kNewExperiment, false},
      {"End within a pulse, then a new experiment on the unit and a tick", true, false, Ending::kEndThenNew, false},
      {"End on the worker of an owner gone, with the level on", false, false, Ending::kOwnerGone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_ = std::make_shared<UnitLog>();
    MakeEngine(false);
    Line().pod().ClearReceived();
    engine_->SetTtlPulseSettings(c.pulses, c.idlesHigh, 1000);
    ExperimentSetup setup = NewSetup(false, true);
    ASSERT_TRUE(engine_->NewExperiment(setup).started);
    FeedSleepEpoch();  // the decision goes on
    if (!c.pulses) engine_->OnDisplayTimer();
    const bool active = c.pulses ? !c.idlesHigh : true;
    ASSERT_EQ(Line().Level(TtlSends()), active);
    if (c.pulses) {
      EXPECT_EQ(log_->Copy(log_->ttl).front(), c.idlesHigh ? 1 : 0) << "no idle level before the pulse";
    }
    switch (c.ending) {
      case Ending::kEnd: engine_->EndExperiment(); break;
      case Ending::kDestroyed: engine_.reset(); break;
      case Ending::kNewExperiment: {
        const size_t sent = TtlSends() + 1;  // and the off level
        ExperimentSetup next = NewSetup(false);
        ASSERT_TRUE(engine_->NewExperiment(next).started);
        EXPECT_EQ(Line().Level(sent), c.offLevel);
        continue;
      }
      case Ending::kEndThenNew: {
        engine_->EndExperiment();
        ExperimentSetup next = NewSetup(false, true);
        ASSERT_TRUE(engine_->NewExperiment(next).started);
        engine_->OnDisplayTimer();
        break;
      }
      case Ending::kOwnerGone: {
        auto worker = std::make_unique<PodProcedureRunner>("experiment");
        std::atomic<bool> ending{false};
        worker->Post([&] {
          ending = true;
          PodPause(static_cast<int>(std::chrono::milliseconds(jex::test::kBeyondTheTestsWait).count()));
          engine_->EndExperiment();
        });
        ASSERT_TRUE(jex::test::WaitUntil([&] { return ending.load(); }));
        worker.reset();  // cancels what it runs and waits for the end
        break;
      }
    }
    EXPECT_EQ(Line().Level(TtlSends()), c.offLevel);
  }
}

// A failed off level is said in the run log.
TEST_F(ExperimentEngineTest, AnOffLevelTheUnitDoesNotTakeIsLogged) {
  jex::test::TempDir logDir;
  const std::string logPath = logDir.File("run.log");
  LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
  ExperimentSetup setup = NewSetup(false, true);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  lineDevice_->GetPacketEngine()->replyTimeout = 100;
  Line().unit->SetSilent(true);
  engine_->EndExperiment();
  LogWriter::Instance().Close();
  const std::string log = jex::test::ReadFileBytes(logPath);
  EXPECT_NE(log.find("The TTL line of the acquisition unit may not be at its off level (0) after the experiment: "
                     "the off level was sent, but the unit did not answer \"GetTTLOut\" within 100 ms."),
            std::string::npos)
      << log;
}

// A reset report that comes while the scoring thread still prepares itself
// (an editor took the rules it prepares as the experiment started) applies
// at once: the first epoch is decided as it is, not overridden afterwards.
TEST_F(ExperimentEngineTest, AResetWhileTheScoringPreparesAppliesAtOnce) {
  engine_->SetTtlPulseSettings(true, false, 100);
  ExperimentSetup setup = NewSetup(false);
  EngineState& state = EngineInside::State(*engine_);
  Gate take;
  std::atomic<bool> taken{false}, marked{false}, reported{false};
  // The editor keeps the rules until the report was applied (the mark it
  // clears first) or put off (the report returned).
  std::thread editor([&] {
    take.Pass();
    cpMutexLocker editing(engine_->GetRuleSet().GetLock());
    taken = true;
    EXPECT_TRUE(jex::test::WaitUntil([&] { return reported || (marked && state.motorDecision.load() == 0); }));
  });
  // The report, once the cycle is there.
  std::thread unit([&] {
    EXPECT_TRUE(jex::test::WaitUntil([&] { return EngineInside::Cycle(*engine_) != nullptr; }));
    state.motorDecision.store(1);
    marked = true;
    acquisition_->Packet(3);
    reported = true;
  });
  // The start clears the decision, lays the epochs out, then makes the cycle:
  // the editor takes the rules in between.
  view_.onLayout = [&] {
    take.Open();
    EXPECT_TRUE(jex::test::WaitUntil([&] { return taken.load(); }));
  };
  EXPECT_TRUE(engine_->NewExperiment(setup).started);
  editor.join();
  unit.join();
  EXPECT_FALSE(engine_->GetMotorDecision());
  FeedSleepEpoch();
  EXPECT_TRUE(engine_->GetMotorDecision()) << "the reset overrode the first epoch";
  FeedSleepEpoch();
  const std::vector<EpochReport> reports = view_.Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[0].decision);
  EXPECT_TRUE(reports[1].decision);
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1})) << "the idle level, then one pulse";
}

// The user chooses "User Set" while an epoch that ended in "Rule Trigger"
// waits to be scored (the epoch before it is held): the user's choice wins
// over the rules', for the decision, the 5790 and the TTL line.
TEST_F(ExperimentEngineTest, UserSetChosenBeforeAnEpochIsDecidedWins) {
  for (bool withUnit : {true, false}) {
    SCOPED_TRACE(withUnit ? "with a 5790" : "the TTL line");
    log_ = std::make_shared<UnitLog>();
    MakeEngine(false);
    {
      std::lock_guard<std::mutex> lock(view_.mutex);
      view_.reports.clear();
    }
    Gate firstScored;
    view_.holdFirst = &firstScored;
    ExperimentSetup setup = NewSetup(withUnit);
    ASSERT_TRUE(engine_->NewExperiment(setup).started);
    engine_->WaitForScoring();  // the scoring thread has prepared itself: the first end does not wait
    // An awake epoch (off), then a sleeping one (the rules would switch on),
    // whose end waits for the first epoch's scoring.
    std::thread packets([&] {
      FeedWakeEpoch();
      FeedSleepEpoch();
    });
    EXPECT_TRUE(jex::test::WaitUntil([&] { return EngineInside::Cycle(*engine_)->GetScoringWaits() == 1; }));
    engine_->ApplyMotorMode(kMotorModeUserSet);
    const size_t motorBefore = log_->Copy(log_->motor).size();
    firstScored.Open();
    packets.join();
    view_.holdFirst = nullptr;
    engine_->OnDisplayTimer();

    EXPECT_FALSE(engine_->GetMotorDecision());
    const std::vector<EpochReport> reports = view_.Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[1].evaluated);
    if (withUnit) {
      EXPECT_EQ(log_->Copy(log_->motor).size(), motorBefore) << "a motor command in \"User Set\"";
      engine_->ApplyMotorMode(kMotorModeRuleTrigger);
      engine_->OnDisplayTimer();
      EXPECT_EQ(log_->Copy(log_->motor).back(), 0);
    } else {
      EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 0})) << "the line left the dip switch's level";
    }
    engine_->EndExperiment();
  }
}

// A pulse ends after its width even when the wall clock is set back
// meanwhile: its end is counted on the steady clock.
TEST_F(ExperimentEngineTest, APulseEndsAfterItsWidthWhenTheWallClockIsSetBack) {
  ExperimentSetup setup = NewSetup(false);
  engine_->SetTtlPulseSettings(true, false, 300);
  ASSERT_TRUE(engine_->NewExperiment(setup).started);
  FeedSleepEpoch();
  ASSERT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1}));
  SetWallClockBy(-3600.0);
  Advance(0.301);
  EXPECT_TRUE(engine_->EndPulseIfDue()) << "the pulse waits for the wall clock to catch up";
  EXPECT_EQ(log_->Copy(log_->ttl), (std::vector<int>{0, 1, 0}));
}

// The unit resets within a pulse and answers late; the pulse ends while the
// watchdog's restore waits for the configuration's answer. The restore then
// sends the level wanted as it stands (the pulse's end), not the one the
// line had when the restore began.
TEST_F(ExperimentEngineTest, TheRestoreAfterAResetSendsTheLevelWantedWhenItSendsIt) {
  constexpr auto kLate = 1500ms;
  ASSERT_NO_FATAL_FAILURE(StartWithinAPulseOnTheLine());
  lineDevice_->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs + static_cast<int>(kLate.count());
  podsim::EmulatedPod& pod = Line().pod();
  const int configurations = pod.CountReceived("SetConfig");
  const int streams = pod.CountReceived("Stream");
  pod.SetReplyDelay(kLate);
  Line().unit->ReportReset();
  ASSERT_TRUE(pod.WaitForReceived("SetConfig", configurations + 1, 30s)) << "no restore";
  Advance(1.001);
  EXPECT_TRUE(engine_->EndPulseIfDue());
  // The restore's last step: everything it sent before has been handled.
  ASSERT_TRUE(pod.WaitForReceived("Stream", streams + 1, 30s));
  EXPECT_FALSE(Line().unit->GetTtlOut()) << "the restore put the pulse's level back";
  EXPECT_FALSE(lineDevice_->GetKeptTTLOut());
}

// The cable is pulled within a pulse, so its end cannot be sent; that end
// is still the level wanted, and the restore after the replug sends it.
TEST_F(ExperimentEngineTest, APulseEndThatCouldNotBeSentIsWhatTheRestoreSends) {
  ASSERT_NO_FATAL_FAILURE(StartWithinAPulseOnTheLine());
  lineDevice_->GetWatchdog()->pingInterval = 50;
  podsim::EmulatedPod& pod = Line().pod();
  const int levels = pod.CountReceived("SetTTLOut");
  Line().usb->Unplug();
  Advance(1.001);
  EXPECT_TRUE(engine_->EndPulseIfDue());
  Line().usb->Replug();
  ASSERT_TRUE(pod.WaitForReceived("SetTTLOut", levels + 1, 30s)) << "no restore after the replug";
  EXPECT_FALSE(Line().unit->GetTtlOut()) << "the restore sent the level the line had before the pulse ended";
}

}  // namespace
