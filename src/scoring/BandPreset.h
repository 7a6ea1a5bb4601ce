// The named frequency bands the condition editor offers. Every preset but
// "User" sets both band edges of a condition.
#pragma once

enum BandPreset : int {
  kBandUser = 0,   // "User": the edges as the user typed them
  kBandFull = 1,   // "Full" 0-10000 Hz
  kBandAlpha = 2,  // "Alpha" 8-13 Hz
  kBandBeta = 3,   // "Beta" 13-30 Hz
  kBandGamma = 4,  // "Gamma" 35-44 Hz
  kBandDelta = 5,  // "Delta" 0.5-4 Hz
  kBandTheta = 6,  // "Theta" 5-7 Hz
};

inline constexpr int kBandPresetCount = 7;

// The preset's name, in the order the editor lists them; "" out of range.
const char* band_preset_name(int index);
// The preset's low and high edges in Hz; false for "User" and out of range
// (the edges are then left alone).
bool band_preset_edges(int index, float* low, float* high);
