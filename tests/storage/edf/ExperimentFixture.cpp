/*
 * Builds a predictable experiment file and checks it. CreateExperimentFile opens the path for
 * writing, sets the header fields in order and lets ExperimentSignalSet add the signals and fill
 * the layout. FillRecord derives every value of record r (stamp, score, channel codes,
 * annotations) from r, and ExpectRecord recomputes the same values from r. A test therefore fills
 * and checks with the same index and the same layout. ReadFileBytes returns the raw file.
 */
#include "storage/edf/ExperimentFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace edf_test {

std::vector<ExperimentChannel> UnitChannels(double rate) {
  std::vector<ExperimentChannel> channels;
  for (const char* name : {"EEG1", "EEG2", "EMG"}) {
    channels.push_back({name, "uV", 14, rate, [](int code) { return code * kVoltsPerCode; }});
  }
  return channels;
}

int16_t ExpectedCode(int channel, int record, int sample) {
  // For non-negative inputs, n % 16385 lies in 0..16384, so the code spans -8192..8192. Channel 0,
  // record 1, sample 0 gives 7919 - 8192 = -273.
  const int n = record * 7919 + sample * 37 + channel * 5000;
  return static_cast<int16_t>(n % 16385 - 8192);
}

std::vector<std::pair<float, std::string>> ExpectedAnnotations(int record) {
  // Records 0, 3 and 6 get two annotations, records 1 and 4 get one, and records 2 and 5 get none,
  // so empty annotation lists are covered too.
  switch (record % 3) {
    case 0: return {{0.0f, "Record " + std::to_string(record) + " begins"}, {0.5f, "TTL In = 1"}};
    case 1: return {{1.25f, "TTL In = 0"}};
    default: return {};
  }
}

bool CreateExperimentFile(EDFFile& file, const std::string& path, double duration, double rate,
                          ExperimentSignalLayout* layout, std::string* error) {
  // The chain stops at the first setter that fails, and the file's last error becomes the reason.
  if (!file.Open(path, true) || !file.SetStartTime(kFirstStamp) || !file.SetPatientId("mouse 7") ||
      !file.SetRecordingId("deprivation run") || !file.SetRecordDuration(duration)) {
    *error = file.GetLastError();
    return false;
  }
  return ExperimentSignalSet(file, "1740", UnitChannels(rate), layout, error);
}

void FillRecord(EDFDataRecord& record, const ExperimentSignalLayout& layout, int r) {
  // Cleared first so nothing from a record filled earlier carries into this one.
  record.Clear();
  SetRecordStartStamp(record, layout.start_time, kFirstStamp + r);
  record.SetDigital(layout.score, 0, static_cast<int16_t>(r % 4));
  for (size_t c = 0; c < layout.channels.size(); ++c) {
    const int signal = layout.channels[c];
    const EDFSignal& header = record.GetSignals()[static_cast<size_t>(signal)];
    for (int j = 0; j < layout.channel_samples[c]; ++j) {
      // Through the physical value, as the acquisition path stores it.
      record.SetPhysical(signal, j, header.ToPhysical(ExpectedCode(static_cast<int>(c), r, j)));
    }
  }
  // A fresh list for each record, so no annotation of an earlier record is written again.
  edf_annotation_list_t list;
  for (const auto& [onset, text] : ExpectedAnnotations(r)) edf_annotation_list_add(&list, onset, 0.0f, text.c_str());
  record.WriteAnnotations(layout.annotations, &list, true, 0.0f);
}

void ExpectRecord(const EDFDataRecord& record, const ExperimentSignalLayout& layout, int r) {
  int64_t stamp = 0;
  ASSERT_TRUE(GetRecordStartStamp(record, layout.start_time, &stamp));
  EXPECT_EQ(stamp, kFirstStamp + r);
  EXPECT_EQ(record.GetDigital(layout.score, 0), r % 4);
  for (size_t c = 0; c < layout.channels.size(); ++c) {
    for (int j = 0; j < layout.channel_samples[c]; ++j) {
      // ASSERT stops at the first wrong sample instead of reporting every later one; the values
      // were stored as physical values, so this checks that the conversion gives back the exact
      // code.
      ASSERT_EQ(record.GetDigital(layout.channels[c], j), ExpectedCode(static_cast<int>(c), r, j))
          << "record " << r << " channel " << c << " sample " << j;
    }
  }
  edf_annotation_list_t list;
  ASSERT_TRUE(record.ReadAnnotations(layout.annotations, &list));
  const auto expected = ExpectedAnnotations(r);
  // Only onsets and texts are compared below; durations are not checked.
  ASSERT_EQ(list.count, static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(list.onsets[i], expected[i].first);
    EXPECT_EQ(list.texts[i], expected[i].second);
  }
}

std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  if (FILE* in = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
    std::fclose(in);
  }
  return bytes;
}

}  // namespace edf_test
