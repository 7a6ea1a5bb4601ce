// The baseline analysis over recordings written by the system's EDF writer.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "core/util/LogWriter.h"

#include "scoring/BandPreset.h"
#include "scoring/BaselineAnalysis.h"
#include "scoring/BaselineFixtures.h"
#include "scoring/GeneratedSignalFixtures.h"
#include "storage/container/zvfs.h"
#include "storage/datafiles/RecordingFixtures.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"

namespace {

using baseline_fixture::WriteApplicationBaseline;

ScoreRuleAtom Condition(int preset) {
  ScoreRuleAtom condition;
  condition.ApplyPreset(preset);
  return condition;
}

// A recording as the application writes it, with a 100 uV 2 Hz sine on
// "EEG1" (and 40 uV at 6 Hz on "EEG2"), in the test's folder.
std::string Baseline(const jex::test::TempDir& dir, const char* name, int seconds, double rate) {
  const std::string path = dir.File(name);
  std::string why;
  EXPECT_TRUE(WriteApplicationBaseline(path, seconds, rate, 100.0, 2.0, &why)) << why;
  return path;
}

std::vector<double> Reals(const ComplexArray& a) {
  std::vector<double> out;
  for (uint32_t i = 0; i < a.GetCount(); ++i) out.push_back(a.Get(i).re);
  return out;
}

TEST(BaselineAnalysis, EachTwoSecondWindowGivesTheBandAmplitudeOfTheChannel) {
  jex::test::TempDir dir;
  const std::string path = Baseline(dir, "baseline.edf", 60, 1000.0);

  struct Case {
    const char* channel;
    int preset;
    double expected;  // mean absolute amplitude of the band's signal
  };
  const Case cases[] = {
      {"EEG1", kBandDelta, scoring_test::MeanAbsSine(100.0)},  // the 2 Hz sine
      {"EEG2", kBandTheta, scoring_test::MeanAbsSine(40.0)},   // the 6 Hz sine
      {"EEG1", kBandAlpha, 0.0},                               // nothing at 8-13 Hz
  };
  for (const Case& c : cases) {
    const ScoreRuleAtom live = Condition(c.preset);
    std::vector<int64_t> progress;
    BaselineAnalysis result;
    std::string error;
    ASSERT_TRUE(AnalyzeBaseline(path, c.channel, live, &result, &error, [&](int64_t elapsed, int64_t total) {
      EXPECT_EQ(total, 60);
      progress.push_back(elapsed);
      return true;
    })) << error;
    EXPECT_EQ(result.transformLength, 2000u);
    EXPECT_EQ(result.totalSeconds, 60);
    EXPECT_EQ(result.start.GetSeconds(), baseline_fixture::kStart.GetSeconds());
    ASSERT_EQ(result.values.GetCount(), 30u) << c.channel;
    for (double value : Reals(result.values)) {
      if (c.expected > 0)
        EXPECT_NEAR(value, c.expected, 0.02 * c.expected) << c.channel << " preset " << c.preset;
      else  // the order-3 skirts let a little of the 2 Hz through
        EXPECT_LT(value, 0.03 * scoring_test::MeanAbsSine(100.0)) << c.channel;
    }
    ASSERT_EQ(progress.size(), 31u);
    EXPECT_EQ(progress[1], 2);
    EXPECT_EQ(progress.back(), 60);
    // The live condition was not evaluated.
    EXPECT_EQ(live.GetRebuildCountForTesting(), 0u);
    EXPECT_EQ(live.GetValue(), 0.0);
  }
}

TEST(BaselineAnalysis, OtherWindowCountsAreResampledAndOnlyWholeWindowsCount) {
  jex::test::TempDir dir;
  // 666 samples a window is no fast length: each window is resampled to 672.
  const std::string path = Baseline(dir, "odd.edf", 61, 333.0);
  BaselineAnalysis result;
  std::string error;
  ASSERT_TRUE(AnalyzeBaseline(path, "EEG1", Condition(kBandDelta), &result, &error)) << error;
  EXPECT_EQ(result.transformLength, dsp_fft_length(666));
  EXPECT_NE(result.transformLength, 666u);
  ASSERT_EQ(result.values.GetCount(), 30u);  // the 61st second is no window
  for (double value : Reals(result.values)) EXPECT_NEAR(value, scoring_test::MeanAbsSine(100.0), 2.0);
}

TEST(BaselineAnalysis, WhatCannotBeAnalysedIsSaidAndNothingIsProduced) {
  jex::test::TempDir dir;
  const std::string path = Baseline(dir, "baseline.edf", 10, 400.0);
  const std::string tiny = Baseline(dir, "tiny.edf", 1, 400.0);
  const std::string text = dir.File("notes.edf");
  { std::ofstream(text) << "not an EDF file"; }

  struct Case {
    std::string path;
    const char* channel;
    const char* says;
  };
  const Case cases[] = {
      {"", "EEG1", "Choose a baseline file"},
      {path, "", "Choose the condition's channel"},
      {dir.File("missing.edf"), "EEG1", "cannot be read"},
      {text, "EEG1", "cannot be read"},
      {dir.File("recording.txt"), "EEG1", "cannot be read"},
      {path, "EEG3", "has no channel \"EEG3\""},
      {path, "EEG*", "has no channel"},        // names are matched exactly, not as masks
      {path, "EMG", "holds no sampled data"},  // the application's EMG entry is not of kind 1
      {path, "Score", "holds no sampled data"},
      {tiny, "EEG1", "shorter than one 2-second window"},
  };
  for (const Case& c : cases) {
    BaselineAnalysis result;
    result.values.Append({7, 0});
    std::string error;
    EXPECT_FALSE(AnalyzeBaseline(c.path, c.channel, Condition(kBandDelta), &result, &error)) << c.channel;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(result.values.GetCount(), 1u);
  }
}

// The work follows the samples a file holds, not the times it claims: a
// pause of a day, or a chunk file whose header ends a year after its few
// samples, costs no windows and no memory beyond the values produced (it used
// to cost minutes and hundreds of megabytes). The progress calls count the
// windows; the heap in use is sampled at each.
TEST(BaselineAnalysis, WorkAndMemoryFollowTheSamplesNotTheClaimedTimes) {
  using namespace recording_fixture;
  jex::test::TempDir dir;
  std::string error;
  const std::string paused = dir.File("paused.edf");
  std::vector<int64_t> stamps;
  for (int r = 0; r < 12; ++r) stamps.push_back(kStart.GetSeconds() + 10 * r + (r >= 6 ? 86400 : 0));
  ASSERT_TRUE(WriteApplicationEdfStamped(paused, stamps, 100.0, 10.0, &error)) << error;
  ASSERT_TRUE(WriteChunkDirectory(dir.File("chunks"), 60, 100.0, &error)) << error;
  const std::string chunk = dir.File("chunks/EEG1.data");
  std::string bytes = jex::test::ReadFileBytes(chunk);
  const int64_t year_later = kStart.GetSeconds() + 365 * 86400;
  std::memcpy(bytes.data() + 24, &year_later, sizeof year_later);  // the header's end time
  jex::test::WriteFileBytes(chunk, bytes);

  struct Case {
    std::string path, channel;
    uint32_t windows;
  } cases[] = {{paused, "EEG1", 60}, {chunk, chunk, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto heap = [] { return static_cast<int64_t>(mallinfo2().uordblks); };
    const int64_t before = heap();
    int64_t peak = 0, calls = 0;
    BaselineAnalysis result;
    std::string why;
    ASSERT_TRUE(AnalyzeBaseline(c.path, c.channel, Condition(kBandDelta), &result, &why, [&](int64_t, int64_t) {
      peak = std::max(peak, heap() - before);
      return ++calls < 1000;  // far more would be windows without samples
    })) << why;
    EXPECT_EQ(result.values.GetCount(), c.windows);
    EXPECT_LE(calls, c.windows + 2);
    EXPECT_LT(peak, 16 << 20);
  }
}

// A chunk stream's blocks time their samples. A block whose start or end is
// no time is damage, said as such (the saved fuzz input is one: its first
// block starts at a fraction that is NaN under a header claiming a year),
// and a block of far-apart samples names each sample to one window only: in
// neither does the analysis walk the year the header claims window by empty
// window (15,768,000 of them, 14 s, before), nor measure one sample as
// hundreds of windows.
TEST(BaselineAnalysis, BlocksWhoseTimesAreNoneOrFarApartCostTheirSamplesNotTheClaimedYear) {
  using namespace recording_fixture;
  jex::test::TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteChunkDirectory(dir.File("chunks"), 5, 100.0, &error)) << error;  // 2 blocks of 250 samples
  const std::string written = jex::test::ReadFileBytes(dir.File("chunks/EEG1.data"));
  const int64_t year_later = kStart.GetSeconds() + 365 * 86400;
  constexpr size_t kBlock0 = 48, kBlock1 = 48 + 1036;
  const auto patched = [&](const char* name, const std::function<void(std::string&)>& patch) {
    std::string bytes = written;
    std::memcpy(bytes.data() + 24, &year_later, sizeof year_later);  // the header's end time
    patch(bytes);
    const std::string path = dir.File(name);
    jex::test::WriteFileBytes(path, bytes);
    return path;
  };
  const std::string fuzzed = dir.File("fuzzed.data");
  jex::test::WriteFileBytes(fuzzed, jex::test::ReadFileBytes(
                                        jex::test::SourceDir() +
                                        "/tests/storage/datafiles/fuzz/chunk_corpus/first_block_starts_at_no_time.data"));
  // The second block starts at no time and ends with the header's year.
  const std::string second = patched("second.data", [&](std::string& bytes) {
    const double nan = std::nan("");
    std::memcpy(bytes.data() + kBlock1 + 8, &nan, sizeof nan);
    std::memcpy(bytes.data() + kBlock1 + 16, &year_later, sizeof year_later);
  });
  // One block holding one sample, ending 35,000 years on: a sample spacing
  // of 1.1e12 s.
  const std::string lone = patched("lone.data", [&](std::string& bytes) {
    const uint32_t one_block = 1, one_sample = 4;
    const int64_t far = (int64_t{1} << 40) - 1;
    std::memcpy(bytes.data() + 44, &one_block, sizeof one_block);
    std::memcpy(bytes.data() + kBlock0 + 16, &far, sizeof far);
    std::memcpy(bytes.data() + kBlock0 + 32, &one_sample, sizeof one_sample);
  });

  struct Case {
    std::string path;
    const char* says;  // "" when analysed
    uint32_t values;
    int64_t windows;  // progress calls before the last one
  } cases[] = {
      {fuzzed, "cannot be read: the chunk stream is damaged: block 0's start or end time is not a time", 0, 1},
      {second, "cannot be read: the chunk stream is damaged: block 1's start or end time is not a time", 0, 1},
      {lone, "", 1, 2},  // a call while its block is checked, one for its window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    BaselineAnalysis result;
    std::string why;
    int64_t windows = 0;
    const bool analysed =
        AnalyzeBaseline(c.path, c.path, Condition(kBandDelta), &result, &why, [&](int64_t elapsed, int64_t total) {
          if (elapsed < total) ++windows;  // the last call says it is done
          return windows < 1000;           // far more would be windows without samples
        });
    EXPECT_EQ(analysed, *c.says == '\0') << why;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    EXPECT_EQ(result.values.GetCount(), c.values);
    EXPECT_EQ(windows, c.windows);
  }
}

// A chunk stream whose blocks are out of time order is damaged, and the
// analysis says so, naming the block, instead of measuring the windows
// before the disorder (with block 40 of 192 a million seconds on, 13 of
// the 59 windows were measured, without a word).
TEST(BaselineAnalysis, AChunkStreamWithBlocksOutOfOrderIsSaidDamagedNotMeasuredInPart) {
  using namespace recording_fixture;
  jex::test::TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteChunkDirectory(dir.File("chunks"), 120, 400.0, &error)) << error;  // 192 blocks of 0.625 s
  const std::string written = jex::test::ReadFileBytes(dir.File("chunks/EEG1.data"));
  const auto record = [](int k) { return static_cast<size_t>(48 + k * 1036); };
  const auto shift = [&](std::string& bytes, int k, double seconds) {
    for (size_t at : {record(k), record(k) + 16}) {
      int64_t whole;
      double fraction;
      std::memcpy(&whole, bytes.data() + at, sizeof whole);
      std::memcpy(&fraction, bytes.data() + at + 8, sizeof fraction);
      const cpHighTime time = cpHighTime(whole, fraction) + seconds;
      whole = time.GetSeconds();
      fraction = time.GetFraction();
      std::memcpy(bytes.data() + at, &whole, sizeof whole);
      std::memcpy(bytes.data() + at + 8, &fraction, sizeof fraction);
    }
  };
  struct Case {
    const char* what;
    std::function<void(std::string&)> patch;
    const char* says;  // "" when analysed
  } cases[] = {
      {"as written", [](std::string&) {}, ""},
      {"block 40 a million seconds on", [&](std::string& b) { shift(b, 40, 1e6); },
       "cannot be read: the chunk stream is damaged: block 41 starts 999999.99"},
      {"blocks 5 and 150 swapped",
       [&](std::string& b) {
         std::swap_ranges(b.begin() + record(5), b.begin() + record(6), b.begin() + record(150));
       },
       "cannot be read: the chunk stream is damaged: block 6 starts "},
      {"block 40 a second early", [&](std::string& b) { shift(b, 40, -1.0); },
       "cannot be read: the chunk stream is damaged: block 40 starts 0.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = written;
    c.patch(bytes);
    const std::string path = dir.File("EEG1.data");
    jex::test::WriteFileBytes(path, bytes);
    BaselineAnalysis result;
    result.values.Append({7, 0});
    std::string why;
    const bool analysed = AnalyzeBaseline(path, path, Condition(kBandDelta), &result, &why);
    EXPECT_EQ(analysed, *c.says == '\0') << why;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    EXPECT_EQ(result.values.GetCount(), analysed ? 59u : 1u);  // the last window ends a sample after the last one
  }
}

// Bytes this process has taken by read calls so far, from the page cache or not.
int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// A chunk stream's first read checks the stamps of all its blocks. The
// analysis runs that check in slices, each after a progress call, so the
// progress dialog shows before any long read, the bytes read between two
// calls stay bounded however long the stream, and Cancel is heard during the
// check (a day at 2000 Hz read 283 MB before the dialog showed, for seconds,
// or minutes when the file was not cached). Every way of reading a chunk
// stream: a file of its own, a folder's channel, a container's channel.
TEST(BaselineAnalysis, AChunkStreamsCheckRunsInBoundedSlicesUnderTheProgress) {
  using namespace recording_fixture;
  // 300,000 blocks of two samples: 10 minutes at 1000 Hz, 13 MB, written
  // by the chunk writer; the same stream as a folder's channel and a
  // container's.
  constexpr int kSeconds = 600;
  constexpr double kStreamRate = 1000.0;
  constexpr uint32_t kBlockSize = 8;
  constexpr int64_t kBound = 4 << 20;  // bytes between two progress calls
  jex::test::TempDir dir;
  const std::string file = dir.File("EEG1.data");
  std::string error;
  ASSERT_TRUE(WriteChunkFile(file, 0, kSeconds, kStreamRate, &error, kBlockSize)) << error;
  const auto streamBytes = static_cast<int64_t>(std::filesystem::file_size(file));
  ASSERT_EQ(streamBytes, kChunkHeaderBytes + 300000 * (kChunkBlockHeaderBytes + kBlockSize));
  ASSERT_TRUE(WriteChunkDirectory(dir.File("chunks"), 2, kStreamRate, &error)) << error;
  std::filesystem::copy_file(file, dir.File("chunks/EEG1.data"), std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(
      PackContainer(dir.File("chunks"), dir.File("recording.zvfs"), kZvfsDefaultPayload, 2, kStreamRate, &error))
      << error;

  struct Case {
    std::string path, channel;
  } cases[] = {{file, file}, {dir.File("chunks"), "EEG1"}, {dir.File("recording.zvfs"), "EEG1"}};
  std::vector<double> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The bytes read before each progress call, since the call before it
    // (or the start).
    std::vector<int64_t> steps;
    int64_t checkCalls = 0;
    BaselineAnalysis result;
    std::string why;
    int64_t last = BytesRead();
    ASSERT_TRUE(AnalyzeBaseline(c.path, c.channel, Condition(kBandDelta), &result, &why,
                                [&](int64_t elapsed, int64_t total) {
                                  const int64_t now = BytesRead();
                                  steps.push_back(now - last);
                                  last = now;
                                  EXPECT_EQ(total, kSeconds - 1);  // to the last sample
                                  checkCalls += elapsed == 0;
                                  return true;
                                }))
        << why;
    ASSERT_FALSE(steps.empty());
    EXPECT_LT(steps.front(), kBound) << "before the first progress call";
    EXPECT_LT(*std::max_element(steps.begin(), steps.end()), kBound);
    EXPECT_GT(checkCalls, 10) << "the check is reported in slices";
    ASSERT_EQ(result.values.GetCount(), 299u);
    // The same stream in each: the same values.
    if (first.empty()) first = Reals(result.values);
    EXPECT_EQ(Reals(result.values), first);

    // Cancelled at the third progress call, while the blocks are checked.
    result.values.Clear();
    result.values.Append({7, 0});
    int calls = 0;
    const int64_t before = BytesRead();
    EXPECT_FALSE(AnalyzeBaseline(c.path, c.channel, Condition(kBandDelta), &result, &why,
                                 [&](int64_t, int64_t) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3) << "nothing after the stop";
    EXPECT_NE(why.find("cancelled"), std::string::npos) << why;
    EXPECT_LT(BytesRead() - before, streamBytes / 8) << "a small part of the stream read";
    EXPECT_EQ(Reals(result.values), std::vector<double>{7});
  }
}

// Cancel stops the analysis at once and leaves the result as it was.
TEST(BaselineAnalysis, StoppedByItsProgressCallItChangesNothing) {
  jex::test::TempDir dir;
  const std::string path = Baseline(dir, "baseline.edf", 60, 400.0);
  BaselineAnalysis result;
  result.values.Append({7, 0});
  std::string error;
  int calls = 0;
  EXPECT_FALSE(AnalyzeBaseline(path, "EEG1", Condition(kBandDelta), &result, &error, [&](int64_t, int64_t) {
    return ++calls < 3;
  }));
  EXPECT_EQ(calls, 3) << "no window after the stop";
  EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
  EXPECT_EQ(Reals(result.values), std::vector<double>{7});
}

// A recording whose clock went back is read as continuing, and the run log
// says so once.
TEST(BaselineAnalysis, AClockThatWentBackIsLoggedOnce) {
  using namespace recording_fixture;
  jex::test::TempDir dir;
  const std::string path = dir.File("back.edf");
  std::string error;
  const int64_t s = kStart.GetSeconds();
  ASSERT_TRUE(WriteApplicationEdfStamped(path, {s, s + 10, s + 20 - 3600, s + 30 - 3600}, 100.0, 10.0, &error))
      << error;
  FILE* log = std::fopen(dir.File("run.log").c_str(), "w");
  ASSERT_NE(log, nullptr);
  LogWriter::Instance().AttachFile(log);  // the writer closes it
  BaselineAnalysis result;
  std::string why;
  const bool analysed = AnalyzeBaseline(path, "EEG1", Condition(kBandDelta), &result, &why);
  LogWriter::Instance().Close();
  ASSERT_TRUE(analysed) << why;
  EXPECT_EQ(result.values.GetCount(), 20u);
  const std::string text = jex::test::ReadFileBytes(dir.File("run.log"));
  const size_t first = text.find("went back");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("went back", first + 1), std::string::npos) << text;
}

TEST(BaselineAnalysis, SmoothingIsCentredAndNeverLeavesTheValues) {
  ComplexArray values;
  for (double v : {0.0, 1.0, 4.0, 9.0, 16.0}) values.Append({v, 0});
  EXPECT_EQ(Reals(SmoothBaselineValues(values, 1)), Reals(values));
  EXPECT_EQ(Reals(SmoothBaselineValues(values, 0)), Reals(values));
  EXPECT_EQ(Reals(SmoothBaselineValues(values, -4)), Reals(values));
  const std::vector<double> three = Reals(SmoothBaselineValues(values, 3));
  const std::vector<double> expected = {0.5, 5.0 / 3, 14.0 / 3, 29.0 / 3, 12.5};
  ASSERT_EQ(three.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(three[i], expected[i]) << i;
  // Even widths reach one further ahead than behind.
  EXPECT_DOUBLE_EQ(Reals(SmoothBaselineValues(values, 2))[1], 2.5);
  // The default width of 100 over 30 windows is narrowed to the 30 there are.
  ComplexArray thirty;
  for (int i = 0; i < 30; ++i) thirty.Append({static_cast<double>(i), 0});
  const std::vector<double> wide = Reals(SmoothBaselineValues(thirty, 100));
  ASSERT_EQ(wide.size(), 30u);
  EXPECT_DOUBLE_EQ(wide[14], 14.5);  // the whole array
  EXPECT_DOUBLE_EQ(wide[0], 7.5);    // 0..15
  EXPECT_EQ(SmoothBaselineValues(ComplexArray(), 5).GetCount(), 0u);
}

}  // namespace
