#include "app/engine/BaselineThresholds.h"

#include <cmath>

#include "app/engine/MotorModes.h"
#include "core/dsp/ButterworthMasks.h"
#include "core/dsp/ComplexOps.h"
#include "core/dsp/Fft.h"
#include "scoring/BandPreset.h"
#include "scoring/ScoreRuleSet.h"
#include "storage/edf/EDFFile.h"

namespace {

constexpr int kEmg = 2;
constexpr uint16_t kMaskOrder = 4;
constexpr double kDeltaLow = 0.5, kDeltaHigh = 4.0;
constexpr double kEmgLow = 50.0, kEmgHigh = 150.0;
constexpr float kDeltaCeiling = 100.0f;  // uV: above it an epoch is an artefact, not sleep

bool Refuse(std::string* message, const wxString& text) {
  if (message) *message = text.utf8_string();
  return false;
}

struct ChannelWork {
  int signal = -1;
  int samplesPerRecord = 0;
  std::vector<float> samples;
  ComplexArray mask;
  ComplexArray spectrum;
  ComplexArray window;
};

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

bool AnalyzeBaselineFile(const wxString& path, BaselineThresholds* result, std::string* message,
                         const BaselineProgressCall& progress) {
  EDFFile file;
  if (!file.Open(path, false)) {
    return Refuse(
        message, wxString::Format("The baseline file %s cannot be read as an EDF file: %s", path, file.GetLastError()));
  }
  const int32_t records = file.GetRecordCount();
  const double duration = file.GetRecordDuration();
  if (records <= 0) return Refuse(message, wxString::Format("The baseline file %s holds no records.", path));
  if (!(duration > 0.0)) {
    return Refuse(message, wxString::Format("The baseline file %s gives its records no duration.", path));
  }

  std::array<ChannelWork, kBaselineChannels> work;
  for (int c = 0; c < kBaselineChannels; ++c) {
    work[c].signal = file.FindSignal(kBaselineLabels[c]);
    if (work[c].signal < 0) {
      return Refuse(message, wxString::Format("The baseline file %s has no \"%s\" signal.", path, kBaselineLabels[c]));
    }
    work[c].samplesPerRecord = file.GetSignal(work[c].signal).GetSamplesPerRecord();
  }
  // About two seconds of the EMG's samples, at a length the FFT handles fast.
  const double emgRate = work[kEmg].samplesPerRecord / duration;
  const double wanted = std::floor(emgRate * kBaselineWindowSeconds);
  // A window must fit in every record: a rate beyond that (a record of 1e-30
  // seconds) is refused before it becomes a count.
  bool fits = wanted >= 1.0;
  for (int c = 0; c < kBaselineChannels; ++c) fits = fits && wanted <= work[c].samplesPerRecord;
  const uint32_t length = fits ? dsp_fft_length(static_cast<uint32_t>(wanted)) : 0;
  for (int c = 0; c < kBaselineChannels; ++c) {
    if (length == 0 || static_cast<uint32_t>(work[c].samplesPerRecord) < length) {
      return Refuse(message, wxString::Format("The baseline file's records are too short for one %g-second window "
                                              "of \"%s\".",
                                              kBaselineWindowSeconds, kBaselineLabels[c]));
    }
  }
  dsp_fft_config_ptr forward(dsp_fft_config_create(length));
  dsp_fft_config_ptr inverse(dsp_inverse_fft_config_create(length));
  if (!forward || !inverse) return Refuse(message, "There is not enough memory for the baseline's transforms.");
  for (int c = 0; c < kBaselineChannels; ++c) {
    const double spacing = (work[c].samplesPerRecord / duration) / length;
    work[c].mask = c == kEmg ? dsp_band_pass_mask(kEmgLow, kEmgHigh, spacing, kMaskOrder, length)
                             : dsp_band_pass_mask(kDeltaLow, kDeltaHigh, spacing, kMaskOrder, length);
    work[c].samples.resize(static_cast<size_t>(work[c].samplesPerRecord));
    work[c].spectrum.Resize(length);
    work[c].window.Resize(length);
  }

  BaselineThresholds out;
  out.windowLength = length;
  out.records = records;
  EDFDataRecord record = file.MakeRecord();
  for (int32_t r = 0; r < records; ++r) {
    if (progress && r % kBaselineProgressStep == 0) progress(r, records);
    if (!file.ReadRecord(r, record)) {
      return Refuse(message,
                    wxString::Format("Record %d of the baseline file cannot be read: %s", r, file.GetLastError()));
    }
    for (int c = 0; c < kBaselineChannels; ++c) {
      ChannelWork& channel = work[c];
      record.GetPhysicalSamples(channel.signal, channel.samples.data());
      // Whole windows only: a shorter tail would be measured as partly silent.
      for (uint32_t start = 0; start + length <= static_cast<uint32_t>(channel.samplesPerRecord); start += length) {
        channel.window.LoadFloats(channel.samples.data() + start, length);
        dsp_fft_to(channel.window, channel.spectrum, forward.get());
        dsp_multiply_in_place(channel.spectrum, channel.mask);
        dsp_inverse_fft_to(channel.spectrum, channel.window, inverse.get());
        out.windows[c].push_back(dsp_mean_magnitude(channel.window));
      }
    }
  }
  if (progress) progress(records, records);
  for (int c = 0; c < kBaselineChannels; ++c) {
    double sum = 0.0;
    for (double value : out.windows[c]) sum += value;
    out.thresholds[c] = sum / static_cast<double>(out.windows[c].size());
  }
  *result = std::move(out);
  return true;
}

void ApplyBaselineRules(ScoreRuleSet& rules, const BaselineThresholds& baseline) {
  const auto emg = static_cast<float>(baseline.thresholds[kEmg]);
  cpMutexLocker locker(rules.GetLock());
  rules.ClearRules();
  for (uint16_t eeg : {uint16_t{0}, uint16_t{1}}) {
    ScoreRule rule(eeg == 0 ? "EEG1 Delta" : "EEG2 Delta", kScoreSleep);
    rule.AddAtom(BaselineAtom(eeg, kDeltaLow, kDeltaHigh, static_cast<float>(baseline.thresholds[eeg]), kDeltaCeiling,
                              kBandDelta, baseline.windows[eeg]));
    rule.AddAtom(BaselineAtom(kEmg, kEmgLow, kEmgHigh, 0.0f, emg, kBandUser, baseline.windows[kEmg]));
    rules.AddRule(rule);
  }
}
