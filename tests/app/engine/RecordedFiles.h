// Recorded files for the playback and baseline tests: experiment files as
// the engine writes them, with chosen scores and waveforms, and EDF files
// of any signal set.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "app/engine/EngineDoubles.h"
#include "storage/edf/EDFFile.h"
#include "storage/edf/ExperimentSignalSet.h"

namespace engine_test {

// The value of channel c at sample i of record r.
using Waveform = std::function<double(int c, int r, int i)>;

// The "StartTime" of a written file's first record; the others follow without a gap.
inline constexpr int64_t kFirstRecordStamp = 1700000000;

// An experiment file of `scores.size()` records of `duration` seconds at `rate`.
inline void WriteExperimentFile(const std::string& path, double rate, double duration, const std::vector<int>& scores,
                                const Waveform& wave) {
  EDFFile file;
  ASSERT_TRUE(file.Open(path, true));
  ASSERT_TRUE(file.SetRecordDuration(duration));
  ExperimentSignalLayout layout;
  ASSERT_TRUE(ExperimentSignalSet(file, "1740", FileChannels(rate), &layout));
  ASSERT_TRUE(file.WriteHeader());
  EDFDataRecord record = file.MakeRecord();
  for (size_t r = 0; r < scores.size(); ++r) {
    record.SetDigital(layout.score, 0, static_cast<int16_t>(scores[r]));
    SetRecordStartStamp(record, layout.start_time, kFirstRecordStamp + static_cast<int64_t>(r * duration));
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < layout.channel_samples[static_cast<size_t>(c)]; ++i)
        record.SetPhysical(layout.channels[static_cast<size_t>(c)], i, wave(c, static_cast<int>(r), i));
    ASSERT_TRUE(file.AppendRecord(record));
  }
  ASSERT_TRUE(file.Close());
}

// A plain EDF file with these labels, each at `rate`, of `records` records
// of `duration` seconds, values from `wave` (c: the signal's index).
inline void WriteEdfFile(const std::string& path, const std::vector<std::string>& labels, double rate, double duration,
                         int records, const Waveform& wave) {
  EDFFile file;
  ASSERT_TRUE(file.Open(path, true));
  ASSERT_TRUE(file.SetRecordDuration(duration));
  const int samples = static_cast<int>(rate * duration);
  for (const std::string& label : labels)
    ASSERT_TRUE(file.AddSignal(EDFSignal(label, "test", "uV", -500.0f, 500.0f, -32768, 32767, "", samples)));
  ASSERT_TRUE(file.WriteHeader());
  EDFDataRecord record = file.MakeRecord();
  for (int r = 0; r < records; ++r) {
    for (size_t c = 0; c < labels.size(); ++c)
      for (int i = 0; i < samples; ++i) record.SetPhysical(static_cast<int>(c), i, wave(static_cast<int>(c), r, i));
    ASSERT_TRUE(file.AppendRecord(record));
  }
  ASSERT_TRUE(file.Close());
}

// A sine of `hz` and `amplitude` at sample i of a signal sampled at `rate`.
inline double Tone(double amplitude, double hz, double rate, int r, int i, int samplesPerRecord) {
  const double t = (r * samplesPerRecord + i) / rate;
  return amplitude * std::sin(2.0 * std::numbers::pi * hz * t);
}

}  // namespace engine_test
