// The baseline analysis behind "Open Baseline": a recording of one animal at
// rest sets the thresholds of the two delta rules.
//
// Each channel ("EEG1", "EEG2", "EMG") is cut, record by record, into whole
// windows of about two seconds (the FFT length that holds two seconds of the
// EMG's samples; a trailing part shorter than a window is left out). Each
// window is band-limited (0.5-4 Hz for the EEG channels, 50-150 Hz for the
// EMG) and its mean amplitude kept; a channel's threshold is the mean of its
// window means. The file is read through the recorded-data interface's EDF
// reader, with the windowed reading the rule editor's view uses
// (ReadBaselineWindows), a record being a block; it is opened read-only and
// never written.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "scoring/BaselineAnalysis.h"  // kBaselineWindowSeconds: the rule editor's windows are as long

class ScoreRuleSet;

inline constexpr int kBaselineChannels = 3;
inline constexpr std::array<const char*, kBaselineChannels> kBaselineLabels = {"EEG1", "EEG2", "EMG"};
// Progress is reported at every this many records.
inline constexpr int kBaselineProgressStep = 10;

struct BaselineThresholds {
  uint32_t windowLength = 0;  // samples per window
  int32_t records = 0;
  std::array<double, kBaselineChannels> thresholds{};          // uV, per channel
  std::array<std::vector<double>, kBaselineChannels> windows;  // each window's mean amplitude
};

// Called with the record reached and the record count.
using BaselineProgressCall = std::function<void(int32_t record, int32_t records)>;

// Analyses the EDF file at `path`. False, with a sentence for the user in
// `message`, when it is not an EDF file this program reads, lacks one of the
// three labels, holds no records, or has a channel too short for one window.
bool AnalyzeBaselineFile(const std::string& path, BaselineThresholds* result, std::string* message,
                         const BaselineProgressCall& progress = {});

// Replaces the listed rules by "EEG1 Delta" and "EEG2 Delta" with the
// analysis' thresholds (each channel's delta amplitude above its baseline
// mean and below 100 uV, the EMG's below its baseline mean), their
// conditions carrying the window values as baselines. The "No Signal" first
// rule stays. Done under the rule set's lock, so a running experiment's
// evaluation sees either the old rules or the new.
void ApplyBaselineRules(ScoreRuleSet& rules, const BaselineThresholds& baseline);
