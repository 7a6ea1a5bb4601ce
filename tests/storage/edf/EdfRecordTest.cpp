// The object layer: signals, records and their conversions, and the file's
// life from creation to reading back.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "storage/edf/EDFFile.h"
#include "storage/edf/edf_file.h"
#include "storage/edf/ExperimentFixture.h"
#include "support/TestPaths.h"

namespace {

// The scale is 2000 / 65535, about 0.0305 per code; 0.046 gives 1000.046 × 32.7675 − 32768 ≈
// 1.007, so code 1, while ±5000 clamp to the range ends.
TEST(EdfRecord, ConversionRoundsToTheNearestStepAndHoldsTheDigitalRange) {
  const EDFSignal signal("EEG1", "", "uV", -1000, 1000, -32768, 32767, "", 8);
  EDFSignalArray signals{signal};
  EDFDataRecord record(signals, EDFOffsetArray{0}, 8);
  struct Case {
    double physical;
    int16_t digital;
  } cases[] = {{0.01, 0},     {500, 16383},    {1000, 32767}, {-1000, -32768},
               {5000, 32767}, {-5000, -32768}, {0.046, 1},    {-0.03, -1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(record.SetPhysical(0, 0, c.physical));
    EXPECT_EQ(record.GetDigital(0, 0), c.digital) << c.physical;
  }
  // Code 0 then reads as 32768 × 2000 / 65535 − 1000 ≈ 0.0153, half a step above zero rather than
  // zero.
  record.SetDigital(0, 0, 0);
  // (digital - digital min) x (physical span / digital span) + physical min, as every EDF reader computes it.
  EXPECT_FLOAT_EQ(record.GetPhysical(0, 0), static_cast<float>(32768.0 * 2000.0 / 65535.0 - 1000.0));
  record.SetDigital(0, 0, -32768);
  EXPECT_FLOAT_EQ(record.GetPhysical(0, 0), -1000.0f);
  record.SetDigital(0, 0, 32767);
  EXPECT_NEAR(record.GetPhysical(0, 0), 1000.0f, 1e-4);
}

TEST(EdfRecord, ARecordConvertedInOnePassHoldsTheDigitsOfTheNearestStep) {
  // Halves round away from zero; the value just below a half stays below it.
  const EDFSignal signal("EEG1", "", "uV", -8192 * 0.049232f, 8192 * 0.049232f, -8192, 8192, "", 16);
  const double step = signal.GetScale(), low = -8192 * 0.049232f;
  // at(d) gives the physical value of a fractional code d, so the cases sit on halves, just below
  // one, and beyond the range.
  auto at = [&](double digital) { return (digital + 8192) * step + low; };
  const double physical[16] = {at(0.5),   at(-0.5),  at(2.5),     at(-2.5), at(0.49999999999999994),
                               at(100.4), at(-100.6), at(8191.7), at(9000), at(-9000),
                               NAN,       INFINITY,  -INFINITY,   0.0,      at(-8191.5),
                               at(3.0)};
  EDFDataRecord record(EDFSignalArray{signal}, EDFOffsetArray{0}, 16);
  ASSERT_TRUE(record.SetPhysicalSamples(0, physical, 16));
  for (int j = 0; j < 16; ++j) {
    // The conversion as it always was: one value at a time through std::lround.
    const double digital = (physical[j] - signal.GetHeader().physical_minimum) / signal.GetScale() - 8192;
    // !(digital >= -8192) is also true for NaN, since every comparison with NaN is false, so NaN
    // goes to the minimum and the infinities clamp to the ends.
    const int16_t expected = !(digital >= -8192) ? -8192 : digital >= 8192 ? 8192 : std::lround(digital);
    EXPECT_EQ(record.GetDigital(0, j), expected) << j;
  }
  // Part of a record, and what does not fit, leave the rest alone.
  record.Clear();
  // The first three values are codes 0.5, -0.5 and 2.5, which become 1, -1 and 3.
  ASSERT_TRUE(record.SetPhysicalSamples(0, physical, 3));
  EXPECT_EQ(record.GetDigital(0, 2), 3);
  EXPECT_EQ(record.GetDigital(0, 3), 0);
  // 17 exceeds the 16 samples, -1 is negative and signal 1 does not exist; sample 3 still reading
  // 0 shows that no refused call wrote anything.
  EXPECT_FALSE(record.SetPhysicalSamples(0, physical, 17));
  EXPECT_FALSE(record.SetPhysicalSamples(0, physical, -1));
  EXPECT_FALSE(record.SetPhysicalSamples(1, physical, 1));
  EXPECT_EQ(record.GetDigital(0, 3), 0);
}

TEST(EdfRecord, EveryFourteenBitCodeSurvivesTheAcquisitionRange) {
  // The acquisition unit's channels: -8192..8192 over its microvolt range.
  const EDFSignal signal("EEG1", "", "uV", -8192 * 0.049232f, 8192 * 0.049232f, -8192, 8192, "", 1);
  // All 16385 codes must survive the round trip through the float limits.
  for (int code = -8192; code <= 8192; ++code) {
    ASSERT_EQ(signal.ToDigital(signal.ToPhysical(static_cast<int16_t>(code))), code);
  }
}

TEST(EdfRecord, BadIndexesReadZeroAndWriteNothing) {
  EDFSignalArray signals{EDFSignal("A", "", "", -1, 1, -10, 10, "", 2), EDFSignal("B", "", "", -1, 1, -10, 10, "", 3)};
  // A holds buffer slots 0–1 and B slots 2–4 of one five-sample buffer, as the offsets say.
  EDFDataRecord record(signals, EDFOffsetArray{0, 2}, 5);
  for (int j = 0; j < 3; ++j) record.SetDigital(1, j, 7);
  // Signal and sample pairs: missing signals, A's sample 2, which would land in slot 2 and so on
  // B's first sample, and B's samples -1 and 3.
  const int bad[][2] = {{-1, 0}, {2, 0}, {0, 2}, {1, -1}, {1, 3}};
  for (const auto& index : bad) {
    EXPECT_FALSE(record.SetDigital(index[0], index[1], 9));
    EXPECT_FALSE(record.SetPhysical(index[0], index[1], 0.5));
    EXPECT_EQ(record.GetDigital(index[0], index[1]), 0);
  }
  int16_t out[3] = {};
  EXPECT_FALSE(record.GetSignalSamples(-1, out));
  EXPECT_EQ(record.WriteAnnotations(2, nullptr), -1);
  const std::vector<int16_t> all(record.GetSamples(), record.GetSamples() + 5);
  // B keeps its three 7s, so no refused write reached a neighbouring slot.
  EXPECT_EQ(all, (std::vector<int16_t>{0, 0, 7, 7, 7}));

  // A record built without a buffer reads 0 for any sample.
  EDFDataRecord without_samples(nullptr, 5);
  EXPECT_FALSE(without_samples.HasSamples());
  EXPECT_EQ(without_samples.GetDigital(0, 0), 0);
}

TEST(EdfRecord, ClearSignalTouchesOnlyItsOwnSamplesAndCopiesAreDeep) {
  EDFSignalArray signals{EDFSignal("A", "", "", -1, 1, -10, 10, "", 2), EDFSignal("B", "", "", -1, 1, -10, 10, "", 2)};
  EDFDataRecord record(signals, EDFOffsetArray{0, 2}, 4);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) record.SetDigital(i, j, static_cast<int16_t>(i * 2 + j + 1));
  // The copy is taken while the buffer holds 1, 2, 3, 4; reading 2 after the clear shows it has
  // its own buffer.
  EDFDataRecord copy = record;
  ASSERT_TRUE(record.ClearSignal(0));
  EXPECT_EQ(record.GetDigital(0, 1), 0);
  // Clearing A zeroed slots 0–1 and left B's 3.
  EXPECT_EQ(record.GetDigital(1, 0), 3);
  EXPECT_EQ(copy.GetDigital(0, 1), 2);

  const int16_t samples[] = {1, 2, 3, 4, 5};
  EDFDataRecord from_samples(samples, 5);
  EXPECT_EQ(from_samples.GetSamples()[4], 5);
}

class EdfFileTest : public ::testing::Test {
 protected:
  jex::test::TempDir dir_;
  std::string path_ = dir_.File("file.edf");
};

TEST_F(EdfFileTest, AfterEveryAppendTheFileIsTheWholeHeaderAndTheRecords) {
  // Only the count is rewritten after a record: the file must still hold
  // what writing the whole header would give, at every step.
  std::string error;
  edf_file_t* file = edf_file_create(path_.c_str(), 1700000000, &error);
  ASSERT_TRUE(file) << error;
  // The file is read back after every append below, so each record must be on disk even with this
  // flag false.
  file->flush_each_record = false;
  file->record_duration = 10;
  // Two signals of 5 and 1 samples make each record six samples, 12 bytes, which each append
  // returns.
  for (int samples : {5, 1}) {
    const edf_signal_t signal = edf_signal_make("S", "", "uV", -10, 10, -100, 100, "", samples);
    ASSERT_TRUE(edf_file_add_signal(file, &signal, &error)) << error;
  }
  std::vector<char> records;
  for (int r = 0; r < 12; ++r) {
    const int16_t samples[6] = {static_cast<int16_t>(r), -1, 2, -3, 4, static_cast<int16_t>(100 - r)};
    ASSERT_EQ(edf_file_append_record(file, samples, &error), 12) << error;
    records.insert(records.end(), reinterpret_cast<const char*>(samples), reinterpret_cast<const char*>(samples + 6));
    // Rendered from the state after the append, so it includes the new count.
    std::vector<char> expected = edf_file_render_header(file);
    expected.insert(expected.end(), records.begin(), records.end());
    std::ifstream in(path_, std::ios::binary);
    const std::vector<char> disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(disk, expected) << "after record " << r + 1;
  }
  ASSERT_TRUE(edf_file_close(file, &error)) << error;
}

TEST_F(EdfFileTest, OffsetsFollowTheSamplesPerRecord) {
  EDFFile file;
  ASSERT_TRUE(file.Open(path_, true));
  ASSERT_TRUE(file.SetRecordDuration(1));
  for (int samples : {4, 1, 1, 256, 400})
    ASSERT_TRUE(file.AddSignal(EDFSignal("S", "", "", -1, 1, -10, 10, "", samples)));
  EDFDataRecord record = file.MakeRecord();
  // Offsets are running sums of samples per record: 0, 4, 5, 6, then 6 + 256 = 262; the total 662
  // adds the last 400.
  EXPECT_EQ(record.GetOffsets(), (EDFOffsetArray{0, 4, 5, 6, 262}));
  EXPECT_EQ(file.GetRecordSize(), 662);
  EXPECT_EQ(record.GetCount(), 662);
  // One buffer per signal, sized to its samples per record.
  EXPECT_EQ(file.AllocateSignalBuffers()[3].size(), 256u);
}

TEST_F(EdfFileTest, FindSignalMatchesWholeTrimmedLabels) {
  EDFFile file;
  ASSERT_TRUE(file.Open(path_, true));
  ASSERT_TRUE(file.SetRecordDuration(1));
  for (const char* label : {"Score", "EEG1   ", "EEG2", "EDF Annotations"})
    ASSERT_TRUE(file.AddSignal(EDFSignal(label, "", "", -1, 1, -10, 10, "", 1)));
  struct Case {
    const char* pattern;
    int index;
  } cases[] = {{"EEG*", 1}, {"EEG1", 1}, {"EEG?", 1}, {"*2", 2}, {"Annotations", -1}, {"EDF Annotations", 3},
               {"BIO", -1}};
  // Trailing blanks are ignored and wildcards match, the first hit winning, so "EEG*" gives 1, not
  // 2; "Annotations" fails because the whole label must match.
  for (const Case& c : cases) EXPECT_EQ(file.FindSignal(c.pattern), c.index) << c.pattern;
  // A missing label yields a default signal with index -1 and label "unnamed" rather than a
  // failure.
  const EDFSignal missing = file.GetSignalByLabel("BIO");
  EXPECT_EQ(missing.GetIndex(), -1);
  EXPECT_EQ(missing.GetLabel(), "unnamed");
  EXPECT_EQ(file.GetSignalByLabel("EEG2").GetIndex(), 2);
}

TEST_F(EdfFileTest, WrittenRecordsReadBackAndAMismatchedRecordIsRefused) {
  EDFFile file;
  ASSERT_TRUE(file.Open(path_, true));
  ASSERT_TRUE(file.SetRecordDuration(2.5));
  ASSERT_TRUE(file.AddSignal(EDFSignal("A", "", "uV", -100, 100, -2048, 2047, "", 3)));
  ASSERT_TRUE(file.AddSignal(EDFSignal("B", "", "", 0, 255, 0, 255, "", 1)));
  auto record = file.NewRecord();
  for (int r = 0; r < 3; ++r) {
    for (int j = 0; j < 3; ++j) record->SetDigital(0, j, static_cast<int16_t>(r * 10 + j));
    record->SetDigital(1, 0, static_cast<int16_t>(r));
    // An index of -1 appends, as the count reaching 3 shows.
    ASSERT_TRUE(file.WriteRecord(*record, -1)) << file.GetLastError();
  }
  EXPECT_EQ(file.GetRecordCount(), 3);

  EDFDataRecord other(EDFSignalArray{EDFSignal("A", "", "", -1, 1, -10, 10, "", 4)}, EDFOffsetArray{0}, 4);
  // A record laid out for another signal set, and one without a buffer, are refused and not
  // counted.
  EXPECT_FALSE(file.WriteRecord(other));
  EXPECT_FALSE(file.WriteRecord(EDFDataRecord(nullptr, 4)));
  EXPECT_EQ(file.GetRecordCount(), 3);

  record->SetDigital(1, 0, 99);
  // The buffer still holds the last pass, A = 20, 21, 22, so record 1 takes those.
  ASSERT_TRUE(file.WriteRecord(*record, 1));  // overwrite in place
  EXPECT_EQ(file.GetRecordCount(), 3);
  ASSERT_TRUE(file.Close());

  EDFFile reader;
  ASSERT_TRUE(reader.Open(path_, false)) << reader.GetLastError();
  EXPECT_FALSE(reader.IsWritable());
  EXPECT_EQ(reader.GetRecordCount(), 3);
  EXPECT_FLOAT_EQ(reader.GetRecordDuration(), 2.5f);
  EDFDataRecord in = reader.MakeRecord();
  const int expected_a[] = {2, 22, 22};  // record 1 was overwritten with the last content
  const int expected_b[] = {0, 99, 2};
  for (int r = 0; r < 3; ++r) {
    ASSERT_TRUE(reader.ReadRecord(r, in));
    EXPECT_EQ(in.GetDigital(0, 2), expected_a[r]);
    EXPECT_EQ(in.GetDigital(1, 0), expected_b[r]);
  }
  EXPECT_FALSE(reader.ReadRecord(3, in));
  EXPECT_FALSE(reader.ReadRecord(-1, in));
  EXPECT_EQ(reader.GetSignal(0).GetPhysicalDimension(), "uV");
  // Physical span 200 over digital span 4095.
  EXPECT_FLOAT_EQ(reader.GetSignal(0).GetScale(), 200.0f / 4095.0f);
}

TEST_F(EdfFileTest, TheFileLayerOverwritesOnlyRecordsThatExist) {
  edf_file_t* file = edf_file_create(path_.c_str(), 0);
  ASSERT_NE(file, nullptr);
  file->record_duration = 1;
  const edf_signal_t signal = edf_signal_make("A", "", "", -1, 1, -10, 10, "", 2);
  ASSERT_TRUE(edf_file_add_signal(file, &signal));
  const int16_t first[] = {1, 2}, second[] = {3, 4};
  // One signal of 2 samples: four bytes per record.
  ASSERT_EQ(edf_file_append_record(file, first), 4);
  // Index 1 equals the count, so it is refused instead of appending.
  EXPECT_FALSE(edf_file_write_record(file, 1, second));
  EXPECT_FALSE(edf_file_write_record(file, -1, second));
  EXPECT_EQ(file->record_count, 1);
  ASSERT_TRUE(edf_file_write_record(file, 0, second));
  int16_t read[2] = {};
  ASSERT_TRUE(edf_file_read_record(file, 0, read));
  EXPECT_EQ(read[1], 4);
  ASSERT_TRUE(edf_file_close(file));
  // Header 256 × 2 for one signal plus one 4-byte record.
  EXPECT_EQ(std::filesystem::file_size(path_), 512u + 4u);
}

TEST_F(EdfFileTest, ReadingNeverWritesTheFile) {
  {
    EDFFile file;
    ASSERT_TRUE(file.Open(path_, true));
    ASSERT_TRUE(file.SetRecordDuration(1));
    ASSERT_TRUE(file.AddSignal(EDFSignal("A", "", "", -1, 1, -10, 10, "", 2)));
    // No Close call: leaving the block must leave a complete file, as it is read back next.
    ASSERT_TRUE(file.WriteRecord(file.MakeRecord()));
  }
  // A file written elsewhere, with a reserved field of its own.
  std::string bytes = edf_test::ReadFileBytes(path_);
  // Offset 192 starts the 44-byte reserved field, after the header-size field at 184.
  bytes.replace(192, 5, "EDF+C");
  std::ofstream(path_, std::ios::binary) << bytes;
  // Owner read only, so opening for reading must not need write access.
  chmod(path_.c_str(), 0400);

  EDFFile reader;
  ASSERT_TRUE(reader.Open(path_, false)) << reader.GetLastError();
  EXPECT_FALSE(reader.AddSignal(EDFSignal()));
  EXPECT_FALSE(reader.SetRecordDuration(2));
  EXPECT_FALSE(reader.WriteRecord(reader.MakeRecord()));
  EXPECT_TRUE(reader.Close());
  // Close on a reader must not rewrite the header; the bytes, reserved field included, stay as
  // they were.
  EXPECT_EQ(edf_test::ReadFileBytes(path_), bytes);

  EXPECT_FALSE(reader.Open(dir_.File("missing.edf"), false));
  // Opening a missing file for reading must not create it, and the error names it.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing.edf")));
  EXPECT_NE(reader.GetLastError().find("missing.edf"), std::string::npos);
}

TEST_F(EdfFileTest, OpeningWithOverwriteReplacesTheFile) {
  // 5000 bytes that opening with overwrite must truncate to nothing.
  std::ofstream(path_, std::ios::binary) << std::string(5000, 'x');
  EDFFile file;
  ASSERT_TRUE(file.Open(path_, true));
  EXPECT_EQ(std::filesystem::file_size(path_), 0u);
  EXPECT_EQ(file.GetRecordCount(), 0);
  EXPECT_EQ(file.GetPatientId(), "Unknown");
}

TEST_F(EdfFileTest, AFileThatCannotBeCreatedIsReportedAndNotOpen) {
  EDFFile file;
  EXPECT_FALSE(file.Open(dir_.File("no-such-folder/data.edf"), true));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_NE(file.GetLastError().find("cannot create"), std::string::npos) << file.GetLastError();
  // After a failed open the object accepts no records and counts none.
  EXPECT_FALSE(file.WriteRecord(file.MakeRecord()));
  EXPECT_EQ(file.GetRecordCount(), 0);
  EXPECT_FALSE(file.Open("", true));
}

TEST_F(EdfFileTest, SignalsThatTheHeaderCannotCarryAreRefused) {
  EDFFile file;
  ASSERT_TRUE(file.Open(path_, true));
  // Zero and negative durations are refused; 1e9 needs ten digits, more than an eight-character
  // field holds.
  EXPECT_FALSE(file.SetRecordDuration(0));
  EXPECT_FALSE(file.SetRecordDuration(-1));
  EXPECT_FALSE(file.SetRecordDuration(1e9));
  ASSERT_TRUE(file.SetRecordDuration(10));
  // Zero samples, a zero digital span, a physical limit too wide for eight characters, and limits
  // 1e-7 and 2e-7, which both render as "0.000000" and so leave no span.
  const EDFSignal bad[] = {
      EDFSignal("no samples", "", "", -1, 1, -10, 10, "", 0),
      EDFSignal("equal digital", "", "", -1, 1, 10, 10, "", 1),
      EDFSignal("too wide", "", "", -1, 123456789, -10, 10, "", 1),
      EDFSignal("equal physical", "", "", 0.0000001f, 0.0000002f, -10, 10, "", 1),
  };
  for (const EDFSignal& signal : bad) EXPECT_FALSE(file.AddSignal(signal)) << signal.GetLabel();
  EXPECT_EQ(file.GetSignalCount(), 0);
  ASSERT_TRUE(file.AddSignal(EDFSignal("A", "", "", -1, 1, -10, 10, "", 1)));
  ASSERT_TRUE(file.WriteRecord(file.MakeRecord()));
  // Once a record is written the layout is fixed: no more signals and no new duration.
  EXPECT_FALSE(file.AddSignal(EDFSignal("late", "", "", -1, 1, -10, 10, "", 1)));
  EXPECT_FALSE(file.SetRecordDuration(5));
}

TEST_F(EdfFileTest, AFailedAppendIsNotCountedAndLeavesTheFileAsItWas) {
  EDFFile file;
  ASSERT_TRUE(file.Open(path_, true));
  ASSERT_TRUE(file.SetRecordDuration(1));
  ASSERT_TRUE(file.AddSignal(EDFSignal("A", "", "", -1, 1, -10, 10, "", 1024)));
  EDFDataRecord record = file.MakeRecord();
  ASSERT_TRUE(file.WriteRecord(record));
  const auto size = std::filesystem::file_size(path_);

  // The file may not grow beyond what it holds now.
  struct rlimit old_limit {};
  // The file-size limit is lowered to the current size so the next append cannot grow the file.
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit limit = old_limit;
  limit.rlim_cur = size;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // Exceeding the limit raises SIGXFSZ, which by default ends the process; ignoring it makes the
  // write fail with an error instead.
  signal(SIGXFSZ, SIG_IGN);
  const bool written = file.WriteRecord(record);
  // Restored before any check, so a failing assertion cannot leave the process limited.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, SIG_DFL);

  EXPECT_FALSE(written);
  // The count, the error text and the size all show that the failed append left the file as it
  // was.
  EXPECT_EQ(file.GetRecordCount(), 1);
  EXPECT_NE(file.GetLastError().find("the record was not written (the file keeps its 1 record)"), std::string::npos)
      << file.GetLastError();
  EXPECT_EQ(std::filesystem::file_size(path_), size);
  // With the limit restored the same append succeeds, so the failure left the file usable.
  ASSERT_TRUE(file.WriteRecord(record)) << file.GetLastError();
  EXPECT_EQ(file.GetRecordCount(), 2);
}

}  // namespace
