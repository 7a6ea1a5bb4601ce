// The experiment file as third-party readers see it, and the signal set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "storage/edf/ExperimentFixture.h"
#include "storage/edf/ThirdPartyReaders.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"

namespace {

// Header text comes back padded with blanks to its field.
std::string RightTrimmed(std::string text) {
  // For an all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
  // empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

using edf_test::ExpectedCode;

// Four records of 2 s at 400 Hz give each channel 800 samples per record, the figure used in the
// loops below.
constexpr int kRecords = 4;
constexpr double kDuration = 2.0;
constexpr double kRate = 400.0;
const std::vector<std::string> kChannels = {"EEG1", "EEG2", "EMG"};

// SetUp writes kRecords records through the fixture's helpers, closes the file so its header holds
// the final count, then opens it again in reader_ for the tests.
class EdfInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    EDFFile file;
    std::string error;
    ASSERT_TRUE(edf_test::CreateExperimentFile(file, path_, kDuration, kRate, &layout_, &error)) << error;
    EDFDataRecord record = file.MakeRecord();
    for (int r = 0; r < kRecords; ++r) {
      edf_test::FillRecord(record, layout_, r);
      ASSERT_TRUE(file.WriteRecord(record)) << file.GetLastError();
    }
    ASSERT_TRUE(file.Close()) << file.GetLastError();
    ASSERT_TRUE(reader_.Open(path_, false)) << reader_.GetLastError();
  }

  // The physical value the file holds for a code of channel c.
  double Physical(int c, int code) const {
    // c is the channel number 0 to 2, mapped through layout_.channels to its signal index.
    return reader_.GetSignal(layout_.channels[static_cast<size_t>(c)]).ToPhysical(static_cast<int16_t>(code));
  }
  // The physical size of one code, used as the tolerance for readers that scale values with their
  // own arithmetic.
  double Step(int c) const { return reader_.GetSignal(layout_.channels[static_cast<size_t>(c)]).GetScale(); }

  jex::test::TempDir dir_;
  // dir_ is declared first and so built first, which lets File be called here.
  std::string path_ = dir_.File("experiment.edf");
  ExperimentSignalLayout layout_;
  EDFFile reader_;
};

TEST_F(EdfInterop, TheSevenSignalsOfAnExperiment) {
  struct Expected {
    const char* label;
    const char* dimension;
    float physical_min, physical_max;
    int digital_min, digital_max;
    const char* prefiltering;
    int samples;
  } expected[] = {
      {"StartTime", "s", 0, 1, -32768, 32767, "", 4},
      {"Gain", "", 1, 20, 1, 20, "", 1},
      {"Score", "", 0, 255, 0, 255, "", 1},
      {"EEG1", "uV", -403.3085f, 403.3085f, -8192, 8192, "none", 800},
      {"EEG2", "uV", -403.3085f, 403.3085f, -8192, 8192, "none", 800},
      {"EMG", "uV", -403.3085f, 403.3085f, -8192, 8192, "none", 800},
      {"EDF Annotations", "", 0, 1, 0, 1, "", 400},
  };
  // 2048 header bytes are 256 for the fixed part plus 256 for each of the seven signals; 800
  // samples are 2 s at 400 Hz.
  ASSERT_EQ(reader_.GetSignalCount(), 7);
  EXPECT_EQ(reader_.GetFileRecord()->header_bytes, 2048);
  EXPECT_EQ(RightTrimmed(reader_.GetPatientId()), "mouse 7");
  EXPECT_EQ(RightTrimmed(reader_.GetRecordingId()), "deprivation run");
  EXPECT_EQ(reader_.GetStartTime(), edf_test::kFirstStamp);
  for (int i = 0; i < 7; ++i) {
    const EDFSignal signal = reader_.GetSignal(i);
    const Expected& e = expected[i];
    EXPECT_EQ(signal.GetLabel(), e.label);
    EXPECT_EQ(RightTrimmed(signal.GetTransducer()), "1740") << e.label;
    EXPECT_EQ(RightTrimmed(signal.GetPhysicalDimension()), e.dimension) << e.label;
    EXPECT_NEAR(signal.GetPhysicalMin(), e.physical_min, 1e-3) << e.label;
    EXPECT_NEAR(signal.GetPhysicalMax(), e.physical_max, 1e-3) << e.label;
    EXPECT_EQ(signal.GetDigitalMin(), e.digital_min) << e.label;
    EXPECT_EQ(signal.GetDigitalMax(), e.digital_max) << e.label;
    EXPECT_EQ(RightTrimmed(signal.GetPrefiltering()), e.prefiltering) << e.label;
    EXPECT_EQ(signal.GetSamplesPerRecord(), e.samples) << e.label;
  }
  // The three channels follow StartTime, Gain and Score, with the annotation signal last.
  EXPECT_EQ(layout_.channels, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(layout_.annotations, 6);

  EDFDataRecord record = reader_.MakeRecord();
  for (int r = 0; r < kRecords; ++r) {
    ASSERT_TRUE(reader_.ReadRecord(r, record));
    edf_test::ExpectRecord(record, layout_, r);
    EXPECT_EQ(record.GetDigital(layout_.gain, 0), 0);
  }
}

TEST_F(EdfInterop, AtFourHundredHertzAndTenSecondsARecordIs24812Bytes) {
  EDFFile file;
  ExperimentSignalLayout layout;
  std::string error;
  ASSERT_TRUE(edf_test::CreateExperimentFile(file, dir_.File("ten.edf"), 10, 400, &layout, &error)) << error;
  // GetRecordSize counts samples: 4 + 1 + 1 + 3 × 4000 + 400 = 12406, at two bytes each.
  EXPECT_EQ(2 * file.GetRecordSize(), 24812);
  EXPECT_EQ(layout.channel_samples, (std::vector<int>{4000, 4000, 4000}));
}

// Each case must fail and name its reason: 0.5 Hz over 1 s is half a sample and a zero rate gives
// none, both under one message.
TEST_F(EdfInterop, SignalSetRefusals) {
  struct Case {
    const char* name;
    double duration;
    ExperimentChannel channel;
    const char* error;
  } cases[] = {
      {"no whole sample", 1, {"EEG1", "uV", 14, 0.5, [](int c) { return c * 1e-6; }}, "no whole sample"},
      {"zero rate", 1, {"EEG1", "uV", 14, 0, [](int c) { return c * 1e-6; }}, "no whole sample"},
      {"too many bits", 1, {"EEG1", "uV", 17, 400, [](int c) { return c * 1e-6; }}, "ADC bits"},
      {"no conversion", 1, {"EEG1", "uV", 14, 400, nullptr}, "no code-to-value"},
  };
  for (const Case& c : cases) {
    EDFFile file;
    ASSERT_TRUE(file.Open(dir_.File("refused.edf"), true));
    ASSERT_TRUE(file.SetRecordDuration(c.duration));
    std::string error;
    EXPECT_FALSE(ExperimentSignalSet(file, "1740", {c.channel}, nullptr, &error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
  // Sixteen bits keep the top of the range within 16 bits; 0.7 s at 10 Hz is 7 samples.
  EDFFile file;
  ASSERT_TRUE(file.Open(dir_.File("sixteen.edf"), true));
  ASSERT_TRUE(file.SetRecordDuration(0.7));
  ExperimentSignalLayout layout;
  ASSERT_TRUE(ExperimentSignalSet(file, "1740", {{"X", "uV", 16, 10, [](int c) { return c * 1e-6; }}}, &layout));
  // Index 3 because the three fixed signals come first.
  EXPECT_EQ(file.GetSignal(3).GetDigitalMax(), 32767);
  EXPECT_EQ(layout.channel_samples[0], 7);
  EDFFile closed;
  // A file never opened takes no signals.
  EXPECT_FALSE(ExperimentSignalSet(closed, "1740", {}, nullptr));
}

TEST_F(EdfInterop, MneReadsSignalsWithinOneStepAndTheAnnotationTexts) {
  const edf_test::MneView mne = edf_test::ReadWithMne(path_, kChannels);
  // Skipped, not failed, when the Python reader cannot be run.
  if (!mne.skipped.empty()) GTEST_SKIP() << "python3-mne is not usable: " << mne.skipped;
  ASSERT_TRUE(mne.failure.empty()) << mne.failure;
  EXPECT_DOUBLE_EQ(mne.sfreq, kRate);
  // 4 × 2 s × 400 Hz = 3200 samples per channel.
  EXPECT_EQ(mne.times, static_cast<long>(kRecords * kDuration * kRate));
  for (int c = 0; c < 3; ++c) {
    // MNE joins the records, so sample j of record r sits at r × 800 + j.
    const std::vector<double>& values = mne.channels.at(kChannels[static_cast<size_t>(c)]);
    ASSERT_EQ(values.size(), static_cast<size_t>(kRecords * 800));
    for (int r = 0; r < kRecords; ++r) {
      for (int j = 0; j < 800; ++j) {
        ASSERT_NEAR(values[static_cast<size_t>(r * 800 + j)], Physical(c, ExpectedCode(c, r, j)), Step(c))
            << kChannels[static_cast<size_t>(c)] << " record " << r << " sample " << j;
      }
    }
  }
  // MNE places each onset as if counted from the file's start.
  std::vector<std::pair<double, std::string>> expected;
  for (int r = 0; r < kRecords; ++r)
    for (const auto& [onset, text] : edf_test::ExpectedAnnotations(r)) expected.emplace_back(onset, text);
  std::vector<std::pair<double, std::string>> seen = mne.annotations;
  // Both lists are sorted by onset and text, so the order in which annotations are reported does
  // not matter.
  std::sort(expected.begin(), expected.end());
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].second, expected[i].second);
    EXPECT_NEAR(seen[i].first, expected[i].first, 1e-6) << seen[i].second;
  }
}

TEST_F(EdfInterop, EdflibOpensItStrictlyWithTheSameValues) {
  const edf_test::EdflibView edflib = edf_test::ReadWithEdflib(path_);
  if (!edflib.skipped.empty()) GTEST_SKIP() << edflib.skipped;
  ASSERT_EQ(edflib.error, 0) << "EDFlib refused the file";
  EXPECT_EQ(edflib.filetype, 0);  // plain EDF
  EXPECT_EQ(edflib.signals, 7);
  EXPECT_EQ(edflib.records, kRecords);
  // StartTime, Gain, Score, the three channels and the annotation signal, in header order.
  EXPECT_EQ(edflib.samples_per_record, (std::vector<int>{4, 1, 1, 800, 800, 800, 400}));
  for (int c = 0; c < 3; ++c) {
    const std::string& name = kChannels[static_cast<size_t>(c)];
    const std::vector<int>& digital = edflib.digital.at(name);
    const std::vector<double>& physical = edflib.physical.at(name);
    ASSERT_EQ(digital.size(), static_cast<size_t>(kRecords * 800));
    ASSERT_EQ(physical.size(), digital.size());
    for (int r = 0; r < kRecords; ++r) {
      for (int j = 0; j < 800; ++j) {
        const size_t at = static_cast<size_t>(r * 800 + j);
        // Codes must match exactly; only the physical values, which EDFlib computes, are allowed
        // one step.
        ASSERT_EQ(digital[at], ExpectedCode(c, r, j)) << name << " record " << r << " sample " << j;
        ASSERT_NEAR(physical[at], Physical(c, digital[at]), Step(c));
      }
    }
  }
  // One Score sample per record, holding the record's number.
  EXPECT_EQ(edflib.digital.at("Score"), (std::vector<int>{0, 1, 2, 3}));
}

// Physical limits whose float does not print in 8 characters (3276.7 is
// 3276.69995...): the header rounds them ("3276.700"), and third-party
// readers scale every code as the writer meant it. A cut ("3276.699") made
// every value read back low.
TEST(EdfInteropLimits, RoundedLimitsScaleAsWritten) {
  jex::test::TempDir dir;
  const std::string path = dir.File("limits.edf");
  // Both ends of the digital range, zero, and two values in between.
  const int codes[] = {-32767, -1, 0, 10000, 32767};
  {
    EDFFile file;
    // The && chain stops at the first failing call, whose reason GetLastError then reports.
    ASSERT_TRUE(file.Open(path, true) && file.SetRecordDuration(1.0) &&
                file.AddSignal(EDFSignal("EEG1", "", "uV", -3276.7f, 3276.7f, -32767, 32767, "", 5)))
        << file.GetLastError();
    EDFDataRecord record = file.MakeRecord();
    for (int j = 0; j < 5; ++j) record.SetDigital(0, j, static_cast<int16_t>(codes[j]));
    ASSERT_TRUE(file.AppendRecord(record) && file.Close()) << file.GetLastError();
  }
  const std::string bytes = jex::test::ReadFileBytes(path);
  // 104 = 16 + 80 + 8 bytes of label, transducer and dimension, after which the two physical
  // limits sit side by side.
  EXPECT_EQ(bytes.substr(256 + 104, 16), "-3276.703276.700");
  // Code d is d / 10 uV.
  EDFFile ours;
  ASSERT_TRUE(ours.Open(path, false));
  EDFDataRecord record = ours.MakeRecord();
  ASSERT_TRUE(ours.ReadRecord(0, record));
  // The span 6553.4 over 65534 codes is 0.1 per code.
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(record.GetPhysical(0, j), codes[j] / 10.0, 2e-4) << codes[j];
  const edf_test::MneView mne = edf_test::ReadWithMne(path, {"EEG1"});
  // Skipping comes after our own reader's checks, so those run either way.
  if (!mne.skipped.empty()) GTEST_SKIP() << mne.skipped;
  ASSERT_TRUE(mne.failure.empty()) << mne.failure;
  const std::vector<double>& values = mne.channels.at("EEG1");
  ASSERT_EQ(values.size(), 5u);
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(values[static_cast<size_t>(j)], codes[j] / 10.0, 1e-6) << codes[j];
}

}  // namespace
