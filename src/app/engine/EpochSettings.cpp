/*
 * Turns an epoch length and a sample rate into the whole number of samples each epoch holds, and
 * refuses settings that give none or lie outside the allowed range. Each refusal comes back as
 * false with a sentence for the user, written only when the caller passes a place for it.
 */
#include "app/engine/EpochSettings.h"

#include <cmath>
#include <cstdio>

namespace {

// Writes the text only when a message pointer is given, so callers may pass null and get a bare
// yes or no.
bool Refuse(std::string* message, const std::string& text) {
  if (message) *message = text;
  return false;
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

long SamplesPerEpoch(double sampleRate, double epochLength) {
  // The file keeps the length as a float: 0.7 s must still give 7 samples at 10 Hz.
  const double samples = std::floor(sampleRate * static_cast<float>(epochLength) + 1e-6);
  if (!std::isfinite(samples) || samples < 0) return 0;
  // NaN, infinite or negative products give 0, which ValidateEpochSettings reports as no whole
  // sample; counts above two billion are capped so the result fits a 32-bit long.
  return samples > 2e9 ? 2000000000L : static_cast<long>(samples);
}

bool ValidateEpochSettings(double epochLength, double sampleRate, std::string* message) {
  if (!std::isfinite(epochLength) || epochLength < kMinEpochLength || epochLength > kMaxEpochLength) {
    return Refuse(message, "The epoch length must lie between " + Number(kMinEpochLength) + " and " +
                               Number(kMaxEpochLength) + " seconds (it is " + Number(epochLength) + ").");
  }
  if (!std::isfinite(sampleRate) || sampleRate <= 0) {
    return Refuse(message, "The acquisition unit reports no usable sample rate (" + Number(sampleRate) + " Hz).");
  }
  if (SamplesPerEpoch(sampleRate, epochLength) < 1) {
    return Refuse(message, "An epoch of " + Number(epochLength) + " seconds at " + Number(sampleRate) +
                               " Hz holds no whole sample.");
  }
  return true;
}
