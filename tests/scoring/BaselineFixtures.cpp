/*
 * Writes the baseline recordings that the header declares, through the system's EDF writer.
 * WriteApplicationBaseline builds the application's experiment layout with ExperimentSignalSet and
 * fills one-second records with the three test signals. WriteLongBaseline adds one plain signal
 * and fills it with the drifting mix. Both follow the same order: open, configure, append the
 * records, then close. Any failing step, the close included, ends in Fail, which copies the
 * writer's last error into the caller's string when one is given.
 */
#include "scoring/BaselineFixtures.h"

#include <vector>

#include "storage/edf/EDFFile.h"
#include "storage/edf/ExperimentSignalSet.h"

namespace baseline_fixture {

namespace {

bool Fail(std::string* error, const EDFFile& file) {
  if (error) *error = file.GetLastError();
  return false;
}

}  // namespace

bool WriteApplicationBaseline(const std::string& path, int seconds, double rate, double amplitude, double hz,
                              std::string* error, double modulation) {
  EDFFile file;
  if (!file.Open(path, true) || !file.SetStartTime(kStart.GetSeconds()) || !file.SetRecordDuration(1.0)) {
    return Fail(error, file);
  }
  // 0.05 uV per code: +-409.6 uV in 14 bits.
  std::vector<ExperimentChannel> channels;
  for (const char* name : {"EEG1", "EEG2", "EMG"}) {
    // All three channels share `rate`, so one sample count per record serves them all below.
    channels.push_back({name, "uV", 14, rate, [](int code) { return code * 0.05e-6; }});
  }
  ExperimentSignalLayout layout;
  std::string reason;
  if (!ExperimentSignalSet(file, "1740", channels, &layout, &reason)) {
    if (error) *error = reason;
    return false;
  }
  file.SetFlushEachRecord(false);
  EDFDataRecord record = file.MakeRecord();
  // Taken from channel 0 only, which holds because the three channels were given the same rate.
  const int k = layout.channel_samples[0];
  for (int r = 0; r < seconds; ++r) {
    record.Clear();
    // Record r is stamped kStart plus r seconds, so the stamps run on without gaps.
    SetRecordStartStamp(record, layout.start_time, kStart.GetSeconds() + r);
    for (int j = 0; j < k; ++j) {
      // The time of sample j in record r: at 1000 Hz, r = 3 and j = 500 give t = 3.5 s.
      const double t = r + j / rate;
      record.SetPhysical(layout.channels[0], j, EegSample(amplitude, hz, t, modulation));
      record.SetPhysical(layout.channels[1], j, Eeg2Sample(t));
      record.SetPhysical(layout.channels[2], j, EmgSample(t));
    }
    if (!file.AppendRecord(record)) return Fail(error, file);
  }
  // Fail runs only when Close fails, so a good close returns true without touching `error`.
  return file.Close() || Fail(error, file);
}

double LongBaselineSample(double t) {
  const double two_pi = 2.0 * std::numbers::pi;
  return 60.0 * (1.0 + 0.5 * std::sin(two_pi * t / 3600.0)) * std::sin(two_pi * 2.0 * t) +
         20.0 * std::sin(two_pi * 6.0 * t) + 10.0 * std::sin(two_pi * 50.0 * t);
}

bool WriteLongBaseline(const std::string& path, int seconds, double rate, std::string* error) {
  EDFFile file;
  // Samples per record are the rounded rate: 333.4 Hz gives 333, while sample times still divide
  // by the true rate.
  const int k = static_cast<int>(std::lround(rate));
  if (!file.Open(path, true) || !file.SetStartTime(kStart.GetSeconds()) || !file.SetRecordDuration(1.0) ||
      !file.AddSignal(EDFSignal("EEG1", "electrode", "uV", -2048.0f, 2047.9375f, -32768, 32767, "", k))) {
    return Fail(error, file);
  }
  file.SetFlushEachRecord(false);
  EDFDataRecord record = file.MakeRecord();
  for (int r = 0; r < seconds; ++r) {
    for (int j = 0; j < k; ++j) record.SetPhysical(0, j, LongBaselineSample(r + j / rate));
    if (!file.AppendRecord(record)) return Fail(error, file);
  }
  return file.Close() || Fail(error, file);
}

}  // namespace baseline_fixture
