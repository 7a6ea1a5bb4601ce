/*
 * Reads a resting recording's EEG1, EEG2 and EMG signals from an EDF file, measures each signal's
 * band amplitude in fixed-length windows cut from every record, and turns each channel's mean into
 * the thresholds of two sleep rules. AnalyzeBaselineFile checks the header, picks one FFT length
 * from the EMG's rate, gives each channel a band-pass measure sharing one FFT workspace, and hands
 * channels and records to ReadBaselineWindows, which fills each channel's values.
 * ApplyBaselineRules then rebuilds the rule set from a successful analysis' result.
 */
#include "app/engine/BaselineThresholds.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "app/engine/MotorModes.h"
#include "core/dsp/Fft.h"
#include "core/dsp/FftWorkspace.h"
#include "core/util/TextFormat.h"
#include "scoring/BandPreset.h"
#include "scoring/BaselineWindows.h"
#include "scoring/ScoreRuleSet.h"
#include "storage/datafiles/EDFDataFile.h"

namespace {

// Position of "EMG" in kBaselineLabels; it chooses the channel that sets the window length and
// gets the 50-150 Hz band.
constexpr int kEmg = 2;
constexpr uint16_t kMaskOrder = 4;
constexpr double kDeltaLow = 0.5, kDeltaHigh = 4.0;
constexpr double kEmgLow = 50.0, kEmgHigh = 150.0;
constexpr float kDeltaCeiling = 100.0f;  // uV: above it an epoch is an artefact, not sleep

// Stores the sentence only when the caller gave somewhere to put it, and returns false so each
// refusal is a single return.
bool Refuse(std::string* message, const std::string& text) {
  if (message) *message = text;
  return false;
}

// The window values go in as the atom's baseline, so the rule carries the data its threshold was
// derived from.
ScoreRuleAtom BaselineAtom(uint16_t channel, double low, double high, float lowThreshold, float highThreshold,
                           int preset, const std::vector<double>& values) {
  ScoreRuleAtom atom(channel, static_cast<float>(low), static_cast<float>(high), lowThreshold, highThreshold);
  atom.SetPreset(preset);
  ComplexArray baseline;
  baseline.LoadDoubles(values.data(), static_cast<uint32_t>(values.size()));
  atom.SetBaselineValues(baseline);
  return atom;
}

}  // namespace

bool AnalyzeBaselineFile(const std::string& path, BaselineThresholds* result, std::string* message,
                         const BaselineProgressCall& progress) {
  // An EDF file whatever its name: the EDF reader itself, not the factory's choice by the name.
  EDFDataFile file(path);
  if (!file.IsOpen()) {
    return Refuse(message, "The baseline file " + path + " cannot be read as an EDF file: " + file.GetLastError());
  }
  const EDFFile& header = file.GetEDFFile();
  const int32_t records = header.GetRecordCount();
  const double duration = header.GetRecordDuration();
  if (records <= 0) return Refuse(message, "The baseline file " + path + " holds no records.");
  // Written as a negation so that a NaN duration is refused too.
  if (!(duration > 0.0)) return Refuse(message, "The baseline file " + path + " gives its records no duration.");

  std::vector<BaselineChannel> channels(kBaselineChannels);
  std::array<int, kBaselineChannels> samplesPerRecord{};
  for (int c = 0; c < kBaselineChannels; ++c) {
    const int signal = header.FindSignal(kBaselineLabels[c]);
    channels[c].entry = file.FindEntry(kBaselineLabels[c]);
    if (signal < 0 || channels[c].entry < 0) {
      return Refuse(message, "The baseline file " + path + " has no \"" + kBaselineLabels[c] + "\" signal.");
    }
    samplesPerRecord[c] = header.GetSignal(signal).GetSamplesPerRecord();
  }
  // About two seconds of the EMG's samples, at a length the FFT handles fast.
  const double emgRate = samplesPerRecord[kEmg] / duration;
  // For example, an EMG of 1000 samples per 1-second record with a 2-second window asks for 2000
  // samples.
  const double wanted = std::floor(emgRate * kBaselineWindowSeconds);
  // A window must fit in every record: a rate beyond that (a record of 1e-30
  // seconds) is refused before it becomes a count.
  bool fits = wanted >= 1.0;
  for (int c = 0; c < kBaselineChannels; ++c) fits = fits && wanted <= samplesPerRecord[c];
  const uint32_t length = fits ? dsp_fft_length(static_cast<uint32_t>(wanted)) : 0;
  for (int c = 0; c < kBaselineChannels; ++c) {
    // dsp_fft_length may give a length other than the one asked for, so every channel's record is
    // checked again against the length actually used.
    if (length == 0 || static_cast<uint32_t>(samplesPerRecord[c]) < length) {
      return Refuse(message, jex::text::Format("The baseline file's records are too short for one %g-second window "
                                               "of \"%s\".",
                                               kBaselineWindowSeconds, kBaselineLabels[c]));
    }
  }
  // Each record holds every channel's whole windows of `length` samples; a
  // shorter tail would be measured as partly silent.
  const std::shared_ptr<FftWorkspace> workspace = FftWorkspace::ForLength(length);
  for (int c = 0; c < kBaselineChannels; ++c) {
    // rate / length is one FFT bin's width in Hz: 512 Hz over 256 samples gives 2 Hz bins.
    const double rate = samplesPerRecord[c] / duration;
    std::shared_ptr<const BandPassMask> mask =
        c == kEmg ? dsp_shared_band_pass_mask(kEmgLow, kEmgHigh, rate / length, kMaskOrder, length)
                  : dsp_shared_band_pass_mask(kDeltaLow, kDeltaHigh, rate / length, kMaskOrder, length);
    if (!workspace || !mask) return Refuse(message, "There is not enough memory for the baseline's transforms.");
    channels[c].reader = &file;
    // The sample count is shared, so a channel with a slower rate gets a longer window in seconds.
    channels[c].windowSeconds = length / rate;
    // Integer division leaves out the record's tail shorter than a window.
    channels[c].windowsPerBlock = samplesPerRecord[c] / static_cast<int>(length);
    // The lambda holds its own shared pointers, so the workspace and the mask outlive this loop.
    channels[c].measure = [workspace, mask](ComplexArray& spectrum) {
      return workspace->BandAmplitude(spectrum, *mask);
    };
  }

  BaselineBlocks blocks;  // a block is a record
  blocks.start = file.GetStartTime();
  blocks.end = file.GetEndTime();
  blocks.blockSeconds = duration;
  blocks.transformLength = length;
  // Reports at records 0, 10, 20 and so on; returning true lets the reading go on to the end.
  blocks.progress = [&](int64_t record, const cpHighTime&) {
    if (progress && record % kBaselineProgressStep == 0) progress(static_cast<int32_t>(record), records);
    return true;
  };
  const BaselineReadResult read = ReadBaselineWindows(blocks, channels);
  if (read.end == BaselineReadResult::kUnreadable) {
    return Refuse(message, "Record " + std::to_string(static_cast<int>(read.block)) +
                               " of the baseline file cannot be read: " + read.readerError);
  }
  if (read.end != BaselineReadResult::kDone) {
    return Refuse(message, "There is not enough memory for the baseline's transforms.");
  }
  // A final call, so progress reaches the record count even when it is not a multiple of the step.
  if (progress) progress(records, records);
  BaselineThresholds out;
  out.windowLength = length;
  out.records = records;
  for (int c = 0; c < kBaselineChannels; ++c) {
    out.windows[c] = std::move(channels[c].values);
    double sum = 0.0;
    for (double value : out.windows[c]) sum += value;
    // The threshold is the plain mean of the window amplitudes.
    out.thresholds[c] = sum / static_cast<double>(out.windows[c].size());
  }
  *result = std::move(out);
  return true;
}

void ApplyBaselineRules(ScoreRuleSet& rules, const BaselineThresholds& baseline) {
  const auto emg = static_cast<float>(baseline.thresholds[kEmg]);
  // The lock is held across clearing and adding, so no evaluation sees the set empty or half
  // built.
  cpMutexLocker locker(rules.GetLock());
  rules.ClearRules();
  for (uint16_t eeg : {uint16_t{0}, uint16_t{1}}) {
    ScoreRule rule(eeg == 0 ? "EEG1 Delta" : "EEG2 Delta", kScoreSleep);
    // The EEG channel's own mean is the low bound of its delta atom, and kDeltaCeiling is the high
    // bound.
    rule.AddAtom(BaselineAtom(eeg, kDeltaLow, kDeltaHigh, static_cast<float>(baseline.thresholds[eeg]), kDeltaCeiling,
                              kBandDelta, baseline.windows[eeg]));
    // Zero up to the EMG's mean: the EMG atom is the same in both rules.
    rule.AddAtom(BaselineAtom(kEmg, kEmgLow, kEmgHigh, 0.0f, emg, kBandUser, baseline.windows[kEmg]));
    rules.AddRule(rule);
  }
}
