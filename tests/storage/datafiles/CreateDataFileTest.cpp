// The reader factory over a recording of every format: each opens by its
// path, finds EEG1 by name as sampled data, and gives 2-second windows from
// start to end holding the ramp at evenly spaced times, as the baseline
// analysis reads them; no input changes. Then the paths that give no reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "storage/datafiles/ChunkStreamFile.h"
#include "storage/datafiles/CreateDataFile.h"
#include "storage/datafiles/EDFDataFile.h"
#include "storage/datafiles/OrvellaEDFDataFile.h"
#include "storage/datafiles/RecordingContainerFile.h"
#include "storage/datafiles/RecordingFixtures.h"
#include "storage/datafiles/ZVFSDataFile.h"
#include "support/TestPaths.h"

namespace {

using namespace recording_fixture;

constexpr int kSeconds = 60;
constexpr double kRate = 100.0;
constexpr int64_t kSamples = 6000;

struct Format {
  const char* name;
  const char* file;
  std::function<bool(const std::string& path, std::string* error)> write;
  // The value of EEG1's sample s.
  std::function<std::vector<double>(const std::string& path)> values;
  // How far a sample's time may lie from s / rate: EDF times are exact; a
  // chunk block spreads its samples evenly between its first and last stamp.
  double time_tolerance;
  std::function<bool(DataFileInterface*)> is_expected_reader;
};

std::vector<double> Ramp(const std::string&) {
  std::vector<double> values;
  for (int64_t s = 0; s < kSamples; ++s) values.push_back(RampValue(0, s));
  return values;
}

template <class T>
bool Is(DataFileInterface* reader) {
  return dynamic_cast<T*>(reader) != nullptr;
}

TEST(CreateDataFile, EveryFormatYieldsTheRampInTwoSecondWindows) {
  const Format formats[] = {
      {"application EDF", "app.edf",
       [](const std::string& p, std::string* e) { return WriteApplicationEdf(p, kSeconds, kRate, 10.0, e); },
       [](const std::string& p) { return ApplicationValues(p, 0, kSamples); }, 1e-9, Is<OrvellaEDFDataFile>},
      {"generic EDF", "generic.edf",
       [](const std::string& p, std::string* e) { return WriteGenericEdf(p, kSeconds, kRate, e); }, Ramp, 1e-9,
       Is<EDFDataFile>},
      {"chunk directory", "recording",
       [](const std::string& p, std::string* e) { return WriteChunkDirectory(p, kSeconds, kRate, e); }, Ramp,
       1.0 / kRate + 1e-9, Is<TessikDirDataFile>},
      {"container", "recording.zvfs",
       [](const std::string& p, std::string* e) { return WriteContainer(p, kSeconds, kRate, kZvfsDefaultPayload, e); },
       Ramp, 1.0 / kRate + 1e-9, Is<ZVFSDataFile>},
  };
  jex::test::TempDir dir;
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    const std::string path = dir.File(format.file);
    std::string error;
    ASSERT_TRUE(format.write(path, &error)) << error;
    const std::string before = Fingerprint(path);
    const std::vector<double> expected = format.values(path);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kSamples));
    std::map<double, int64_t> sample_of;
    for (int64_t s = 0; s < kSamples; ++s) sample_of[expected[static_cast<size_t>(s)]] = s;

    std::string why;
    std::unique_ptr<DataFileInterface> reader = CreateDataFile(path, &why);
    ASSERT_NE(reader, nullptr) << why;
    EXPECT_TRUE(format.is_expected_reader(reader.get()));
    const int i = reader->FindEntry("EEG1");
    ASSERT_GE(i, 0);
    EXPECT_EQ(reader->GetEntryAttribute(i), kSampledDataAttribute);
    auto* entry = dynamic_cast<LinearDataFileInterface*>(reader->GetEntry(i));
    ASSERT_NE(entry, nullptr);
    EXPECT_DOUBLE_EQ(entry->GetSampleRate(i), kRate);

    // Windows as the baseline analysis takes them; a sample met twice at a
    // window's edge counts once.
    const cpHighTime start = entry->GetStartTime();
    const cpHighTime end = entry->GetEndTime();
    EXPECT_NEAR(SecondsBetween(end, start), kSeconds, 1.0 / kRate + 1e-9);
    int64_t next = 0;
    ComplexArray times, values;
    for (int w = 0; start + 2.0 * w < end; ++w) {
      cpHighTime from = start + 2.0 * w, to = start + 2.0 * (w + 1);
      const int n = entry->ReadTimeRange(from, to, times, values, i, -1);
      ASSERT_GE(n, 199) << "window " << w << ": " << entry->GetLastError();
      ASSERT_EQ(times.GetCount(), static_cast<uint32_t>(n));
      for (int v = 0; v < n; ++v) {
        const auto found = sample_of.find(values.Get(static_cast<uint32_t>(v)).re);
        ASSERT_NE(found, sample_of.end()) << "window " << w << " value " << v;
        const int64_t s = found->second;
        ASSERT_NEAR(times.Get(static_cast<uint32_t>(v)).re, s / kRate, format.time_tolerance) << "sample " << s;
        if (s < next) continue;
        ASSERT_EQ(s, next) << "window " << w << " skips a sample";
        ++next;
      }
    }
    EXPECT_EQ(next, kSamples) << "the windows cover the recording";
    reader.reset();
    EXPECT_TRUE(Fingerprint(path) == before) << "the input changed";
  }
}

TEST(CreateDataFile, PathsThatGiveNoReaderOrAFixedKind) {
  jex::test::TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteGenericEdf(dir.File("upper.EDF"), 2, 10.0, &error)) << error;
  std::ofstream(dir.File("samples.dat")) << "x";
  std::ofstream(dir.File("bad.zvfs")) << "not a container";
  std::ofstream(dir.File("bad.data")) << "not a stream";
  std::filesystem::create_directory(dir.File("empty folder"));

  std::string why;
  EXPECT_EQ(CreateDataFile(dir.File("upper.EDF"), &why), nullptr) << "the patterns are case-sensitive";
  EXPECT_EQ(CreateDataFile(dir.File("samples.dat")), nullptr);
  EXPECT_EQ(CreateDataFile(dir.File("bad.zvfs"), &why), nullptr);
  EXPECT_TRUE(why.find("not a container") != std::string::npos) << why;
  EXPECT_EQ(CreateDataFile(dir.File("missing.zvfs")), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.zvfs")));

  // A chunk file is returned even when it cannot be read: it says why and has no sampled entry.
  std::unique_ptr<DataFileInterface> data = CreateDataFile(dir.File("bad.data"));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data->GetEntryAttribute(0), kSampledDataAttribute);
  EXPECT_TRUE(data->GetLastError().find("shorter than") != std::string::npos) << data->GetLastError();

  // A folder is a chunk directory even without database: entry 0 alone.
  std::unique_ptr<DataFileInterface> folder = CreateDataFile(dir.File("empty folder"));
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->GetEntryCount(), 1);
  EXPECT_EQ(folder->GetType(0), kDataFileContainer);
  EXPECT_EQ(folder->FindEntry("EEG1"), -1);
  EXPECT_EQ(folder->FindEntry(""), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty folder/experiment.db3")));
}

}  // namespace
