// The epoch cycle fed sample by sample, with a stand-in writer and unit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/engine/EngineDoubles.h"
#include "app/engine/EpochCycle.h"
#include "core/util/LogWriter.h"
#include "scoring/ScheduleEntry.h"
#include "storage/edf/ExperimentSignalSet.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

using namespace engine_test;

namespace {

class EpochCycleTest : public ::testing::Test {
 protected:
  // A cycle over the layout of a real experiment file at `rate` Hz with
  // `length` s epochs, on a clock the test moves.
  void Make(double rate, double length) {
    ASSERT_TRUE(file_.Open(dir_.File("layout.edf"), true));
    ASSERT_TRUE(file_.SetRecordDuration(length));
    ExperimentSignalLayout signals;
    ASSERT_TRUE(ExperimentSignalSet(file_, "1740", FileChannels(rate), &signals));
    layout_.channelCount = 3;
    layout_.samplesPerEpoch = signals.channel_samples[0];
    layout_.samplePeriod = 1.0 / rate;
    layout_.epochLength = length;
    layout_.signals = signals;
    ApplyDefaultRules(state_.rules, kDefaultWakeOffDelay, length);
    state_.rules.SetClock([this] { return now_; });
    cycle_ = std::make_unique<EpochCycle>(state_, layout_, file_.MakeRecord(), &writer_, &unit_, &view_,
                                          [this] { return now_; }, [this] { return steady_; });
  }

  // A cycle of 2 s epochs at 400 Hz, recording, in the "PC Schedule" mode.
  void MakeRecordingOnTheSchedule() {
    Make(400.0, 2.0);
    state_.recording = true;
    state_.motorMode = kMotorModePcSchedule;
    state_.rules.SetUseSchedule(true);
  }

  // One epoch of frames; value(channel, sample) gives each sample. The
  // clock reaches the epoch's end with its last frame; returns once the
  // epoch is scored.
  template <typename F>
  void FeedEpoch(F value) {
    for (int j = 0; j < layout_.samplesPerEpoch; ++j) {
      if (j == layout_.samplesPerEpoch - 1) now_ = now_ + layout_.epochLength;
      for (int c = 0; c < 3; ++c) cycle_->OnSample(value(c, j));
    }
    cycle_->WaitForScoring();
  }
  void FeedFlatEpoch() {
    FeedEpoch([&](int, int j) { return Sine(0.5, 10.0, j, 1.0 / layout_.samplePeriod); });
  }

  jex::test::TempDir dir_;
  EDFFile file_;
  EpochLayout layout_;
  EngineState state_;
  std::shared_ptr<UnitLog> log_ = std::make_shared<UnitLog>();
  FakeAcquisitionUnit unit_{log_};
  FakeRecordWriter writer_;
  RecordingView view_;
  cpHighTime now_{1700000000, 0.25};
  std::chrono::steady_clock::time_point steady_{std::chrono::hours(1)};  // stands still: the pulses' clock
  const wxDateTime noon{17, wxDateTime::Mar, 2010, 12, 0, 0};  // the schedule tests' day
  std::unique_ptr<EpochCycle> cycle_;
};

// Each channel's sample j of epoch k, distinct and inside the 5730's range.
double Tagged(int epoch, int channel, int j) { return (channel - 1) * 150.0 + (j % 200) * 0.25 + epoch * 10.0; }

TEST_F(EpochCycleTest, EveryRecordHoldsExactlyItsOwnEpochRoutedByArrivalOrder) {
  Make(400.0, 10.0);
  ASSERT_EQ(layout_.samplesPerEpoch, 4000);
  state_.recording = true;
  for (int k = 0; k < 3; ++k) FeedEpoch([k](int c, int j) { return Tagged(k, c, j); });
  // Half an epoch more is not a record.
  for (int j = 0; j < 2000 * 3; ++j) cycle_->OnSample(0.0);
  cycle_->WaitForScoring();

  ASSERT_EQ(writer_.records.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const EDFDataRecord& record = writer_.records[static_cast<size_t>(k)];
    for (int c = 0; c < 3; ++c) {
      const int signal = layout_.signals.channels[static_cast<size_t>(c)];
      ASSERT_EQ(record.GetSamplesPerRecord(signal), 4000);
      for (int j = 0; j < 4000; j += 37) {
        EXPECT_NEAR(record.GetPhysical(signal, j), Tagged(k, c, j), 0.05) << "epoch " << k << " channel " << c;
      }
      EXPECT_NEAR(record.GetPhysical(signal, 3999), Tagged(k, c, 3999), 0.05);
    }
  }
  EXPECT_EQ(cycle_->GetEpochCount(), 3);
}

TEST_F(EpochCycleTest, StartTimeSamplesDecodeToEachRecordsOwnStart) {
  Make(400.0, 2.0);
  // Two epochs unrecorded, then recording: the first record still carries its own start.
  FeedFlatEpoch();
  FeedFlatEpoch();
  state_.recording = true;
  const int64_t third = now_.GetSeconds();
  FeedFlatEpoch();
  FeedFlatEpoch();
  ASSERT_EQ(writer_.records.size(), 2u);
  int64_t stamp = 0;
  ASSERT_TRUE(GetRecordStartStamp(writer_.records[0], layout_.signals.start_time, &stamp));
  EXPECT_EQ(stamp, third);
  ASSERT_TRUE(GetRecordStartStamp(writer_.records[1], layout_.signals.start_time, &stamp));
  EXPECT_EQ(stamp, third + 2);
  // The bytes are the stamp in little-endian order.
  int16_t raw[4];
  ASSERT_TRUE(writer_.records[1].GetSignalSamples(layout_.signals.start_time, raw));
  EXPECT_EQ(static_cast<uint16_t>(raw[0]), static_cast<uint16_t>((third + 2) & 0xFFFF));
  EXPECT_EQ(raw[2], 0);
}

TEST_F(EpochCycleTest, FlatEpochRecordsUnscoredShowsNoSignalAndSwitchesOff) {
  Make(400.0, 2.0);
  state_.recording = true;
  state_.motorDecision = 1;
  FeedFlatEpoch();
  ASSERT_EQ(writer_.records.size(), 1u);
  EXPECT_EQ(writer_.records[0].GetDigital(layout_.signals.score, 0), 255);
  EXPECT_TRUE(view_.noSignal);
  EXPECT_EQ(state_.motorDecision.load(), 0);
  ASSERT_TRUE(state_.matchedRule.has_value());
  EXPECT_EQ(state_.matchedRule->name, "No Signal");

  // A delta-dominated epoch (sleep) scores 6 and switches on; the overlay goes.
  FeedEpoch([&](int c, int j) { return c == 2 ? Sine(2.0, 80.0, j, 400.0) : Sine(15.0, 2.0, j, 400.0); });
  EXPECT_EQ(writer_.records[1].GetDigital(layout_.signals.score, 0), kScoreSleep);
  EXPECT_FALSE(view_.noSignal);
  EXPECT_EQ(state_.motorDecision.load(), 1);
}

TEST_F(EpochCycleTest, UserSetEvaluatesNothingAndRecordsUnscored) {
  Make(400.0, 2.0);
  state_.recording = true;
  state_.motorMode = kMotorModeUserSet;
  state_.motorDecision = 1;
  state_.ttlPulseEnabled = true;
  FeedFlatEpoch();
  const std::vector<EpochReport> reports = view_.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].evaluated);
  EXPECT_EQ(writer_.records[0].GetDigital(layout_.signals.score, 0), 255);
  EXPECT_EQ(state_.motorDecision.load(), 1);  // the user's decision stands
  EXPECT_FALSE(state_.matchedRule.has_value());
  EXPECT_EQ(state_.rules.GetScore(), kScoreUnscored);  // the rules never ran
  EXPECT_TRUE(log_->Copy(log_->ttl).empty());          // and fired no pulse
}

TEST_F(EpochCycleTest, EpochsTheScheduleSwitchesAreRecordedUnscored) {
  MakeRecordingOnTheSchedule();
  state_.rules.SetLocalClock([this] { return noon; });
  ScheduleEntryArray schedule;
  ASSERT_TRUE(schedule.Add(ScheduleEntry(noon - wxTimeSpan::Hour(), noon + wxTimeSpan::Hour(), kScheduleOn)));
  state_.rules.SetSchedule(schedule);
  FeedEpoch([&](int c, int j) { return c == 2 ? Sine(2.0, 80.0, j, 400.0) : Sine(15.0, 2.0, j, 400.0); });
  EXPECT_EQ(writer_.records[0].GetDigital(layout_.signals.score, 0), 255);
  EXPECT_EQ(state_.motorDecision.load(), 1);
  // "Use Rules" hands the epoch back to the rules, which score it.
  ASSERT_TRUE(
      schedule.ReplaceAt(0, ScheduleEntry(noon - wxTimeSpan::Hour(), noon + wxTimeSpan::Hour(), kScheduleUseRules)));
  state_.rules.SetSchedule(schedule);
  FeedEpoch([&](int c, int j) { return c == 2 ? Sine(2.0, 80.0, j, 400.0) : Sine(15.0, 2.0, j, 400.0); });
  EXPECT_EQ(writer_.records[1].GetDigital(layout_.signals.score, 0), kScoreSleep);
}

// The schedule is asked once per epoch: the score recorded and the output
// come from the same answer, even when the clock crosses an entry's edge
// between two readings.
TEST_F(EpochCycleTest, ScoreAndOutputComeFromOneReadingOfTheSchedule) {
  MakeRecordingOnTheSchedule();
  ScheduleEntryArray schedule;
  ASSERT_TRUE(schedule.Add(ScheduleEntry(noon - wxTimeSpan::Hour(), noon + wxTimeSpan::Hour(), kScheduleUseRules)));
  ASSERT_TRUE(schedule.Add(ScheduleEntry(noon + wxTimeSpan::Hours(2), noon + wxTimeSpan::Hours(3), kScheduleOn)));
  state_.rules.SetSchedule(schedule);
  // Every reading of the clock lands in the other entry: "On", then "Use Rules", ...
  int readings = 0;
  state_.rules.SetLocalClock([&] { return readings++ % 2 == 0 ? noon + wxTimeSpan::Minutes(150) : noon; });
  auto awake = [&](int c, int j) { return c == 2 ? Sine(60.0, 80.0, j, 400.0) : Sine(60.0, 20.0, j, 400.0); };
  FeedEpoch(awake);
  FeedEpoch(awake);
  EXPECT_EQ(readings, 2);
  const std::vector<EpochReport> reports = view_.Reports();
  ASSERT_EQ(reports.size(), 2u);
  // "On": unscored, output on. "Use Rules": the rules' score and output.
  EXPECT_EQ(reports[0].score, kScoreUnscored);
  EXPECT_TRUE(reports[0].decision);
  EXPECT_EQ(writer_.records[0].GetDigital(layout_.signals.score, 0), 255);
  EXPECT_EQ(reports[1].score, kScoreWake);
  EXPECT_FALSE(reports[1].decision);
}

TEST_F(EpochCycleTest, PulseAtEveryDecisionChangeWithTheActiveLevel) {
  Make(400.0, 2.0);
  state_.ttlPulseEnabled = true;
  state_.ttlIdlesHigh = true;
  state_.ttlPulseWidthMs = 250;
  auto sleep = [&](int c, int j) { return c == 2 ? Sine(2.0, 80.0, j, 400.0) : Sine(15.0, 2.0, j, 400.0); };
  FeedEpoch(sleep);  // off -> on: a pulse, driving the line low
  EXPECT_EQ(log_->Copy(log_->ttl), std::vector<int>{0});
  ASSERT_TRUE(state_.ttl.PulseEnd().has_value());
  EXPECT_EQ(*state_.ttl.PulseEnd() - steady_, std::chrono::milliseconds(250));
  FeedEpoch(sleep);  // unchanged: nothing
  EXPECT_EQ(log_->Copy(log_->ttl).size(), 1u);
  FeedFlatEpoch();  // on -> off (the veto): another pulse
  EXPECT_EQ(log_->Copy(log_->ttl).size(), 2u);
}

TEST_F(EpochCycleTest, AnnotationOnsetsCountFromTheirRecordAndOverflowIntoTheNext) {
  Make(400.0, 2.0);
  state_.recording = true;
  // Forty annotations do not fit one record's 800 bytes.
  for (int i = 0; i < 40; ++i) cycle_->AddAnnotation(now_ + 0.5, "TTL In = " + std::to_string(i % 2));
  FeedFlatEpoch();
  FeedFlatEpoch();
  ASSERT_EQ(writer_.records.size(), 2u);
  edf_annotation_list_t first, second;
  ASSERT_TRUE(writer_.records[0].ReadAnnotations(layout_.signals.annotations, &first));
  ASSERT_TRUE(writer_.records[1].ReadAnnotations(layout_.signals.annotations, &second));
  ASSERT_GT(first.count, 0);
  ASSERT_GT(second.count, 0);
  EXPECT_EQ(first.count + second.count, 40);
  EXPECT_NEAR(first.onsets[0], 0.5, 1e-4);
  // Carried over: still the same moment, now counted from the second record's start.
  EXPECT_NEAR(second.onsets[0], 0.5 - 2.0, 1e-4);
  EXPECT_EQ(cycle_->GetPendingAnnotationCount(), 0);
}

// An annotation of an epoch that is not recorded is not written into a later
// record at a time before that record's start: the run log keeps it.
TEST_F(EpochCycleTest, AnnotationsWhileNotRecordingGoToTheRunLogNotToALaterRecord) {
  jex::test::TempDir logDir;
  const std::string logPath = logDir.File("run.log");
  LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
  Make(400.0, 2.0);
  cycle_->AddAnnotation(now_ + 1.0, "TTL In = 1");
  FeedFlatEpoch();  // not recorded
  EXPECT_EQ(cycle_->GetPendingAnnotationCount(), 0);
  state_.recording = true;
  cycle_->AddAnnotation(now_ + 0.5, "TTL In = 0");
  FeedFlatEpoch();
  LogWriter::Instance().Close();
  ASSERT_EQ(writer_.records.size(), 1u);
  edf_annotation_list_t list;
  ASSERT_TRUE(writer_.records[0].ReadAnnotations(layout_.signals.annotations, &list));
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.texts[0], "TTL In = 0");
  EXPECT_NEAR(list.onsets[0], 0.5, 1e-4);
  const std::string log = jex::test::ReadFileBytes(logPath);
  EXPECT_NE(log.find("1 annotations came while recording was off: \"TTL In = 1\" at "), std::string::npos) << log;
}

TEST_F(EpochCycleTest, RecordsStartOnTheSampleClockThatAlsoStampsAnnotations) {
  Make(400.0, 2.0);
  state_.recording = true;
  const cpHighTime first(1700000100, 0.5);  // the unit's sample clock, not the wall clock
  CoreVariable value("Data", "double");
  data_stream_event_t event;
  for (int n = 0; n < 2 * 800; ++n) {
    data_stream_event_init(&event, first + n / 400.0);
    const double v = Sine(0.5, 10.0, n, 400.0);
    value.SetValue(&v);
    event.value = &value;
    // The unit reports a TTL edge at the time of the 100th sample of the second epoch.
    if (n == 800 + 100) cycle_->AddAnnotation(event.time, "TTL In = 1");
    for (int c = 0; c < 3; ++c) cycle_->OnDataStreamEvent(&event);
  }
  cycle_->WaitForScoring();
  ASSERT_EQ(writer_.records.size(), 2u);
  int64_t stamp = 0;
  ASSERT_TRUE(GetRecordStartStamp(writer_.records[1], layout_.signals.start_time, &stamp));
  EXPECT_EQ(stamp, (first + 2.0).GetSeconds());
  edf_annotation_list_t list;
  ASSERT_TRUE(writer_.records[1].ReadAnnotations(layout_.signals.annotations, &list));
  ASSERT_EQ(list.count, 1);
  EXPECT_NEAR(list.onsets[0], 0.25, 1e-4);
}

TEST_F(EpochCycleTest, FailedWriteIsReportedAndItsAnnotationsKept) {
  Make(400.0, 2.0);
  state_.recording = true;
  writer_.failing = true;
  cycle_->AddAnnotation(now_ + 0.25, "TTL In = 1");
  FeedFlatEpoch();
  EXPECT_EQ(cycle_->GetFailedRecords(), 1);
  ASSERT_EQ(view_.problems.size(), 1u);
  EXPECT_NE(view_.problems[0].find("the disk is full"), std::string::npos);
  EXPECT_FALSE(view_.Reports()[0].recorded);

  writer_.failing = false;
  FeedFlatEpoch();
  ASSERT_EQ(writer_.records.size(), 1u);
  edf_annotation_list_t list;
  ASSERT_TRUE(writer_.records[0].ReadAnnotations(layout_.signals.annotations, &list));
  ASSERT_EQ(list.count, 1);
  EXPECT_NEAR(list.onsets[0], 0.25 - 2.0, 1e-4);
}

TEST_F(EpochCycleTest, LastPartialRecordHoldsOnlyItsOwnSamples) {
  Make(400.0, 2.0);
  FeedEpoch([](int c, int j) { return Tagged(0, c, j); });  // unrecorded: its samples stay in the record
  state_.recording = true;
  for (int j = 0; j < 100; ++j) {
    for (int c = 0; c < 3; ++c) cycle_->OnSample(Tagged(1, c, j));
  }
  cycle_->OnSample(Tagged(1, 0, 100));  // one sample of a frame that never completed
  cycle_->AddAnnotation(now_ + 0.1, "TTL In = 1");
  ASSERT_TRUE(cycle_->WriteLastRecord());

  ASSERT_EQ(writer_.records.size(), 1u);
  const EDFDataRecord& record = writer_.records[0];
  EXPECT_EQ(record.GetDigital(layout_.signals.score, 0), 255);
  for (int c = 0; c < 3; ++c) {
    const int signal = layout_.signals.channels[static_cast<size_t>(c)];
    const int filled = c == 0 ? 101 : 100;
    EXPECT_NEAR(record.GetPhysical(signal, filled - 1), Tagged(1, c, filled - 1), 0.05);
    for (int j = filled; j < 800; ++j) ASSERT_EQ(record.GetDigital(signal, j), 0) << "channel " << c << " sample " << j;
  }
  edf_annotation_list_t list;
  ASSERT_TRUE(record.ReadAnnotations(layout_.signals.annotations, &list));
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.texts[0], "Partial Record");
  EXPECT_NEAR(list.durations[0], 0.25, 1e-6);
  EXPECT_EQ(list.texts[1], "TTL In = 1");
}

TEST_F(EpochCycleTest, NoLastRecordWhenTheEpochHoldsNothing) {
  Make(400.0, 2.0);
  state_.recording = true;
  FeedFlatEpoch();
  ASSERT_TRUE(cycle_->WriteLastRecord());
  EXPECT_EQ(writer_.records.size(), 1u);
}

// The samples go on while an epoch is scored; an epoch whose scoring is not
// done when the next one ends holds that end, and nothing is lost or
// reordered.
TEST_F(EpochCycleTest, ALateEpochHoldsTheNextEndAndNothingIsLostOrReordered) {
  Make(400.0, 2.0);
  state_.recording = true;
  cycle_->WaitForScoring();  // the scoring thread has prepared itself
  Gate firstWrite;
  writer_.gate = &firstWrite;
  std::thread packets([&] {
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 800; ++j) {
        for (int c = 0; c < 3; ++c) cycle_->OnSample(Tagged(k, c, j));
      }
    }
  });
  // The first epoch's record is held; the second epoch's end waits for it.
  EXPECT_TRUE(jex::test::WaitUntil([&] { return cycle_->GetScoringWaits() == 1; }, std::chrono::seconds(30)));
  EXPECT_TRUE(view_.Reports().empty());
  firstWrite.Open();
  packets.join();
  cycle_->WaitForScoring();
  EXPECT_GE(cycle_->GetScoringWaits(), 1);

  ASSERT_EQ(writer_.records.size(), 3u);
  const std::vector<EpochReport> reports = view_.Reports();
  ASSERT_EQ(reports.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(reports[static_cast<size_t>(k)].epochNumber, k + 1);
    for (int c = 0; c < 3; ++c) {
      const int signal = layout_.signals.channels[static_cast<size_t>(c)];
      for (int j : {0, 399, 799})
        EXPECT_NEAR(writer_.records[static_cast<size_t>(k)].GetPhysical(signal, j), Tagged(k, c, j), 0.05);
    }
  }
  EXPECT_EQ(cycle_->GetEpochCount(), 3);
}

// A reset report that comes after an epoch ended and before it is scored
// still has the last word over that epoch's decision, and does not wait for
// the scoring; the next epoch starts from the decision off.
TEST_F(EpochCycleTest, AResetAfterAnEpochEndOverridesThatEpochsDecision) {
  Make(400.0, 2.0);
  state_.ttlPulseEnabled = true;
  Gate scoring;
  std::atomic<bool> held{true};
  // The rules read the clock while they decide: the first decision waits here.
  state_.rules.SetClock([&] {
    if (held.exchange(false)) scoring.Pass();
    return cpHighTime(1700000000, 0.0);
  });
  auto sleep = [&](int c, int j) { return c == 2 ? Sine(2.0, 80.0, j, 400.0) : Sine(15.0, 2.0, j, 400.0); };
  for (int j = 0; j < 800; ++j) {
    for (int c = 0; c < 3; ++c) cycle_->OnSample(sleep(c, j));
  }
  ASSERT_TRUE(jex::test::WaitUntil([&] { return scoring.Arrived() == 1; }, std::chrono::seconds(30)));
  std::atomic<bool> reported{false};
  std::thread packets([&] {
    cycle_->OnUnitReset();
    reported = true;
  });
  EXPECT_TRUE(jex::test::WaitUntil([&] { return reported.load(); }, std::chrono::seconds(30)));
  scoring.Open();
  packets.join();
  cycle_->WaitForScoring();
  ASSERT_EQ(view_.Reports().size(), 1u);
  EXPECT_TRUE(view_.Reports()[0].decision);  // as scored
  EXPECT_EQ(state_.motorDecision.load(), 0);
  {
    cpMutexLocker locker(state_.decisionMutex);
    ASSERT_TRUE(state_.matchedRule.has_value());
    EXPECT_TRUE(state_.matchedRule->isFirstRule);
  }
  // Off -> on once more: a second pulse.
  FeedEpoch(sleep);
  EXPECT_EQ(state_.motorDecision.load(), 1);
  EXPECT_EQ(log_->Copy(log_->ttl).size(), 2u);
}

// The rules' masks and transforms for the epoch length are built as the
// cycle starts, not at the first epoch's end, and again for another length.
TEST_F(EpochCycleTest, MasksAreBuiltAtTheStartAndAgainForAnotherLength) {
  auto rebuilds = [&] {
    cpMutexLocker locker(state_.rules.GetLock());
    uint32_t count = 0;
    const ScoreRule& first = state_.rules.GetFirstRule();
    for (uint32_t a = 0; a < first.GetAtomCount(); ++a) count += first.GetAtom(a)->GetRebuildCountForTesting();
    for (uint32_t r = 0; r < state_.rules.GetRules().GetCount(); ++r) {
      const ScoreRule* rule = state_.rules.GetRules().Get(r);
      if (!rule) {
        ADD_FAILURE() << "no rule " << r;
        continue;
      }
      for (uint32_t a = 0; a < rule->GetAtomCount(); ++a) count += rule->GetAtom(a)->GetRebuildCountForTesting();
    }
    return count;
  };
  Make(400.0, 2.0);
  cycle_->WaitForScoring();  // the scoring thread has prepared itself
  EXPECT_EQ(rebuilds(), 7u);  // each condition once
  FeedFlatEpoch();
  FeedEpoch([&](int c, int j) { return c == 2 ? Sine(2.0, 80.0, j, 400.0) : Sine(15.0, 2.0, j, 400.0); });
  EXPECT_EQ(rebuilds(), 7u);

  cycle_.reset();
  EpochLayout longer = layout_;
  longer.epochLength = 4.0;
  longer.samplesPerEpoch = 1600;
  longer.signals.channels = {-1, -1, -1};
  cycle_ = std::make_unique<EpochCycle>(state_, longer, EDFDataRecord(), nullptr, nullptr, nullptr);
  cycle_->WaitForScoring();
  EXPECT_EQ(rebuilds(), 14u);
}

TEST_F(EpochCycleTest, EventsWithoutASampleAreIgnored) {
  Make(400.0, 2.0);
  data_stream_event_t event;
  data_stream_event_init(&event, now_);
  cycle_->OnDataStreamEvent(&event);  // no value
  CoreVariable value("Data", "double");
  const double v = 1.0;
  value.SetValue(&v);
  event.value = &value;
  event.change_kind = DATA_STREAM_RATE_CHANGED;
  cycle_->OnDataStreamEvent(&event);
  EXPECT_EQ(view_.samples.load(), 0);
  event.change_kind = DATA_STREAM_DATA;
  cycle_->OnDataStreamEvent(&event);
  EXPECT_EQ(view_.samples.load(), 1);
}

}  // namespace
