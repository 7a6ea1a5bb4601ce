// The two EDF readers: windows at record boundaries, refused ranges, names
// and attributes of the application's entries, its annotations under either
// label, and files whose record count the header does not tell.
#include <gtest/gtest.h>

#include "storage/datafiles/EDFDataFile.h"
#include "storage/datafiles/OrvellaEDFDataFile.h"
#include "storage/datafiles/RecordingFixtures.h"
#include "storage/edf/ExperimentSignalSet.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"

namespace {

using namespace recording_fixture;

// Replaces a header text (padded to the same width) in a file.
void ReplaceHeaderText(const std::string& path, const std::string& from, const std::string& to) {
  // Only the first occurrence of `from` is replaced. If `from` is absent, the assertion ends this
  // helper and fails the calling test, and the file stays as it was.
  std::string bytes = jex::test::ReadFileBytes(path);
  const size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  // The replacement is padded with spaces to the width of `from`, so the file length and the
  // offset of every later header field do not change; for example, "0" over "10.00000" becomes "0"
  // followed by seven spaces.
  bytes.replace(at, from.size(), to + std::string(from.size() - to.size(), ' '));
  jex::test::WriteFileBytes(path, bytes);
}

// One signal "EEG1" whose sample s holds the digital value s, 1000 samples in
// each 10-second record.
std::string WriteTenSecondRecords(const jex::test::TempDir& dir, int records) {
  const std::string path = dir.File("ten.edf");
  EDFFile file;
  // A second signal, EEG2, with 10 samples per 10-second record (1 Hz) is added as well. The tests
  // rely on it for an entry count of two and a rate of 1.0 for entry 1.
  EXPECT_TRUE(file.Open(path, true) && file.SetStartTime(kStart.GetSeconds()) && file.SetRecordDuration(10.0) &&
              file.AddSignal(EDFSignal("EEG1", "", "uV", -32768.0f, 32767.0f, -32768, 32767, "", 1000)) &&
              file.AddSignal(EDFSignal("EEG2", "", "uV", -32768.0f, 32767.0f, -32768, 32767, "", 10)))
      << file.GetLastError();
  // One record buffer is reused for every record. Only EEG1 is rewritten each time, so EEG2 keeps
  // whatever MakeRecord put there.
  EDFDataRecord record = file.MakeRecord();
  for (int r = 0; r < records; ++r) {
    // Each value is the sample's index in the whole file, so sample 250 of record 1 holds 1250.
    // Three records reach 2999, well inside int16_t.
    for (int j = 0; j < 1000; ++j) record.SetDigital(0, j, static_cast<int16_t>(r * 1000 + j));
    EXPECT_TRUE(file.AppendRecord(record));
  }
  file.Close();
  return path;
}

TEST(EdfDataFile, WindowsStartAtTheRightSampleAcrossRecords) {
  jex::test::TempDir dir;
  EDFDataFile reader(WriteTenSecondRecords(dir, 3));
  ASSERT_TRUE(reader.IsOpen()) << reader.GetLastError();
  EXPECT_EQ(reader.GetEntryCount(), 2);
  // Three records of 10 s each span 30 s.
  EXPECT_EQ(SecondsBetween(reader.GetEndTime(), reader.GetStartTime()), 30.0);
  ComplexArray times, values;
  cpHighTime from = kStart + 12.5, to = kStart + 14.5;
  // The window from 12.5 s to 14.5 s at 100 Hz holds 200 samples, starting with sample 1250 of the
  // whole file.
  ASSERT_EQ(reader.ReadTimeRange(from, to, times, values, 0, -1), 200);
  EXPECT_EQ(values.Get(0).re, 1250) << "sample 250 of record 1";
  EXPECT_EQ(values.Get(199).re, 1449);
  // Times are seconds from the file's start, and neighbouring samples are 0.01 s apart.
  EXPECT_DOUBLE_EQ(times.Get(0).re, 12.5);
  EXPECT_NEAR(times.Get(1).re, 12.51, 1e-12);

  // This window straddles the record boundary at 10 s: it takes the last 50 samples of record 0
  // and the first 50 of record 1.
  from = kStart + 9.5;
  to = kStart + 10.5;
  ASSERT_EQ(reader.ReadTimeRange(from, to, times, values, 0, -1), 100);
  EXPECT_EQ(values.Get(0).re, 950);
  // Position 50 holds 1000, the first sample of record 1, so no sample is dropped or repeated
  // where the two records meet.
  EXPECT_EQ(values.Get(50).re, 1000);
  EXPECT_EQ(values.Get(99).re, 1049);
  EXPECT_DOUBLE_EQ(reader.GetSampleRate(1), 1.0);

  // `from` and `to` are seconds after kStart.
  struct Refusal {
    const char* what;
    double from, to;
    int channel;
  };
  // "past the end" overlaps the file for one second and is still refused rather than clamped. Each
  // refusal must also leave the output arrays empty.
  for (const Refusal& r :
       {Refusal{"before the start", -1, 1, 0}, Refusal{"past the end", 29, 31, 0}, Refusal{"reversed", 5, 4, 0},
        Refusal{"no such channel", 1, 2, 2}, Refusal{"negative channel", 1, 2, -1}}) {
    SCOPED_TRACE(r.what);
    cpHighTime a = kStart + r.from, b = kStart + r.to;
    const cpHighTime a0 = a, b0 = b;
    EXPECT_EQ(reader.ReadTimeRange(a, b, times, values, r.channel, -1), -1);
    EXPECT_EQ(values.GetCount(), 0u);
    // A refused read must hand back `from` and `to` exactly as the caller gave them.
    EXPECT_FALSE(a < a0 || a > a0 || b < b0 || b > b0) << "the caller's range is left alone";
  }
}

TEST(EdfDataFile, RecordCountOfMinusOneOrAStaleOneIsTakenFromTheSize) {
  jex::test::TempDir dir;
  const std::string path = WriteTenSecondRecords(dir, 3);
  // "-1" marks an unknown record count, and "1" is a stale count below the three records written.
  // Both are padded to the 8-character field.
  for (const char* count : {"-1      ", "1       "}) {
    std::string bytes = jex::test::ReadFileBytes(path);
    // In an EDF header, bytes 236 to 243 hold the number of data records, right after the fixed
    // fields that precede it.
    bytes.replace(236, 8, count);
    jex::test::WriteFileBytes(path, bytes);
    EDFDataFile reader(path);
    ASSERT_TRUE(reader.IsOpen()) << reader.GetLastError();
    EXPECT_EQ(SecondsBetween(reader.GetEndTime(), reader.GetStartTime()), 30.0) << count;
    ComplexArray times, values;
    // The last two seconds lie in the third record, beyond the count that the header's "1" gives;
    // 2999 is the last sample of that record.
    cpHighTime from = kStart + 28.0, to = kStart + 30.0;
    ASSERT_EQ(reader.ReadTimeRange(from, to, times, values, 0, -1), 200);
    EXPECT_EQ(values.Get(199).re, 2999);
  }
}

TEST(EdfDataFile, UnusableHeadersAreRefusedWithAReason) {
  jex::test::TempDir dir;
  const std::string path = WriteTenSecondRecords(dir, 1);
  // A record duration of 0 gives the samples no place in time, so the reader must refuse the file
  // and name the duration in its error.
  ReplaceHeaderText(path, "10.00000", "0");
  EDFDataFile reader(path);
  EXPECT_FALSE(reader.IsOpen());
  // A refused file has no entries, and asking it for one gives null.
  EXPECT_EQ(reader.GetEntryCount(), 0);
  EXPECT_TRUE(reader.GetLastError().find("duration") != std::string::npos) << reader.GetLastError();
  EXPECT_EQ(reader.GetEntry(0), nullptr);
}

TEST(EdfReaders, EntriesAreFoundByNameOrWildcard) {
  jex::test::TempDir dir;
  std::string error;
  const std::string app = dir.File("app.edf"), generic = dir.File("generic.edf");
  // The application file holds 20 s at 100 Hz in 10-second records; the generic file holds 2 s at
  // 100 Hz.
  ASSERT_TRUE(WriteApplicationEdf(app, 20, 100.0, 10.0, &error)) << error;
  ASSERT_TRUE(WriteGenericEdf(generic, 2, 100.0, &error)) << error;
  OrvellaEDFDataFile own(app);
  EDFDataFile any(generic);
  ASSERT_TRUE(own.IsOpen()) << own.GetLastError();
  ASSERT_TRUE(any.IsOpen()) << any.GetLastError();
  EXPECT_EQ(own.FindEntry("EEG1"), 0);
  EXPECT_EQ(own.FindEntry("Score"), 3);
  EXPECT_EQ(own.FindEntry("EEG*"), -1) << "the application's names are compared as they are";
  EXPECT_EQ(any.FindEntry("EEG*"), 0);
  // A pattern must match the whole name. A prefix match would let "E?G" hit EEG1 at index 0, so
  // only the three-letter EMG at index 2 qualifies.
  EXPECT_EQ(any.FindEntry("E?G"), 2);
  EXPECT_EQ(any.FindEntry("ECG"), -1);
  EXPECT_EQ(any.GetEntryName(2), "EMG");
  ExperimentAnnotationArray none;
  // The generic reader has no annotation entry, so ReadEntry fails with -1.
  EXPECT_EQ(any.ReadEntry(kStart, kStart + 1.0, none, 0), -1);
}

TEST(OrvellaEdfDataFile, EntriesOfTheApplicationLayout) {
  jex::test::TempDir dir;
  std::string error;
  const std::string app = dir.File("app.edf");
  ASSERT_TRUE(WriteApplicationEdf(app, 20, 100.0, 10.0, &error)) << error;
  OrvellaEDFDataFile reader(app);
  ASSERT_TRUE(reader.IsOpen()) << reader.GetLastError();
  EXPECT_EQ(reader.GetEntryCount(), 4);
  // Entries 0 to 3 carry attributes 1, 1, 8 and 6. Index 4 lies past the four entries and gives 0.
  const int attributes[] = {1, 1, 8, 6, 0};
  for (int e = 0; e < 5; ++e) EXPECT_EQ(reader.GetEntryAttribute(e), attributes[e]) << e;
  EXPECT_EQ(reader.GetEntry(4), nullptr);
  EXPECT_EQ(reader.GetEntry(3)->GetEntryName(0), "Score");
  // Score holds one value per 10-second record, which makes its rate 0.1 Hz.
  EXPECT_DOUBLE_EQ(reader.GetSampleRate(3), 0.1);
  EXPECT_EQ(reader.GetStartTime().GetSeconds(), kStart.GetSeconds());
  EXPECT_EQ(SecondsBetween(reader.GetEndTime(), reader.GetStartTime()), 20.0);

  // With a BIO channel: five entries, the last of attribute 2.
  const std::string bio = dir.File("bio.edf");
  EDFFile file;
  ASSERT_TRUE(file.Open(bio, true) && file.SetRecordDuration(1.0));
  std::vector<ExperimentChannel> channels;
  for (const char* name : {"EEG1", "EEG2", "EMG", "BIO"}) {
    // BIO is added as the fourth channel at 100 Hz. The lambda maps a digital code to a physical
    // value.
    channels.push_back({name, "uV", 14, 100.0, [](int code) { return code * 1e-7; }});
  }
  ExperimentSignalLayout layout;
  ASSERT_TRUE(ExperimentSignalSet(file, "1740", channels, &layout));
  // A single record, exactly as MakeRecord made it, is enough data for the reader to open the
  // file.
  ASSERT_TRUE(file.AppendRecord(file.MakeRecord()));
  file.Close();
  OrvellaEDFDataFile with_bio(bio);
  ASSERT_TRUE(with_bio.IsOpen()) << with_bio.GetLastError();
  EXPECT_EQ(with_bio.GetEntryCount(), 5);
  EXPECT_EQ(with_bio.GetEntryAttribute(4), 2);
  EXPECT_NE(with_bio.GetEntry(4), nullptr);

  // A file without the application's signals is refused and says which is missing.
  const std::string generic = dir.File("generic.edf");
  ASSERT_TRUE(WriteGenericEdf(generic, 1, 10.0, &error));
  OrvellaEDFDataFile refused(generic);
  EXPECT_FALSE(refused.IsOpen());
  EXPECT_EQ(refused.GetEntryCount(), 0);
  // The error must name the missing signal, in quotes.
  EXPECT_TRUE(refused.GetLastError().find("\"Score\"") != std::string::npos) << refused.GetLastError();
  ComplexArray times, values;
  cpHighTime from = kStart, to = kStart + 1.0;
  EXPECT_EQ(refused.ReadTimeRange(from, to, times, values, 0, -1), -1);
}

TEST(OrvellaEdfDataFile, AnnotationsUnderEitherLabelWithTheirRecordsTimes) {
  jex::test::TempDir dir;
  std::string error;
  const std::string path = dir.File("app.edf");
  // The file has six 10-second records at 20 Hz, and each record carries one annotation, "record
  // r", 0.5 s after the record starts.
  ASSERT_TRUE(WriteApplicationEdf(path, 60, 20.0, 10.0, &error)) << error;
  for (const char* label : {"EDF Annotations", "Annotations"}) {
    SCOPED_TRACE(label);
    // The second pass renames the label in the same file, so it reads the first pass's file with
    // only that label changed.
    if (std::string(label) == "Annotations") ReplaceHeaderText(path, "EDF Annotations", "Annotations");
    // The snapshot is taken before any reader exists. The reader is scoped to the block below, so
    // it is destroyed before the bytes are compared again.
    const std::string before = jex::test::ReadFileBytes(path);
    {
      OrvellaEDFDataFile reader(path);
      ASSERT_TRUE(reader.IsOpen()) << reader.GetLastError();
      EXPECT_TRUE(reader.IsReady());
      ExperimentAnnotationArray annotations;
      // The range 10 s to 25 s covers the annotations of records 1 and 2, at 10.5 s and 20.5 s.
      // Record 3's annotation at 30.5 s comes from the first record after the end, which gives 3.
      ASSERT_EQ(reader.ReadEntry(kStart + 10.0, kStart + 25.0, annotations, 0), 3);
      EXPECT_EQ(annotations[0].comment, "record 1");
      EXPECT_EQ(annotations[2].comment, "record 3") << "the first record after the end is read too";
      // The annotation of record 2 sits 20 whole seconds after kStart, with a fraction of 0.5.
      EXPECT_EQ(annotations[1].start.GetSeconds(), kStart.GetSeconds() + 20);
      EXPECT_DOUBLE_EQ(annotations[1].start.GetFraction(), 0.5);
      EXPECT_DOUBLE_EQ((annotations[1].end - annotations[1].start).ToDouble(), kAnnotationSeconds) << "its duration";
      EXPECT_EQ(annotations[0].unique_id, annotations[2].unique_id) << "one id per read";
      annotations.clear();
      // Record 0 yields kTalRecordingStarts and then "record 0" at 0.5 s; the third annotation
      // comes from the record after the end.
      ASSERT_EQ(reader.ReadEntry(kStart, kStart + 5.0, annotations, 0), 3);
      EXPECT_EQ(annotations[0].comment, kTalRecordingStarts);
      EXPECT_EQ(annotations[1].comment, "record 0");
      // The file ends at 60 s, so a range from 50 s to 70 s is refused.
      EXPECT_EQ(reader.ReadEntry(kStart + 50.0, kStart + 70.0, annotations, 0), -1) << "past the end";
    }
    EXPECT_TRUE(jex::test::ReadFileBytes(path) == before) << "reading changed the file";
  }
}

TEST(OrvellaEdfDataFile, WindowsFollowTheRecordStamps) {
  jex::test::TempDir dir;
  std::string error;
  const std::string path = dir.File("app.edf");
  ASSERT_TRUE(WriteApplicationEdf(path, 30, 100.0, 10.0, &error)) << error;
  // These are the physical values the fixture wrote for channel 1, so the window's values must
  // match them exactly.
  const std::vector<double> expected = ApplicationValues(path, 1, 3000);
  OrvellaEDFDataFile reader(path);
  ComplexArray times, values;
  cpHighTime from = kStart + 9.0, to = kStart + 11.0;
  // The window from 9 s to 11 s crosses from record 0 into record 1 and must hold samples 900 to
  // 1099.
  ASSERT_EQ(reader.ReadTimeRange(from, to, times, values, 1, -1), 200);
  for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(values.Get(i).re, expected[900 + i]) << i;
  EXPECT_DOUBLE_EQ(times.Get(0).re, 9.0);
  from = kStart + 29.0;
  to = kStart + 31.0;
  // The window from 29 s to 31 s runs one second past the 30-second end, so it is refused.
  EXPECT_EQ(reader.ReadTimeRange(from, to, times, values, 1, -1), -1) << "no clamping at the end";
}

}  // namespace

namespace {

// Reads an entry in consecutive windows from its start to its end.
struct WindowsRead {
  // `values` and `times` hold the samples of all windows back to back. `counts` holds each
  // window's return value, including -1.
  std::vector<double> values, times;
  std::vector<int> counts;
};

WindowsRead ReadInWindows(LinearDataFileInterface& reader, int channel, double seconds) {
  WindowsRead read;
  ComplexArray times, values;
  const cpHighTime start = reader.GetStartTime();
  // The loop has no bound of its own. It ends only when the next window would pass the end time,
  // so a trailing partial window is never read.
  for (int64_t w = 0;; ++w) {
    cpHighTime from = start + seconds * static_cast<double>(w), to = start + seconds * static_cast<double>(w + 1);
    if (to > reader.GetEndTime()) break;
    const int n = reader.ReadTimeRange(from, to, times, values, channel, -1);
    EXPECT_GE(n, 0) << "window " << w << ": " << reader.GetLastError();
    read.counts.push_back(n);
    for (int i = 0; i < n; ++i) {
      read.values.push_back(values.Get(static_cast<uint32_t>(i)).re);
      read.times.push_back(times.Get(static_cast<uint32_t>(i)).re);
    }
  }
  return read;
}

}  // namespace

// Stamps of 10-second records from a recording that was paused, whose clock
// drifted or was set back, or that holds a stamp that is no time: every
// sample is read once, in order, at the time its record continues from, and
// a window inside a pause holds nothing.
TEST(OrvellaEdfDataFile, PausesAndClockChangesInTheStamps) {
  // This stamp is used as it stands; unlike the other stamps, it is not offset by kStart below.
  constexpr int64_t kNoTime = int64_t{1} << 50;
  // `went_back` marks the cases whose stamps run backwards, which are the ones where the reader
  // must leave a notice.
  struct Case {
    const char* name;
    std::vector<int64_t> stamps;    // seconds from kStart
    std::vector<double> starts;     // each record's time, seconds from the first stamp
    bool went_back;
  } cases[] = {
      {"continuous", {0, 10, 20, 30, 40}, {0, 10, 20, 30, 40}, false},
      {"drift within a second", {0, 10, 21, 31, 40}, {0, 10, 20, 30, 40}, false},
      {"a pause of an hour", {0, 10, 3620, 3630, 3640}, {0, 10, 3620, 3630, 3640}, false},
      {"a pause of 2 s", {0, 10, 22, 32, 42}, {0, 10, 22, 32, 42}, false},
      {"clock set back an hour", {0, 10, -3580, -3570, -3560}, {0, 10, 20, 30, 40}, true},
      {"a pause after the clock went back", {0, 10, -3580, 100, 110}, {0, 10, 20, 100, 110}, true},
      {"a stamp that is no time", {0, 10, kNoTime, 30, 40}, {0, 10, 20, 30, 40}, false},
  };
  jex::test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".edf");
    std::vector<int64_t> stamps;
    for (int64_t s : c.stamps) stamps.push_back(s == kNoTime ? s : kStart.GetSeconds() + s);
    std::string error;
    ASSERT_TRUE(WriteApplicationEdfStamped(path, stamps, 100.0, 10.0, &error)) << error;
    OrvellaEDFDataFile reader(path);
    ASSERT_TRUE(reader.IsOpen()) << reader.GetLastError();
    EXPECT_EQ(reader.GetNotice().empty(), !c.went_back) << reader.GetNotice();
    // The span ends 10 s after the last record's start; for the hour-long pause that is 3650 s.
    EXPECT_EQ(SecondsBetween(reader.GetEndTime(), reader.GetStartTime()), c.starts.back() + 10.0);

    const WindowsRead read = ReadInWindows(reader, 1, 2.0);
    // Each record holds 1000 samples of channel 1: 10 s at 100 Hz.
    const size_t total = 1000 * c.stamps.size();
    ASSERT_EQ(read.values.size(), total) << "no sample lost or read twice";
    const std::vector<double> expected = ApplicationValues(path, 1, static_cast<int64_t>(total));
    for (size_t p = 0; p < total; ++p) {
      ASSERT_EQ(read.values[p], expected[p]) << p;
      // Sample p belongs to record p / 1000 and lies (p % 1000) × 0.01 s after that record's
      // start. With the clock set back, p = 2000 lies at 20 s, not at -3580 s.
      ASSERT_NEAR(read.times[p], c.starts[p / 1000] + static_cast<double>(p % 1000) * 0.01, 1e-9) << p;
    }
    // Windows wholly inside a pause hold nothing; the others hold 200 samples.
    for (size_t w = 0; w < read.counts.size(); ++w) {
      // All record starts here are even, so every 2-second window lies either wholly in a record
      // or wholly in a pause. With the 2-second pause, the window at 20 s is empty and the window
      // at 22 s holds 200 samples.
      const double from = 2.0 * static_cast<double>(w);
      bool recorded = false;
      for (double s : c.starts) recorded = recorded || (from >= s && from < s + 10.0);
      EXPECT_EQ(read.counts[w], recorded ? 200 : 0) << "window at " << from << " s";
    }
  }
}

// A window costs O(log records) however long a pause: the work of reading a
// file window by window is the same with a pause of ten minutes or of a day,
// and a reader skips the pause when asked where the samples go on.
TEST(OrvellaEdfDataFile, WorkDoesNotGrowWithAPause) {
  jex::test::TempDir dir;
  int64_t work[2] = {0, 0};
  const int64_t pauses[2] = {600, 86400};
  for (int i = 0; i < 2; ++i) {
    std::vector<int64_t> stamps;
    // Records 30 and later are shifted by the pause, so record 29 ends at 300 s and record 30
    // starts at 300 s plus the pause.
    for (int r = 0; r < 60; ++r) stamps.push_back(kStart.GetSeconds() + 10 * r + (r >= 30 ? pauses[i] : 0));
    const std::string path = dir.File("paused" + std::to_string(i) + ".edf");
    std::string error;
    ASSERT_TRUE(WriteApplicationEdfStamped(path, stamps, 100.0, 10.0, &error)) << error;
    OrvellaEDFDataFile reader(path);
    ASSERT_TRUE(reader.IsOpen()) << reader.GetLastError();
    const cpHighTime paused = kStart + 300.0 + 1.0;
    // `at` gives the seconds after kStart of the time that NextSampleTime returns for entry 0.
    auto at = [&](const cpHighTime& t) { return SecondsBetween(reader.NextSampleTime(t, 0), kStart); };
    EXPECT_EQ(at(kStart + 299.0), 299.0) << "inside a record";
    // Inside the pause the answer is record 30's start: 900 s for the 10-minute pause and 86700 s
    // for the day.
    EXPECT_EQ(at(paused), 300.0 + static_cast<double>(pauses[i]));
    const double end = SecondsBetween(reader.GetEndTime(), kStart);
    EXPECT_EQ(at(reader.GetEndTime() + 5.0), end + 5.0) << "never back";
    ComplexArray times, values;
    int64_t samples = 0;
    // Each new window starts at NextSampleTime of the previous window's end, so a pause is crossed
    // in one step rather than through many empty windows.
    for (cpHighTime from = kStart; !(from + 2.0 > reader.GetEndTime());) {
      cpHighTime to = from + 2.0;
      const int n = reader.ReadTimeRange(from, to, times, values, 0, -1);
      ASSERT_GE(n, 0);
      samples += n;
      from = reader.NextSampleTime(to, 0);
    }
    // The total is 60 records of 1000 samples each on entry 0.
    EXPECT_EQ(samples, 60 * 1000);
    work[i] = reader.GetRecordsRead();
  }
  // Equal record counts show that the length of the pause adds no reads.
  EXPECT_EQ(work[0], work[1]);
  EXPECT_LE(work[1], 2 * 60) << "each stamp once at the open, each record once";
}
