// A rule condition: the mean amplitude of one channel's signal, band-limited
// to a frequency band, lies strictly between a low and a high threshold.
//
// The band mask and the transform's workspace are cached for the spectrum
// length and resolution last seen, so a steady recording costs one
// multiplication, one inverse transform and one pass over the magnitudes per
// epoch. Both are shared with every condition of the same length (and, for
// the mask, band): an epoch's memory does not grow with the conditions.
// Every member takes the condition's own lock: the engine's scoring thread
// ("jex-scoring") and the GUI's baseline analysis may use one condition at
// once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "core/dsp/ComplexArray.h"
#include "core/dsp/FftWorkspace.h"
#include "core/util/DataStore.h"
#include "core/util/cpMutex.h"

class ScoreRuleAtom {
 public:
  static constexpr int32_t kDefaultSmoothingWidth = 100;
  static constexpr uint16_t kFilterOrder = 3;

  ScoreRuleAtom(uint16_t channel = 0, float lowFrequency = 0.0f, float highFrequency = 10000.0f,
                float lowThreshold = 0.0f, float highThreshold = 0.0f);
  // Copies the settings, value, truth and baseline values; the copy builds
  // its own cache at its first evaluation.
  ScoreRuleAtom(const ScoreRuleAtom& other);
  ScoreRuleAtom& operator=(const ScoreRuleAtom& other);
  ~ScoreRuleAtom();

  // Evaluates the condition on one channel's spectrum with bins `resolution`
  // Hz apart and returns the new truth. A resolution that is not a positive
  // number, or an empty spectrum, gives false (value NaN) and keeps the cache.
  bool Evaluate(ComplexArray& spectrum, float resolution);
  // Evaluates on the entry of `spectra` that the channel selects; a channel
  // with no entry gives false (value NaN) and reads nothing.
  bool Evaluate(std::span<ComplexArray> spectra, float resolution);
  // Evaluates two conditions as Evaluate does each, and returns their
  // truths; at one spectrum length the two band amplitudes go through the
  // workspace together (see FftWorkspace::BandAmplitudes).
  static std::pair<bool, bool> EvaluatePair(ScoreRuleAtom& first, ScoreRuleAtom& second,
                                            std::span<ComplexArray> spectra, float resolution);

  // Builds the mask and takes the workspace for spectra of `length` bins
  // `resolution` Hz apart, unless they are built already; evaluation does
  // the same when either changes.
  void Prepare(uint32_t length, float resolution);
  // Rebuilds the mask and takes the workspace for the cached length and
  // resolution.
  void RebuildFilter();

  uint16_t GetChannel() const;
  void SetChannel(uint16_t channel);
  float GetLowFrequency() const;
  float GetHighFrequency() const;
  // Changing a band edge makes the next evaluation rebuild the mask.
  void SetLowFrequency(float hz);
  void SetHighFrequency(float hz);
  void SetBand(float lowHz, float highHz);
  float GetLowThreshold() const;
  float GetHighThreshold() const;
  void SetLowThreshold(float value);
  void SetHighThreshold(float value);
  void SetThresholds(float low, float high);
  int32_t GetSmoothingWidth() const;
  void SetSmoothingWidth(int32_t width);
  // The BandPreset index the editor shows; the edges are not changed.
  int32_t GetPreset() const;
  void SetPreset(int32_t index);
  // Sets the preset and, for every preset but "User", both band edges.
  void ApplyPreset(int32_t index);

  // The band amplitude and the truth of the last evaluation.
  double GetValue() const;
  bool GetTruth() const;

  void SetBaselineValues(const ComplexArray& values);
  ComplexArray GetBaselineValues() const;

  // For callers that change several settings as one step.
  cpMutex& GetLock() const { return lock_; }

  // How many times the cache was built (for tests of the caching).
  uint32_t GetRebuildCountForTesting() const;

 private:
  void CopySettingsFrom(const ScoreRuleAtom& other);
  void ResetCache() { cachedResolution_ = 0.0f; }
  // The epoch gave nothing to measure: no value, and the condition is false.
  bool NothingMeasured();
  // Prepares for the spectrum; false when it gives nothing to measure.
  bool ReadyFor(const ComplexArray& spectrum, float resolution);
  // Takes the band amplitude measured and returns the new truth.
  bool Measured(double value);

  uint16_t channel_;
  float lowFrequency_;
  float highFrequency_;
  float lowThreshold_;
  float highThreshold_;
  float cachedResolution_ = 0.0f;
  uint32_t cachedLength_ = 0;
  std::shared_ptr<const BandPassMask> mask_;
  double value_ = 0.0;
  bool truth_ = false;
  std::shared_ptr<FftWorkspace> workspace_;
  ComplexArray baselineValues_;
  int32_t smoothingWidth_ = kDefaultSmoothingWidth;
  int32_t preset_ = 0;
  uint32_t rebuilds_ = 0;
  mutable cpMutex lock_;
};

// The conditions of a rule: pointers to heap conditions the rule owns.
JEX_DATA_STORE_RECORD(ScoreRuleAtomDataStore_base, ScoreRuleAtom*, "ScoreRuleAtomPtr");
JEX_DATA_STORE_WRAPPER(ScoreRuleAtomDataStore, ScoreRuleAtomDataStore_base);
