/*
 * Measures one condition of a rule: the band amplitude of the spectrum its channel selects, stored
 * in value_ and tested strictly against the low and high thresholds into truth_. A band-pass mask
 * and an FFT workspace are cached for one spectrum length and resolution. Prepare rebuilds them
 * when either changes or one is missing, and evaluation prepares before each measurement. Members
 * are accessed under the condition's lock, and EvaluatePair locks two conditions to measure both
 * in one workspace call when they share a workspace.
 */
#include "scoring/ScoreRuleAtom.h"

#include <cmath>
#include <limits>

#include "core/util/LockedField.h"
#include "scoring/BandPreset.h"

JEX_DATA_STORE_INSTANTIATE(ScoreRuleAtomDataStore_base);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(ScoreRuleAtomDataStore_base);

namespace {

// Recorded when nothing could be measured; it compares false against both thresholds.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Locks two conditions in address order, so that a = b and b = a on two
// threads cannot deadlock.
class PairLocker {
 public:
  PairLocker(cpMutex& a, cpMutex& b) : first_(&a < &b ? a : b), second_(&a < &b ? b : a) {
    first_.Lock();
    second_.Lock();
  }
  ~PairLocker() {
    second_.Unlock();
    first_.Unlock();
  }
  PairLocker(const PairLocker&) = delete;
  PairLocker& operator=(const PairLocker&) = delete;

 private:
  cpMutex& first_;
  cpMutex& second_;
};

}  // namespace

ScoreRuleAtom::ScoreRuleAtom(uint16_t channel, float lowFrequency, float highFrequency, float lowThreshold,
                             float highThreshold)
    : channel_(channel),
      lowFrequency_(lowFrequency),
      highFrequency_(highFrequency),
      lowThreshold_(lowThreshold),
      highThreshold_(highThreshold) {}

ScoreRuleAtom::ScoreRuleAtom(const ScoreRuleAtom& other)
    : channel_(0), lowFrequency_(0), highFrequency_(0), lowThreshold_(0), highThreshold_(0) {
  // Only the source is locked, since the new object is not yet reachable from another thread; the
  // mask and workspace are not copied.
  cpMutexLocker source(other.lock_);
  CopySettingsFrom(other);
}

ScoreRuleAtom& ScoreRuleAtom::operator=(const ScoreRuleAtom& other) {
  if (this == &other) return *this;
  PairLocker both(lock_, other.lock_);
  CopySettingsFrom(other);
  // The mask stays until the next evaluation rebuilds it.
  workspace_.reset();
  ResetCache();
  return *this;
}

ScoreRuleAtom::~ScoreRuleAtom() = default;

void ScoreRuleAtom::CopySettingsFrom(const ScoreRuleAtom& other) {
  // Called with the lock of every object involved held; value_ and truth_ come along, so a copy
  // reports the source's last epoch until it is evaluated itself.
  channel_ = other.channel_;
  lowFrequency_ = other.lowFrequency_;
  highFrequency_ = other.highFrequency_;
  lowThreshold_ = other.lowThreshold_;
  highThreshold_ = other.highThreshold_;
  value_ = other.value_;
  truth_ = other.truth_;
  baselineValues_ = other.baselineValues_;
  smoothingWidth_ = other.smoothingWidth_;
  preset_ = other.preset_;
}

bool ScoreRuleAtom::NothingMeasured() {
  value_ = kNoValue;
  truth_ = false;
  return false;
}

bool ScoreRuleAtom::Evaluate(ComplexArray& spectrum, float resolution) {
  cpMutexLocker locker(lock_);
  // A failed preparation records NaN and false rather than keeping the previous epoch's value.
  if (!ReadyFor(spectrum, resolution)) return NothingMeasured();
  return Measured(workspace_->BandAmplitude(spectrum, *mask_));
}

bool ScoreRuleAtom::Evaluate(std::span<ComplexArray> spectra, float resolution) {
  cpMutexLocker locker(lock_);  // held across the check and the evaluation (the lock is re-entrant)
  // A channel beyond the spectra given, for example channel 2 with two spectra, measures nothing.
  if (channel_ >= spectra.size()) return NothingMeasured();
  return Evaluate(spectra[channel_], resolution);
}

std::pair<bool, bool> ScoreRuleAtom::EvaluatePair(ScoreRuleAtom& first, ScoreRuleAtom& second,
                                                  std::span<ComplexArray> spectra, float resolution) {
  // The same condition passed twice is measured once, and its truth is returned for both.
  if (&first == &second) {
    const bool truth = first.Evaluate(spectra, resolution);
    return {truth, truth};
  }
  PairLocker locker(first.lock_, second.lock_);
  ComplexArray* firstSpectrum = first.channel_ < spectra.size() ? &spectra[first.channel_] : nullptr;
  ComplexArray* secondSpectrum = second.channel_ < spectra.size() ? &spectra[second.channel_] : nullptr;
  // If either channel is missing, either condition is not ready, or their workspaces differ, each
  // is evaluated on its own, recording NaN for any that cannot be measured.
  if (!firstSpectrum || !secondSpectrum || !first.ReadyFor(*firstSpectrum, resolution) ||
      !second.ReadyFor(*secondSpectrum, resolution) || first.workspace_ != second.workspace_)
    return {first.Evaluate(spectra, resolution), second.Evaluate(spectra, resolution)};
  const auto [firstValue, secondValue] =
      first.workspace_->BandAmplitudes(*firstSpectrum, *first.mask_, *secondSpectrum, *second.mask_);
  return {first.Measured(firstValue), second.Measured(secondValue)};
}

bool ScoreRuleAtom::ReadyFor(const ComplexArray& spectrum, float resolution) {
  cpMutexLocker locker(lock_);
  const uint32_t length = spectrum.GetCount();
  // Nothing to measure: leave the cache for the next proper spectrum.
  if (!(resolution > 0.0f) || !std::isfinite(resolution) || length == 0) return false;
  Prepare(length, resolution);
  return workspace_ && mask_;
}

bool ScoreRuleAtom::Measured(double value) {
  cpMutexLocker locker(lock_);
  // With thresholds 10 and 20, the values 10 and 20 give false and 15 gives true.
  value_ = value;
  // Strict on both sides; NaN compares false.
  truth_ = value_ > static_cast<double>(lowThreshold_) && value_ < static_cast<double>(highThreshold_);
  return truth_;
}

void ScoreRuleAtom::Prepare(uint32_t length, float resolution) {
  cpMutexLocker locker(lock_);
  // This repeats ReadyFor's check because ScoreRule::Prepare calls this method directly; an
  // unusable shape leaves the cache as it was.
  if (!(resolution > 0.0f) || !std::isfinite(resolution) || length == 0) return;
  // Compared as doubles: with length 512 and 0.5 Hz repeated every epoch nothing is rebuilt, while
  // a change to either, or a missing mask or workspace, rebuilds both.
  if (static_cast<double>(resolution) != static_cast<double>(cachedResolution_) || length != cachedLength_ ||
      !workspace_ || !mask_) {
    cachedLength_ = length;
    cachedResolution_ = resolution;
    RebuildFilter();
  }
}

void ScoreRuleAtom::RebuildFilter() {
  cpMutexLocker locker(lock_);
  // The cached shape comes from Prepare; until it holds a usable resolution, nothing is built.
  if (!(cachedResolution_ > 0.0f) || !std::isfinite(cachedResolution_)) return;
  ++rebuilds_;
  mask_ = dsp_shared_band_pass_mask(lowFrequency_, highFrequency_, cachedResolution_, kFilterOrder, cachedLength_);
  workspace_ = FftWorkspace::ForLength(cachedLength_);
}

uint16_t ScoreRuleAtom::GetChannel() const { return LockedRead(lock_, channel_); }
void ScoreRuleAtom::SetChannel(uint16_t channel) { LockedWrite(lock_, channel_, channel); }
float ScoreRuleAtom::GetLowFrequency() const { return LockedRead(lock_, lowFrequency_); }
float ScoreRuleAtom::GetHighFrequency() const { return LockedRead(lock_, highFrequency_); }

void ScoreRuleAtom::SetLowFrequency(float hz) {
  cpMutexLocker locker(lock_);
  // The other edge is read under the same lock as the write, so no concurrent band change can slip
  // in between.
  SetBand(hz, highFrequency_);
}

void ScoreRuleAtom::SetHighFrequency(float hz) {
  cpMutexLocker locker(lock_);
  SetBand(lowFrequency_, hz);
}

void ScoreRuleAtom::SetBand(float lowHz, float highHz) {
  cpMutexLocker locker(lock_);
  lowFrequency_ = lowHz;
  highFrequency_ = highHz;
  ResetCache();
}

float ScoreRuleAtom::GetLowThreshold() const { return LockedRead(lock_, lowThreshold_); }
float ScoreRuleAtom::GetHighThreshold() const { return LockedRead(lock_, highThreshold_); }
void ScoreRuleAtom::SetLowThreshold(float value) { LockedWrite(lock_, lowThreshold_, value); }
void ScoreRuleAtom::SetHighThreshold(float value) { LockedWrite(lock_, highThreshold_, value); }

// Thresholds are not part of the mask, so no cache reset is needed; Measured reads them at each
// evaluation.
void ScoreRuleAtom::SetThresholds(float low, float high) {
  cpMutexLocker locker(lock_);
  lowThreshold_ = low;
  highThreshold_ = high;
}

int32_t ScoreRuleAtom::GetSmoothingWidth() const { return LockedRead(lock_, smoothingWidth_); }
void ScoreRuleAtom::SetSmoothingWidth(int32_t width) { LockedWrite(lock_, smoothingWidth_, width); }
int32_t ScoreRuleAtom::GetPreset() const { return LockedRead(lock_, preset_); }
void ScoreRuleAtom::SetPreset(int32_t index) { LockedWrite(lock_, preset_, index); }

void ScoreRuleAtom::ApplyPreset(int32_t index) {
  cpMutexLocker locker(lock_);
  // preset_ is set even for an index band_preset_edges does not know, and in that case the band
  // stays as it was.
  preset_ = index;
  float low = 0.0f;
  float high = 0.0f;
  if (band_preset_edges(index, &low, &high)) SetBand(low, high);
}

double ScoreRuleAtom::GetValue() const { return LockedRead(lock_, value_); }
bool ScoreRuleAtom::GetTruth() const { return LockedRead(lock_, truth_); }

void ScoreRuleAtom::SetBaselineValues(const ComplexArray& values) {
  cpMutexLocker locker(lock_);
  baselineValues_ = values;
}

ComplexArray ScoreRuleAtom::GetBaselineValues() const {
  // Read under the lock so that a concurrent SetBaselineValues is never seen half-done.
  cpMutexLocker locker(lock_);
  return baselineValues_;
}

uint32_t ScoreRuleAtom::GetRebuildCountForTesting() const { return LockedRead(lock_, rebuilds_); }
