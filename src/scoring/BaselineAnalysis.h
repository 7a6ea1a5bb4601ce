// The baseline analysis of a rule condition: a recording's channel, cut into
// consecutive 2-second windows, each transformed and measured by the
// condition exactly as live scoring measures an epoch (ScoreRuleAtom::
// Evaluate at 0.5 Hz per bin). The values show the user where the
// condition's thresholds fall on a known recording.
//
// The recording is opened through the recorded-data factory and read one
// window at a time over the stretches that hold samples: the work follows
// the samples the file holds, not the times it claims, and memory beyond the
// one value kept per window does not grow with the recording's length. The condition itself is not touched: a
// copy of its settings is evaluated, so the live condition's value, truth
// and cache stay those of the last epoch (the engine's scoring thread may
// score with it meanwhile).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/dsp/ComplexArray.h"
#include "core/util/cpHighTime.h"
#include "scoring/ScoreRuleAtom.h"

inline constexpr double kBaselineWindowSeconds = 2.0;
inline constexpr float kBaselineResolution = 0.5f;  // Hz per bin: one over the window

struct BaselineAnalysis {
  ComplexArray values;           // one per window, in the real parts
  cpHighTime start;              // the channel's first sample
  int64_t totalSeconds = 0;      // the channel's length in whole seconds
  uint32_t transformLength = 0;  // the FFT length every window is resampled to
};

// Called before each window with the seconds from the start reached and in
// all; returning false stops the analysis.
using BaselineProgress = std::function<bool(int64_t elapsedSeconds, int64_t totalSeconds)>;

// Analyses the channel named `channelName` (matched exactly) of the recording
// at `path`. Every whole 2-second window of each stretch of samples is
// measured (a pause in the recording is skipped, and a window that yields no
// sample gives no value); the transform length is fixed by the first
// window's sample count, and a window that yields another count is
// resampled to it. The file's notice, if any, goes to the run log.
// False, with the reason for the user in *error, when the file cannot be
// opened or read, has no sampled channel of that name, holds no whole window
// of samples, or the progress call stopped it; *result is then untouched.
// Path, name and message are UTF-8.
bool AnalyzeBaseline(const std::string& path, const std::string& channelName, const ScoreRuleAtom& condition,
                     BaselineAnalysis* result, std::string* error = nullptr, const BaselineProgress& progress = {});

// The centred moving average the baseline view shows: element j is the mean
// of the `width` values around it (j - (width-1)/2 to j + width/2), of those
// that exist near the ends. A width below 1 counts as 1 (the values
// unchanged); one beyond the count as the count.
ComplexArray SmoothBaselineValues(const ComplexArray& values, int32_t width);
