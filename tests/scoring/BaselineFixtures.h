// Baseline recordings of known signals, written with the system's own EDF
// writer: the baseline analysis tests, the editor tests and the baseline
// benchmark read them back through the recorded-data factory.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "core/util/cpHighTime.h"

namespace baseline_fixture {

const cpHighTime kStart(1300000000, 0.0);

// The live and recorded signals of the tests, in microvolts: EEG1 a sine of
// `amplitude` at `hz`, EEG2 a 6 Hz sine of 40, EMG an 80 Hz sine of 30.
// With a modulation m, EEG1's amplitude steps from one 2-second window to
// the next: window k has amplitude x (1 + m sin(2 pi k / 15)) (a sine of
// whole cycles in every window when 2 x hz is whole).
inline double WindowAmplitude(double amplitude, double modulation, int64_t window) {
  return amplitude * (1.0 + modulation * std::sin(2.0 * std::numbers::pi * static_cast<double>(window) / 15.0));
}
inline double EegSample(double amplitude, double hz, double t, double modulation = 0.0) {
  const auto window = static_cast<int64_t>(std::floor(t / 2.0 + 1e-9));
  return WindowAmplitude(amplitude, modulation, window) * std::sin(2.0 * std::numbers::pi * hz * t);
}
inline double Eeg2Sample(double t) { return 40.0 * std::sin(2.0 * std::numbers::pi * 6.0 * t); }
inline double EmgSample(double t) { return 30.0 * std::sin(2.0 * std::numbers::pi * 80.0 * t); }

// The application's own experiment file (StartTime, Gain, Score, EEG1, EEG2,
// EMG, annotations) of `seconds` at `rate` Hz in 1-second records, with the
// signals above. False, with the reason, on error.
bool WriteApplicationBaseline(const std::string& path, int seconds, double rate, double amplitude, double hz,
                              std::string* error, double modulation = 0.0);

// A plain EDF file with one signal "EEG1" of `seconds` at `rate` Hz in
// 1-second records, holding a mix of 2, 6 and 50 Hz sines whose strengths
// drift over the hours (codes scaled by 1/16 uV). For the benchmark.
bool WriteLongBaseline(const std::string& path, int seconds, double rate, std::string* error);
double LongBaselineSample(double t);

}  // namespace baseline_fixture
