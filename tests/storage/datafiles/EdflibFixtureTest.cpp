// A file that no code of ours wrote: an EDF+ recording made with EDFlib's
// writer (two signals at different rates and annotations), read through the
// generic EDF reader.
#include <gtest/gtest.h>

#if JEX_HAVE_EDFLIB
#include <edflib.h>

#include <cmath>

#include "storage/datafiles/CreateDataFile.h"
#include "storage/datafiles/EDFDataFile.h"
#include "storage/datafiles/RecordingFixtures.h"
#include "support/ScopedTimeZone.h"
#include "support/TestPaths.h"

namespace {

constexpr int kSeconds = 10;
// These are samples per second, which EDFlib also uses as samples per record in its default
// 1-second records.
constexpr int kRates[2] = {200, 50};
constexpr double kRange = 1000.0;  // physical -1000..1000 over the 16-bit digital range

// Signal 0 is a sine of amplitude 900, and signal 1 is a ramp from -500 up to -1 over its 500
// samples, so both stay within ±1000.
double Written(int signal, int sample) { return signal == 0 ? 900.0 * std::sin(sample * 0.05) : -500.0 + sample; }

bool WriteWithEdflib(const std::string& path) {
  const int h = edfopen_file_writeonly(path.c_str(), EDFLIB_FILETYPE_EDFPLUS, 2);
  if (h < 0) return false;
  bool ok = true;
  const char* labels[2] = {"EEG Fpz-Cz", "Resp"};
  for (int s = 0; s < 2; ++s) {
    ok = ok && edf_set_samplefrequency(h, s, kRates[s]) == 0 && edf_set_physical_maximum(h, s, kRange) == 0 &&
         edf_set_physical_minimum(h, s, -kRange) == 0 && edf_set_digital_maximum(h, s, 32767) == 0 &&
         edf_set_digital_minimum(h, s, -32768) == 0 && edf_set_label(h, s, labels[s]) == 0 &&
         edf_set_physical_dimension(h, s, "uV") == 0;
  }
  ok = ok && edf_set_startdatetime(h, 2011, 3, 13, 7, 33, 20) == 0;
  std::vector<double> buffer;
  // Each call to edfwrite_physical_samples takes one record's samples for the next signal in turn,
  // so within each second signal 0 is written before signal 1.
  for (int second = 0; ok && second < kSeconds; ++second) {
    for (int s = 0; s < 2; ++s) {
      buffer.resize(static_cast<size_t>(kRates[s]));
      for (int j = 0; j < kRates[s]; ++j) buffer[static_cast<size_t>(j)] = Written(s, second * kRates[s] + j);
      ok = ok && edfwrite_physical_samples(h, buffer.data()) == 0;
    }
  }
  // Onsets and durations are in EDFlib's units of 100 microseconds: 2.5 s lasting 1 s, and 7.123 s
  // with a duration of -1, which EDFlib takes as none.
  ok = ok && edfwrite_annotation_utf8(h, 25000, 10000, "lights off") == 0 &&
       edfwrite_annotation_utf8(h, 71230, -1, "sensor check") == 0;
  // The file is closed even after a failed call, and the result is false if either the close or
  // any earlier call failed.
  return edfclose_file(h) == 0 && ok;
}

TEST(EdflibFixture, GenericReaderReadsAFileWrittenByEdflib) {
  // The expected start time of 1300001600 below holds when the header's date and time are read in
  // UTC.
  jex::test::ScopedTimeZone utc("UTC0");
  jex::test::TempDir dir;
  const std::string path = dir.File("edflib.edf");
  ASSERT_TRUE(WriteWithEdflib(path));
  const std::string before = recording_fixture::Fingerprint(path);

  // The factory chooses the reader, and for this file it must choose the generic EDF one.
  std::unique_ptr<DataFileInterface> reader = CreateDataFile(path);
  auto* edf = dynamic_cast<EDFDataFile*>(reader.get());
  ASSERT_NE(edf, nullptr);
  ASSERT_TRUE(edf->IsOpen()) << edf->GetLastError();
  ASSERT_EQ(edf->GetEntryCount(), 2) << "the annotation signal holds text, no samples: it is no entry";
  EXPECT_EQ(edf->GetEntryName(0), "EEG Fpz-Cz");
  EXPECT_EQ(edf->GetEntryName(1), "Resp");
  EXPECT_EQ(edf->FindEntry("EDF Annotations"), -1);
  EXPECT_EQ(edf->FindEntry("Resp*"), 1);
  EXPECT_DOUBLE_EQ(edf->GetSampleRate(0), 200.0);
  EXPECT_DOUBLE_EQ(edf->GetSampleRate(1), 50.0);
  EXPECT_EQ(edf->GetStartTime().GetSeconds(), 1300001600);  // 2011-03-13 07:33:20 UTC
  EXPECT_EQ(SecondsBetween(edf->GetEndTime(), edf->GetStartTime()), kSeconds);

  // The tolerance is one digital step, 2000 / 65535 ≈ 0.0305, which covers rounding to 16-bit
  // codes.
  const double step = 2 * kRange / 65535;  // one digital step
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    ComplexArray times, values;
    // There are five 2-second windows, holding 400 samples each for signal 0 and 100 each for
    // signal 1.
    for (int w = 0; w < kSeconds / 2; ++w) {
      cpHighTime from = edf->GetStartTime() + 2.0 * w, to = from + 2.0;
      ASSERT_EQ(edf->ReadTimeRange(from, to, times, values, s, -1), 2 * kRates[s]);
      for (int i = 0; i < 2 * kRates[s]; ++i) {
        const int sample = w * 2 * kRates[s] + i;
        ASSERT_NEAR(values.Get(static_cast<uint32_t>(i)).re, Written(s, sample), step) << sample;
        ASSERT_NEAR(times.Get(static_cast<uint32_t>(i)).re, static_cast<double>(sample) / kRates[s], 1e-9);
      }
    }
  }
  // The reader is released before the fingerprint is taken again.
  reader.reset();
  EXPECT_TRUE(recording_fixture::Fingerprint(path) == before) << "reading changed the file";
}

}  // namespace
#endif
