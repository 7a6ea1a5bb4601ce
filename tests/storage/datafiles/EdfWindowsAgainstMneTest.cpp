// The generic EDF reader's windows against MNE's reading of the same files:
// record durations that are not exact as binary fractions and windows whose
// sample count is not whole. Every window starts at the sample MNE's
// time_as_index gives for its start and holds the samples up to the one it
// gives for its end, so the windows partition the file's samples.
#include <gtest/gtest.h>

#include <cmath>

#include "storage/datafiles/EDFDataFile.h"
#include "storage/datafiles/RecordingFixtures.h"
#include "storage/edf/ThirdPartyReaders.h"
#include "support/TestPaths.h"

namespace {

using recording_fixture::kStart;

// "EEG1" whose sample i holds the value i - 15000 (physical = digital), and
// an "EDF Annotations" signal as an EDF+ file has one.
std::string WriteNumberedSamples(const std::string& path, double record_seconds, int samples, int records) {
  EDFFile file;
  EXPECT_TRUE(file.Open(path, true) && file.SetStartTime(kStart.GetSeconds()) &&
              file.SetRecordDuration(record_seconds) &&
              file.AddSignal(EDFSignal("EEG1", "", "uV", -32768.0, 32767.0, -32768, 32767, "", samples)) &&
              file.AddSignal(EDFSignal("EDF Annotations", "", "", -1.0, 1.0, -32768, 32767, "", 30)))
      << file.GetLastError();
  EDFDataRecord record = file.MakeRecord();
  for (int r = 0; r < records; ++r) {
    for (int j = 0; j < samples; ++j) record.SetDigital(0, j, static_cast<int16_t>(r * samples + j - 15000));
    EXPECT_TRUE(file.AppendRecord(record)) << file.GetLastError();
  }
  file.Close();
  return path;
}

TEST(EdfDataFile, WindowsMatchMneForAnyDurationAndWindowLength) {
  struct Case {
    const char* name;
    double record_seconds;
    int samples;  // per record
    double window;
  } cases[] = {
      {"1 s records", 1.0, 400, 2.0},      {"0.5 s records", 0.5, 200, 2.0},
      {"0.3 s records", 0.3, 120, 2.0},    {"0.2 s records", 0.2, 80, 2.0},
      {"0.1 s records", 0.1, 40, 2.0},     {"0.04 s records", 0.04, 16, 2.0},
      {"301 samples in 1.5 s", 1.5, 301, 2.0}, {"0.7 s windows at 256 Hz", 1.0, 256, 0.7},
  };
  jex::test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int records = static_cast<int>(std::lround(30.0 / c.record_seconds));
    const std::string path = WriteNumberedSamples(dir.File("numbered.edf"), c.record_seconds, c.samples, records);
    const edf_test::MneView mne = edf_test::ReadWithMne(path, {"EEG1"});
    if (!mne.skipped.empty()) GTEST_SKIP() << mne.skipped;
    ASSERT_TRUE(mne.failure.empty()) << mne.failure;
    const std::vector<double>& data = mne.channels.at("EEG1");
    ASSERT_EQ(data.size(), static_cast<size_t>(records * c.samples));

    EDFDataFile reader(path);
    ASSERT_TRUE(reader.IsOpen()) << reader.GetLastError();
    ASSERT_EQ(reader.GetEntryCount(), 1) << "the annotation signal holds no samples";
    EXPECT_DOUBLE_EQ(reader.GetSampleRate(0), mne.sfreq);
    ComplexArray times, values;
    long next = 0;  // the first sample the next window must start with
    int windows = 0;
    for (int w = 0;; ++w) {
      cpHighTime from = kStart + c.window * w, to = kStart + c.window * (w + 1);
      if (to > reader.GetEndTime()) break;
      ++windows;
      // MNE's time_as_index: the time times the rate, truncated.
      const auto first = static_cast<long>(c.window * w * mne.sfreq);
      const auto last = static_cast<long>(c.window * (w + 1) * mne.sfreq);
      const int n = reader.ReadTimeRange(from, to, times, values, 0, -1);
      ASSERT_EQ(n, last - first) << "window " << w;
      ASSERT_EQ(first, next) << "window " << w << " leaves out or repeats a sample";
      next = last;
      if (n == 0) continue;
      EXPECT_NEAR(values.Get(0).re, data[static_cast<size_t>(first)], 1e-6) << "window " << w;
      EXPECT_NEAR(values.Get(static_cast<uint32_t>(n - 1)).re, data[static_cast<size_t>(last - 1)], 1e-6);
      EXPECT_NEAR(times.Get(0).re, static_cast<double>(first) / mne.sfreq, 1e-9) << "a sample's index over the rate";
    }
    EXPECT_GE(windows, 14);
  }
}

}  // namespace
