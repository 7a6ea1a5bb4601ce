/*
 * Maps a preset index to its name and band edges through one table kept in the order of
 * BandPreset.
 */
#include "scoring/BandPreset.h"

namespace {

struct Band {
  const char* name;
  float low;
  float high;
};

constexpr Band kBands[kBandPresetCount] = {
    {"User", 0.0f, 0.0f},    {"Full", 0.0f, 10000.0f}, {"Alpha", 8.0f, 13.0f}, {"Beta", 13.0f, 30.0f},
    {"Gamma", 35.0f, 44.0f}, {"Delta", 0.5f, 4.0f},    {"Theta", 5.0f, 7.0f},
};

}  // namespace

const char* band_preset_name(int index) { return index >= 0 && index < kBandPresetCount ? kBands[index].name : ""; }

bool band_preset_edges(int index, float* low, float* high) {
  // kBandUser and negative indices both fail this first test.
  if (index <= kBandUser || index >= kBandPresetCount) return false;
  if (low) *low = kBands[index].low;
  if (high) *high = kBands[index].high;
  return true;
}
